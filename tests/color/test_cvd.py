"""Colour-vision-deficiency simulation, the CVD safety ratio and the uniformity measure."""
import itertools
import math

import pytest

import _corvane_core as core

KINDS = ["protanopia", "deuteranopia", "tritanopia"]
GRAY_RAMP = [(i, i, i) for i in range(256)]
RED_GREEN = [(255 - i, i, 0) for i in range(256)]


@pytest.mark.parametrize("kind", KINDS)
def test_black_and_white_are_fixed(kind):
    assert core.simulate_cvd((0, 0, 0), kind) == (0, 0, 0)
    assert core.simulate_cvd((255, 255, 255), kind) == (255, 255, 255)


@pytest.mark.parametrize(
    "kind, red", [("protanopia", (109, 95, 0)), ("deuteranopia", (163, 144, 0)), ("tritanopia", (255, 0, 15))]
)
def test_pure_red_shows_the_first_column(kind, red):
    assert core.simulate_cvd((255, 0, 0), kind) == red


@pytest.mark.filterwarnings("ignore::Warning")
def test_matrices_agree_with_the_published_ones():
    colour = pytest.importorskip("colour")
    np = pytest.importorskip("numpy")
    names = {"protanopia": "Protanomaly", "deuteranopia": "Deuteranomaly", "tritanopia": "Tritanomaly"}
    grid = list(itertools.product([0, 30, 90, 128, 200, 255], repeat=3))
    lin = np.array([core.srgb_to_linear(c) for c in grid])
    for kind, name in names.items():
        matrix = colour.blindness.matrix_cvd_Machado2009(name, 1.0)
        expected = [core.linear_to_srgb(tuple(v)) for v in lin @ matrix.T]
        assert [core.simulate_cvd(c, kind) for c in grid] == expected, kind


@pytest.mark.parametrize(
    "kind, message",
    [
        ("Protanopia", 'unknown CVD kind "Protanopia"'),
        ("achromatopsia", 'unknown CVD kind "achromatopsia"'),
        ("", 'unknown CVD kind ""'),
        ('a"b\\c', 'unknown CVD kind "a\\"b\\\\c"'),
        ("x\ny\t\x01", 'unknown CVD kind "x\\ny\\t\\u{1}"'),
        ("deutéranopie", 'unknown CVD kind "deutéranopie"'),
    ],
)
def test_unknown_kind(kind, message):
    for call in (lambda: core.simulate_cvd((1, 2, 3), kind), lambda: core.cvd_safety_ratio(GRAY_RAMP, kind)):
        with pytest.raises(ValueError) as info:
            call()
        assert str(info.value) == message


def test_safety_ratio_edge_cases():
    assert math.isnan(core.cvd_safety_ratio([], "deuteranopia"))
    assert math.isnan(core.cvd_safety_ratio([(10, 20, 30)], "deuteranopia"))
    assert core.cvd_safety_ratio([(10, 20, 30), (10, 20, 30)], "protanopia") == 1.0
    # Empty table with a bad kind: the kind is checked first.
    with pytest.raises(ValueError):
        core.cvd_safety_ratio([], "nope")


@pytest.mark.parametrize("kind", KINDS)
def test_safety_ratio_of_grays_is_one(kind):
    assert core.cvd_safety_ratio(GRAY_RAMP, kind) == pytest.approx(1.0, abs=0.02)


def test_safety_ratio_of_red_green_ramp():
    assert core.cvd_safety_ratio(RED_GREEN, "deuteranopia") < 0.5
    assert core.cvd_safety_ratio(RED_GREEN, "protanopia") < 0.5


def sampled_ratio(table, kind):
    """The ratio computed the long way, from the module's own distance and simulation."""
    n = len(table)
    sample = table if n <= 16 else [table[k * (n - 1) // 15] for k in range(16)]
    def min_dist(cs):
        return min(core.cam16ucs_distance(a, b) for a, b in itertools.combinations(cs, 2))
    d0 = min_dist(sample)
    if d0 <= 1e-9:
        return 1.0
    return min(1.0, max(0.0, min_dist([core.simulate_cvd(c, kind) for c in sample]) / d0))


@pytest.mark.parametrize("name, n", [("viridis", 256), ("jet", 256), ("tab10", 10), ("cet_glasbey", 256), ("Set1", 9)])
def test_safety_ratio_samples_sixteen_colours(name, n):
    table = core.colormap_table(name) or core.categorical_palette(name)
    assert len(table) == n
    for kind in KINDS:
        assert core.cvd_safety_ratio(table, kind) == pytest.approx(sampled_ratio(table, kind), rel=1e-12)
    # Only the 16 sampled entries count: changing any other entry changes nothing.
    changed = list(table)
    if n > 16:
        changed[1] = changed[2] = (0, 0, 0)
        assert core.cvd_safety_ratio(changed, "deuteranopia") == core.cvd_safety_ratio(table, "deuteranopia")


def test_uniformity():
    assert core.perceptual_uniformity([]) == 0.0
    assert core.perceptual_uniformity([(0, 0, 0), (255, 255, 255)]) == 0.0
    assert core.perceptual_uniformity([(9, 9, 9)] * 50) == 0.0
    # Two equal steps then one of zero: steps (d, d, 0), mean 2d/3, std sqrt(2)d/3.
    d = core.cam16ucs_distance((0, 0, 0), (128, 0, 0))
    table = [(0, 0, 0), (128, 0, 0), (0, 0, 0), (0, 0, 0)]
    assert d > 0
    assert core.perceptual_uniformity(table) == pytest.approx(math.sqrt(2) / 2, rel=1e-12)
    # A perceptually uniform map steps more evenly than a rainbow (byte rounding of the small
    # steps keeps both well above 0).
    assert core.perceptual_uniformity(core.colormap_table("viridis")) < core.perceptual_uniformity(core.colormap_table("jet"))
    with pytest.raises(TypeError, match="argument 'table': "):
        core.perceptual_uniformity("abc")
    with pytest.raises(OverflowError):
        core.perceptual_uniformity([(0, 0, 300)])
