"""Tables from colour stops, RGBA lookup tables and value-to-colour mapping."""
import math
import threading

import pytest

import _corvane_core as core

BLACK, WHITE, RED, BLUE = (0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 0, 255)
SPACES = ["srgb", "linear", "lab", "oklab"]


def ramp_lut(alpha=255):
    """Entry i is (i, 255 - i, i // 2, alpha): every entry distinguishable."""
    return bytes(b for i in range(256) for b in (i, 255 - i, i // 2, alpha))


def unit_to_byte(v):
    """Clip to [0, 1], then round halves away from zero."""
    return 0 if not v > 0 else 255 if v > 1 else math.floor(v * 255 + 0.5)


def entry(lut, i):
    return tuple(lut[4 * i: 4 * i + 4])


# ----------------------------------------------------------------------------
# colormap_table_from_stops
# ----------------------------------------------------------------------------


def test_srgb_gray_ramp_is_the_identity():
    table = core.colormap_table_from_stops([(0.0, BLACK), (1.0, WHITE)], "srgb")
    assert table == [(i, i, i) for i in range(256)]


@pytest.mark.parametrize("space", SPACES)
def test_ends_are_exact_and_a_single_stop_fills_the_table(space):
    table = core.colormap_table_from_stops([(0.0, RED), (1.0, BLUE)], space)
    assert len(table) == 256 and table[0] == RED and table[-1] == BLUE
    single = core.colormap_table_from_stops([(0.3, (12, 200, 77))], space)
    assert len(set(single)) == 1
    assert single[0] == (12, 200, 77)  # every space round-trips a byte colour exactly


@pytest.mark.parametrize("space", SPACES)
def test_each_space_interpolates_its_own_components(space):
    # Entry 51 is t = 0.2 exactly: 20 % of the way from red to blue in that space.
    table = core.colormap_table_from_stops([(0.0, RED), (1.0, BLUE)], space)
    to, back = {
        "srgb": (lambda c: tuple(v / 255 for v in c), None),
        "linear": (core.srgb_to_linear, core.linear_to_srgb),
        "lab": (core.srgb_to_lab, core.lab_to_srgb),
        "oklab": (core.srgb_to_oklab, core.oklab_to_srgb),
    }[space]
    a, b = to(RED), to(BLUE)
    f = (51 / 255 - 0.0) / (1.0 - 0.0)
    mid = tuple(x + f * (y - x) for x, y in zip(a, b))
    expected = tuple(unit_to_byte(v) for v in mid) if back is None else back(mid)
    assert table[51] == expected


def test_spaces_give_different_tables_and_unknown_space_is_oklab():
    stops = [(0.0, RED), (1.0, BLUE)]
    tables = {s: core.colormap_table_from_stops(stops, s) for s in SPACES}
    assert len({tuple(t) for t in tables.values()}) == 4
    for other in ["hsv", "OKLAB", "Lab", ""]:
        assert core.colormap_table_from_stops(stops, other) == tables["oklab"]


def test_order_of_stops_does_not_matter():
    stops = [(0.0, RED), (0.4, (0, 255, 0)), (1.0, BLUE)]
    assert core.colormap_table_from_stops(stops[::-1], "lab") == core.colormap_table_from_stops(stops, "lab")


def test_ends_hold_outside_the_stops():
    table = core.colormap_table_from_stops([(0.25, RED), (0.75, BLUE)], "srgb")
    below = [table[i] for i in range(256) if i / 255 <= 0.25]
    above = [table[i] for i in range(256) if i / 255 >= 0.75]
    assert set(below) == {RED} and set(above) == {BLUE}
    assert table[128] not in (RED, BLUE)
    # Positions outside [0, 1] stretch the ramp instead.
    wide = core.colormap_table_from_stops([(-1.0, BLACK), (2.0, WHITE)], "srgb")
    assert wide[0] == (85, 85, 85) and wide[255] == (170, 170, 170)


def test_equal_positions_make_a_hard_step_keeping_input_order():
    # Entry 128 is t = 0.50196: past the step. An entry exactly at the step takes the earlier stop.
    stops = [(0.0, BLACK), (0.6, RED), (0.6, BLUE), (1.0, WHITE)]
    table = core.colormap_table_from_stops(stops, "srgb")
    step = [i for i in range(256) if i / 255 >= 0.6][0]
    assert table[step - 1][2] == 0 and table[step][0] > table[step][2]  # still on the red side
    assert table[step + 1][2] > table[step + 1][0]  # now from blue towards white
    swapped = core.colormap_table_from_stops([(0.0, BLACK), (0.6, BLUE), (0.6, RED), (1.0, WHITE)], "srgb")
    assert swapped != table
    exact = core.colormap_table_from_stops([(0.0, BLACK), (51 / 255, RED), (51 / 255, BLUE), (1.0, WHITE)], "srgb")
    assert exact[51] == RED and exact[52][2] > exact[52][0]


def test_nan_and_infinite_positions_sort_in_total_order():
    # +NaN sorts last and -NaN first; an infinitely far stop leaves the near one's colour.
    nan = math.nan
    last_nan = core.colormap_table_from_stops([(nan, RED), (0.0, BLACK), (1.0, WHITE)], "srgb")
    assert last_nan[0] == BLACK and len(last_nan) == 256
    assert core.colormap_table_from_stops([(math.inf, BLUE), (0.0, RED)], "srgb") == [RED] * 256
    neg_nan = math.copysign(nan, -1.0)
    first = core.colormap_table_from_stops([(0.0, BLACK), (neg_nan, RED), (1.0, WHITE)], "srgb")
    assert first[255] == WHITE and len(first) == 256
    assert core.colormap_table_from_stops([(nan, RED)], "srgb") == [RED] * 256
    # -0.0 sorts before +0.0, so t = 0 (<= the first position) takes the -0.0 stop.
    zeros = core.colormap_table_from_stops([(0.0, RED), (-0.0, BLUE), (1.0, WHITE)], "srgb")
    assert zeros[0] == BLUE


@pytest.mark.parametrize(
    "stops, exc, message",
    [
        ([], ValueError, "table_from_stops needs at least one stop"),
        ("ab", TypeError, "argument 'stops': "),
        ([(0.0, (0, 0, 0), 1)], ValueError, "expected tuple of length 2, but got tuple of length 3"),
        ([[0.0, (0, 0, 0)]], TypeError, "argument 'stops': "),
        ([("x", (0, 0, 0))], TypeError, "argument 'stops': "),
        ([(0.0, (0, 0, 256))], OverflowError, "out of range integral type conversion attempted"),
    ],
)
def test_bad_stops(stops, exc, message):
    with pytest.raises(exc) as info:
        core.colormap_table_from_stops(stops, "srgb")
    assert str(info.value).startswith(message)


# ----------------------------------------------------------------------------
# colormap_rgba_lut
# ----------------------------------------------------------------------------


@pytest.mark.parametrize("alpha, byte", [(0.5, 128), (1.0, 255), (2.0, 255), (-1.0, 0), (0.0, 0), (math.nan, 0), (0.1, 26)])
def test_rgba_lut_alpha(alpha, byte):
    table = core.colormap_table("viridis")
    lut = core.colormap_rgba_lut(table, alpha)
    assert type(lut) is bytes and len(lut) == 1024
    assert lut[3::4] == bytes([byte]) * 256
    assert [tuple(lut[4 * i: 4 * i + 3]) for i in range(256)] == table


@pytest.mark.parametrize("n", [0, 1, 255, 257])
def test_rgba_lut_needs_256_entries(n):
    with pytest.raises(ValueError, match="^colormap_rgba_lut needs exactly 256 entries$"):
        core.colormap_rgba_lut([(1, 2, 3)] * n, 1.0)


# ----------------------------------------------------------------------------
# map_colors
# ----------------------------------------------------------------------------


def test_map_colors_linear():
    lut = ramp_lut(200)
    got = core.map_colors([math.nan, 0.0, 1.0, -5.0, 7.0, 0.5, math.inf, -math.inf], lut, 0.0, 1.0, "linear")
    assert got == [
        (0, 0, 0, 0), entry(lut, 0), entry(lut, 255), entry(lut, 0), entry(lut, 255),
        entry(lut, 128), (0, 0, 0, 0), (0, 0, 0, 0),
    ]
    assert all(type(c) is tuple for c in got)


def test_map_colors_norms():
    lut = ramp_lut()
    # A log norm with vmin 0 has no finite low end: every positive value takes entry 0.
    assert core.map_colors([0.5, 1.0, 1e9, 0.0, -1.0], lut, 0.0, 1.0, "log") == [entry(lut, 0)] * 3 + [(0, 0, 0, 0)] * 2
    assert core.map_colors([1.0, 10.0, 100.0], lut, 1.0, 100.0, "log") == [entry(lut, 0), entry(lut, 128), entry(lut, 255)]
    assert core.map_colors([0.5, 0.0], lut, 0.1, 0.9, "logit") == [entry(lut, 128), (0, 0, 0, 0)]
    assert core.map_colors([-100.0, 0.0, 100.0], lut, -100.0, 100.0, "symlog:2") == [entry(lut, 0), entry(lut, 128), entry(lut, 255)]
    # An unknown norm is linear; an empty or reversed range uses a span of 1.
    assert core.map_colors([0.5], lut, 0.0, 1.0, "Linear") == [entry(lut, 128)]
    assert core.map_colors([2.0, 2.5], lut, 2.0, 2.0, "linear") == [entry(lut, 0), entry(lut, 128)]


def test_map_colors_accepts_arrays_and_byte_sequences():
    np = pytest.importorskip("numpy")
    lut = ramp_lut()
    values = np.linspace(-0.5, 1.5, 1001)
    expected = core.map_colors(values.tolist(), lut, 0.0, 1.0, "linear")
    assert core.map_colors(values, lut, 0.0, 1.0, "linear") == expected
    assert core.map_colors(values.astype(np.float32), bytearray(lut), 0.0, 1.0, "linear") == expected
    assert core.map_colors(values[::2], list(lut), 0.0, 1.0, "linear") == expected[::2]
    assert core.map_colors([], lut, 0.0, 1.0, "linear") == []


def test_map_colors_with_short_lut_fails_without_result():
    lut = ramp_lut()[:512]  # entries 0 to 127 only
    assert core.map_colors([0.0, 0.4, math.nan], lut, 0.0, 1.0, "linear")[1] == entry(lut, 102)
    with pytest.raises(ValueError, match="has no entry 255"):
        core.map_colors([0.0, 1.0], lut, 0.0, 1.0, "linear")
    with pytest.raises(OverflowError):
        core.map_colors([0.0], [256] * 1024, 0.0, 1.0, "linear")
    with pytest.raises(TypeError, match="argument 'lut': "):
        core.map_colors([0.0], "x" * 1024, 0.0, 1.0, "linear")


def test_map_colors_from_several_threads():
    lut = ramp_lut()
    values = [i / 99_999 for i in range(100_000)]
    reference = core.map_colors(values, lut, 0.0, 1.0, "linear")
    results = [None] * 4

    def work(k):
        results[k] = core.map_colors(values, lut, 0.0, 1.0, "linear")

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(r == reference for r in results)
