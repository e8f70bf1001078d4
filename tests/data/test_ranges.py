"""Finite ranges: which values each variant keeps, and which of equal values it reports."""
import math

import numpy as np
import pytest

import _corvane_core as cc

NAN, INF = math.nan, math.inf


@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda: cc.data_range([NAN, 3, -INF, 1]), (1.0, 3.0)),
        (lambda: cc.data_range([]), None),
        (lambda: cc.data_range([NAN, INF, -INF]), None),
        (lambda: cc.data_range([7.5]), (7.5, 7.5)),
        (lambda: cc.positive_range([-1, 0, 2, 5e-324, INF]), (5e-324, 2.0)),
        (lambda: cc.positive_range([-3, 0, -0.0, NAN]), None),
        # x = 100 belongs to a vertex with a NaN y: it must not stretch the x axis
        (lambda: cc.paired_range([100, 1, 2], [NAN, 5, 6]), ((1.0, 2.0), (5.0, 6.0))),
        (lambda: cc.paired_range([1, 2, 3, 4], [5, 6]), ((1.0, 2.0), (5.0, 6.0))),
        (lambda: cc.paired_range([NAN, 1], [1, INF]), None),
        (lambda: cc.paired_range([], []), None),
        (lambda: cc.offset_range([10], [2]), (8.0, 12.0)),
        (lambda: cc.offset_range([10], [2], two_sided=False), (12.0, 12.0)),
        (lambda: cc.offset_range([10, 0], [2, -5]), (-5.0, 12.0)),  # negative offsets too
        # each candidate is tested on its own: a non-finite difference leaves the sum
        (lambda: cc.offset_range([1e308], [1e308]), (0.0, 0.0)),
        (lambda: cc.offset_range([1, 2, 3], [0.5]), (0.5, 1.5)),  # shorter length rules
        (lambda: cc.offset_range([NAN], [1]), None),
        (lambda: cc.offset_range([], []), None),
    ],
)
def test_ranges(call, expected):
    assert call() == expected


@pytest.mark.parametrize(
    "values",
    [
        [0.0, -0.0, 1.0],
        [-0.0, 0.0, -1.0],
        # long enough for the split scan, with the zero of the other sign three places later
        [5.0] * 10 + [-0.0, 5.0, 5.0, 0.0, 7.0],
        [-5.0] * 10 + [0.0, -5.0, -5.0, -0.0, -7.0],
        [-5.0] * 10 + [-0.0, -5.0, -5.0, 0.0, -7.0],
        [NAN, -INF] + [3.0] * 6 + [0.0, -0.0, -0.0, -0.0, -0.0],
        # long enough to be scanned in chunks side by side: the zeros in different chunks
        [2.0] * 70000 + [-0.0] + [2.0] * 70000 + [0.0, 3.0],
        [-2.0] * 140000 + [0.0] + [-2.0] * 10 + [-0.0],
    ],
)
def test_equal_zeros_keep_the_first_seen(values):
    lo, hi = cc.data_range(values)
    finite = [v for v in values if math.isfinite(v)]
    lowest, highest = min(finite), max(finite)
    zero_lo = next(v for v in finite if v == lowest)
    zero_hi = next(v for v in finite if v == highest)
    assert math.copysign(1, lo) == math.copysign(1, zero_lo)
    assert math.copysign(1, hi) == math.copysign(1, zero_hi)
    ((xlo, xhi), _) = cc.paired_range(values, [1.0] * len(values))
    assert math.copysign(1, xlo) == math.copysign(1, zero_lo)
    assert math.copysign(1, xhi) == math.copysign(1, zero_hi)


def test_paired_zero_of_a_dropped_vertex_is_not_reported():
    # The first zero belongs to a vertex whose y cannot be placed; the reported zero is the
    # next one, of the other sign, in another chunk.
    x = [1.0] * 100000 + [-0.0] + [1.0] * 100000 + [0.0]
    y = [1.0] * len(x)
    y[100000] = NAN
    ((xlo, _), _) = cc.paired_range(x, y)
    assert xlo == 0.0 and math.copysign(1, xlo) == 1.0


def test_ranges_agree_with_a_naive_scan_on_random_data():
    rng = np.random.default_rng(3)
    # and lengths around the chunks long series are scanned in side by side
    for n in [1, 2, 3, 5, 8, 13, 1000, 65536, 65537, 3 * 65536 + 7]:
        v = rng.normal(size=n) * 10
        v[rng.random(n) < 0.2] = np.nan
        v[rng.random(n) < 0.05] = np.inf
        y = rng.normal(size=n)
        y[rng.random(n) < 0.2] = -np.inf
        fin = v[np.isfinite(v)]
        pos = fin[fin > 0]
        both = np.isfinite(v) & np.isfinite(y)
        assert cc.data_range(v) == ((fin.min(), fin.max()) if fin.size else None)
        assert cc.positive_range(v) == ((pos.min(), pos.max()) if pos.size else None)
        expected = ((v[both].min(), v[both].max()), (y[both].min(), y[both].max())) if both.any() else None
        assert cc.paired_range(v, y) == expected
        with np.errstate(invalid="ignore"):
            cands = np.concatenate([v - np.abs(y), v + np.abs(y)])
        cands = cands[np.isfinite(cands)]
        assert cc.offset_range(v, np.abs(y)) == ((cands.min(), cands.max()) if cands.size else None)


@pytest.mark.parametrize(
    "make",
    [
        lambda v: v,  # contiguous native float64: scanned where it lies
        lambda v: v[::2],  # strided
        lambda v: v.astype(np.float32),
        lambda v: v.astype(">f8"),  # other byte order
        lambda v: np.require(v, requirements="C")[:][np.newaxis, :][0],  # a view of a 2-d array
        lambda v: np.frombuffer(v.tobytes(), dtype=np.float64),  # read-only
        lambda v: v.tolist(),
    ],
)
def test_ranges_of_every_array_layout_agree(make):
    rng = np.random.default_rng(8)
    base = rng.normal(size=200001) * 100
    base[rng.random(base.size) < 0.1] = np.nan
    other = np.roll(base, 7)
    values = make(base)
    ys = make(other)
    plain = [float(v) for v in np.asarray(values, dtype=np.float64)]
    plain_y = [float(v) for v in np.asarray(ys, dtype=np.float64)]
    assert cc.data_range(values) == cc.data_range(plain)
    assert cc.positive_range(values) == cc.positive_range(plain)
    assert cc.paired_range(values, ys) == cc.paired_range(plain, plain_y)
    assert cc.offset_range(values, ys) == cc.offset_range(plain, plain_y)


def test_an_array_scanned_in_place_is_let_go():
    a = np.arange(100000, dtype=np.float64)
    assert cc.data_range(a) == (0.0, 99999.0)
    assert cc.paired_range(a, a) == ((0.0, 99999.0), (0.0, 99999.0))
    a.resize(10, refcheck=False)  # raises while a buffer export is still held
    assert cc.data_range(a) == (0.0, 9.0)
