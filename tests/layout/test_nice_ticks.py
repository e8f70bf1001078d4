"""The nice tick locator: steps, values, label decimals and text, bounds and random intervals."""
import math
import subprocess
import sys
from decimal import ROUND_HALF_EVEN, Decimal

import numpy as np
import pytest

import _corvane_core as cc


def labels(*args, **kwargs):
    return [label for _, label in cc.nice_ticks(*args, **kwargs)]


def values(*args, **kwargs):
    return [v for v, _ in cc.nice_ticks(*args, **kwargs)]


# ---------------------------------------------------------------------------
# Known intervals
# ---------------------------------------------------------------------------

@pytest.mark.parametrize(
    "args, expected",
    [
        ((0, 1), [(0.0, "0.0"), (0.2, "0.2"), (0.4, "0.4"), (0.6, "0.6"), (0.8, "0.8"),
                  (1.0, "1.0")]),
        ((0, 100), [(0.0, "0"), (20.0, "20"), (40.0, "40"), (60.0, "60"), (80.0, "80"),
                    (100.0, "100")]),
        ((-1, 1), [(-1.0, "-1.0"), (-0.5, "-0.5"), (0.0, "0.0"), (0.5, "0.5"), (1.0, "1.0")]),
        ((0, 1, 5), [(0.0, "0.00"), (0.25, "0.25"), (0.5, "0.50"), (0.75, "0.75"),
                     (1.0, "1.00")]),
        ((0, 0.1), [(0.0, "0.00"), (0.02, "0.02"), (0.04, "0.04"), (0.06, "0.06"),
                    (0.08, "0.08"), (0.1, "0.10")]),
        ((0.5, 0.5), [(0.5, "0")]),           # one tick, 0 decimals, tie to even
        ((1.5, 1.5), [(1.5, "2")]),
        ((math.nan, 1), [(1.0, "1")]),        # a NaN makes lo = vmax
        ((1, math.nan), [(math.nan, "NaN")]),
        ((-math.inf, 3), [(-math.inf, "-inf")]),
        ((3, math.inf), [(3.0, "3")]),
        ((0.21, 0.29, 2), [(0.21, "0.2"), (0.29, "0.3")]),  # no multiple of 0.1 inside
        ((0, 1e20, 2), [(0.0, "0"), (1e20, "100000000000000000000")]),
        ((-0.3, -0.3), [(-0.3, "0")]),        # rounds to zero: never "-0"
        ((-0.7, -0.7), [(-0.7, "-1")]),
    ],
)
def test_known_intervals(args, expected):
    got = cc.nice_ticks(*args)
    assert [label for _, label in got] == [label for _, label in expected]
    assert np.array_equal([v for v, _ in got], [v for v, _ in expected], equal_nan=True)
    assert all(type(v) is float and type(s) is str for v, s in got)


def test_values_are_rounded_to_twelve_significant_digits():
    # 3 * 0.2 is 0.6000000000000001 in binary arithmetic.
    assert 0.6 in values(0, 1)
    assert values(0, 0.3) == [0.0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3]
    # Beyond 12 digits the rounding would merge neighbouring multiples; they stay unrounded.
    assert values(1e15, 1e15 + 6) == [1e15 + k for k in range(7)]


def test_order_of_the_bounds_does_not_matter():
    for lo, hi in [(0, 1), (-3.7, 12.2), (1e-5, 3e-5)]:
        assert cc.nice_ticks(hi, lo) == cc.nice_ticks(lo, hi)


def test_max_ticks_below_two_counts_as_two():
    for lo, hi in [(0, 1), (-7, 130), (0.21, 0.29)]:
        expected = cc.nice_ticks(lo, hi, 2)
        assert cc.nice_ticks(lo, hi, 0) == cc.nice_ticks(lo, hi, 1) == expected


def test_max_ticks_changes_the_step():
    assert values(0, 10, 11) == [float(k) for k in range(11)]
    assert values(0, 10, 3) == [0.0, 5.0, 10.0]
    assert values(0, 10, 2) == [0.0, 10.0]


def test_no_negative_zero_in_values_or_labels_of_real_ticks():
    for lo, hi in [(-1, 1), (-0.3, 0.3), (-1e-9, 1e-9), (-3e-7, 1e-7)]:
        for v, label in cc.nice_ticks(lo, hi):
            assert not (label.startswith("-") and set(label[1:]) <= set("0."))
            if v == 0:
                assert math.copysign(1, v) == 1 and not label.startswith("-")
    # A step of 1 over (-0.4, 0.4) has its one multiple at -0.0 * 1: stored as +0.0.
    ((v, label),) = cc.nice_ticks(-0.4, 0.4, 2)
    assert (math.copysign(1, v), label) == (1, "0")


def test_one_and_two_tick_results_keep_the_bounds_unchanged():
    ((v, label),) = cc.nice_ticks(-0.0, 0.0)
    assert math.copysign(1, v) == -1 and label == "0"


def test_very_small_steps_give_up_to_seventeen_decimals():
    assert labels(1e-12, 2e-12) == ["0.0000000000010", "0.0000000000012", "0.0000000000014",
                                    "0.0000000000016", "0.0000000000018", "0.0000000000020"]
    got = cc.nice_ticks(0, 1e-16)
    assert all(len(label.split(".")[1]) == 17 for _, label in got)
    assert got[1] == (2e-17, "0.00000000000000002")


# Steps far below 17 decimals would label every tick "0.00000000000000000": those labels are
# written with an exponent instead, to twelve significant digits.
@pytest.mark.parametrize(
    "args, expected",
    [
        ((1e-20, 2e-20, 2), [(1e-20, "1e-20"), (2e-20, "2e-20")]),
        ((-1e-300, 1e-300), [(-1e-300, "-1e-300"), (-5e-301, "-5e-301"), (0.0, "0"),
                             (5e-301, "5e-301"), (1e-300, "1e-300")]),
    ],
)
def test_steps_below_seventeen_decimals_are_labelled_with_an_exponent(args, expected):
    got = cc.nice_ticks(*args)
    assert [label for _, label in got] == [label for _, label in expected]
    assert [v for v, _ in got] == pytest.approx([v for v, _ in expected], rel=1e-15)


# Far from zero twelve significant digits cannot separate the multiples of a small step; the
# ticks keep the unrounded multiples there, while near zero the rounding stays.
def test_ticks_far_from_zero_stay_distinct():
    got = cc.nice_ticks(1e15, 1e15 + 1)
    assert [label for _, label in got] == [
        "1000000000000000.0", "1000000000000000.2", "1000000000000000.5", "1000000000000000.6",
        "1000000000000000.9", "1000000000000001.0"]
    assert [v for v, _ in got] == [0.2 * (5e15 + k) for k in range(6)]
    for lo in (1e11, 1e13, 1e14, 3e15):
        vals = values(lo, lo + 1)
        assert len(vals) >= 2 and vals == sorted(set(vals)), lo


# ---------------------------------------------------------------------------
# Bounded work on extreme intervals
# ---------------------------------------------------------------------------

EXTREMES = [
    # The span overflows to infinity: a step of 1 would mean ~1e308 ticks.
    ((-1e308, 1e308), (-1e308, 1e308)),
    ((-1.7976931348623157e308, 1.7976931348623157e308),
     (-1.7976931348623157e308, 1.7976931348623157e308)),
    # Multiples of the step beyond 2^53: a float counter increased by 1.0 never moves.
    ((2.0**60, 2.0**60 + 1024, 1000), (2.0**60, 2.0**60 + 1024)),
    ((-(2.0**60) - 1024, -(2.0**60), 1000), (-(2.0**60) - 1024, -(2.0**60))),
    # A step that underflows to zero.
    ((0, 5e-324), (0.0, 5e-324)),
]


def test_extreme_intervals_end_quickly_with_their_two_ends():
    # In a child process, so a regression shows as a timeout instead of a hung suite.
    code = (
        "import _corvane_core as cc\n"
        f"for args, _ in {EXTREMES!r}:\n"
        "    print(cc.nice_ticks(*args))\n"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         timeout=60)
    assert out.returncode == 0, out.stderr
    for args, ends in EXTREMES:
        assert values(*args) == list(ends)


def test_overflowed_span_is_labelled_in_full():
    lo_label, hi_label = labels(-1e308, 1e308)
    assert hi_label == str(int(1e308)) and lo_label == "-" + hi_label


def test_a_huge_tick_count_fails_cleanly():
    with pytest.raises(MemoryError, match="nice_ticks would allocate .* ticks"):
        cc.nice_ticks(0, 1, 10**12)
    # Large but reasonable counts still work.
    assert len(cc.nice_ticks(0, 1, 10**5)) == 10**5 // 2 + 1


# ---------------------------------------------------------------------------
# Argument errors
# ---------------------------------------------------------------------------

@pytest.mark.parametrize(
    "args, error, message",
    [
        (("a", 1), TypeError, "argument 'vmin'"),
        ((0, None), TypeError, "argument 'vmax'"),
        ((0, 1, -1), OverflowError, "out of range"),
        ((0, 1, 2.5), TypeError, "argument 'max_ticks'"),
        ((0, 1, 2**64), OverflowError, "out of range"),
        ((0,), TypeError, "vmax"),
    ],
)
def test_argument_errors(args, error, message):
    with pytest.raises(error, match=message):
        cc.nice_ticks(*args)


def test_keywords_and_float_like_objects():
    class Half:
        def __float__(self):
            return 0.5

    assert cc.nice_ticks(vmax=1, vmin=Half(), max_ticks=True) == cc.nice_ticks(0.5, 1.0, 1)
    assert cc.nice_ticks(np.float32(0), np.int64(100)) == cc.nice_ticks(0, 100)


# ---------------------------------------------------------------------------
# Random intervals
# ---------------------------------------------------------------------------

def exact_fixed(v, decimals):
    """v rounded from its exact binary value to `decimals` places, ties to even."""
    text = format(Decimal(v).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_EVEN),
                  "f")
    if text.startswith("-") and set(text[1:]) <= set("0."):
        text = text[1:]
    return text


def random_intervals(seed, count):
    rng = np.random.default_rng(seed)
    for _ in range(count):
        scale = 10.0 ** rng.integers(-12, 13)
        a, b = rng.uniform(-1, 1, 2) * scale
        if rng.random() < 0.3:  # narrow intervals far from zero
            b = a + abs(b) * 10.0 ** -rng.integers(1, 6)
        yield float(a), float(b), int(rng.integers(0, 15))


@pytest.mark.parametrize("seed", range(4))
def test_random_intervals(seed):
    for a, b, max_ticks in random_intervals(seed, 500):
        got = cc.nice_ticks(a, b, max_ticks)
        lo, hi = min(a, b), max(a, b)
        n = max(max_ticks, 2)
        vals = [v for v, _ in got]
        if vals == [lo, hi] and len(vals) == 2:
            continue  # the two-tick form (no multiple of the step inside)
        assert 1 <= len(vals) <= n + 1, (a, b, max_ticks)
        step = (vals[1] - vals[0]) if len(vals) > 1 else None
        tol = 1e-9 * (step or 1.0) + 1e-11 * max(abs(lo), abs(hi))
        assert all(lo - tol <= v <= hi + tol for v in vals), (a, b, max_ticks)
        if step is not None:
            mantissa = step / 10.0 ** math.floor(math.log10(step))
            assert any(math.isclose(mantissa, m, rel_tol=1e-6) for m in (1, 2, 2.5, 5, 10))
            assert np.allclose(np.diff(vals), step, rtol=1e-6, atol=0), (a, b, max_ticks)
        if len(got) >= 2 and all("e" in s for _, s in got):
            # Steps far below 17 decimals: twelve significant digits with an exponent.
            assert len({s for _, s in got}) == len(got), got
            assert all(float(s) == pytest.approx(v, rel=1e-11) for v, s in got), got
            continue
        decimals = {len(s.partition(".")[2]) for _, s in got}
        assert len(decimals) == 1, got
        (d,) = decimals
        for v, label in got:
            assert label == exact_fixed(v, d)
            assert abs(float(label) - v) <= 0.5 * 10.0**-d * (1 + 1e-9)
            if step is not None and d < 17:
                # Every tick stays distinct at the shown decimals (17 is the cap).
                assert step >= 10.0**-d * (1 - 1e-6)
