"""One- and two-dimensional histograms: binning by division, ranges, density, guards."""
import math

import numpy as np
import pytest

import _corvane_core as cc

NAN, INF = math.nan, math.inf


@pytest.mark.parametrize(
    "args, kwargs, edges, counts",
    [
        # the top value falls into the last bin, which is closed on both sides
        (([0, 1, 2, 3, 4], 4), {}, [0, 1, 2, 3, 4], [1, 1, 1, 2]),
        # lo == hi widens to (lo, lo + 1)
        (([5, 5, 5], 2), {}, [5, 5.5, 6], [3, 0]),
        # zero bins means one
        (([1, 2], 0), {}, [1, 2], [2]),
        # a non-finite bound falls back to (0, 1)
        (([1, 2], 0), {"range": (0, NAN)}, [0, 1], [1]),
        (([0.5], 1), {"range": (-INF, 2)}, [0, 1], [1]),
        # no finite value: (0, 1) and zero counts
        (([NAN, INF], 2), {}, [0, 0.5, 1], [0, 0]),
        (([], 3), {}, [0, 1 / 3, 2 / 3, 1], [0, 0, 0]),
        # values outside the range and non-finite ones are skipped
        (([-1, 0, 0.5, 1, 2, NAN, INF, -INF], 2), {"range": (0, 1)}, [0, 0.5, 1], [1, 2]),
        # a reversed range has a negative width: nothing passes
        (([0, 0.5, 1], 2), {"range": (1, 0)}, [1, 0.5, 0], [0, 0]),
        # density: raw [1, 3], N = 4, width * N = 2
        (([0, 1, 1, 1], 2), {"range": (0, 1), "density": True}, [0, 0.5, 1], [0.5, 1.5]),
        # density with nothing counted leaves the zeros alone
        (([5], 2), {"range": (0, 1), "density": True}, [0, 0.5, 1], [0, 0]),
    ],
)
def test_histogram_cases(args, kwargs, edges, counts):
    got_edges, got_counts = cc.histogram(*args, **kwargs)
    assert got_edges == pytest.approx(edges, rel=0, abs=1e-15)
    assert got_counts == counts


def test_edges_are_multiples_of_the_width_not_the_upper_bound():
    # 49 * (1 / 49) + 0 is 0.9999999999999999: the last edge is not the 1.0 asked for
    edges, counts = cc.histogram([1.0], 49, range=(0.0, 1.0))
    width = 1.0 / 49
    assert edges == [k * width + 0.0 for k in range(50)]
    assert edges[-1] < 1.0
    # 1.0 lies above the last stored edge but inside the range: it still counts, in the last bin
    assert counts[-1] == 1.0 and sum(counts) == 1.0


@pytest.mark.parametrize(
    "lo, hi, n, value, division_bin",
    [
        # the quotient truncates below k although the value reaches stored edge k ...
        (4.49, 7.68, 8, 4.88875, 0),
        (4.49, 7.68, 8, 6.48375, 4),
        # ... or reaches k although the value lies below stored edge k
        (-0.77, 7.52, 14, -0.17785714285714296, 1),
    ],
)
def test_bins_are_chosen_by_division_not_by_the_stored_edges(lo, hi, n, value, division_bin):
    edges, counts = cc.histogram([value], n, range=(lo, hi))
    assert int((value - lo) / ((hi - lo) / n)) == division_bin
    edge_bin = max(k for k in range(n) if edges[k] <= value)
    assert edge_bin != division_bin
    assert counts.index(1.0) == division_bin


def _division_bins(v, lo, width, n):
    with np.errstate(invalid="ignore"):
        k = np.floor((v - lo) / width)
    return np.minimum(k, n - 1).astype(np.int64)


@pytest.mark.parametrize("n, lo, hi", [(10, -2.0, 2.0), (97, -3.3, 1.7), (1, 0.0, 1.0), (1000, -1e-3, 1e-3)])
def test_histogram_matches_numpy(n, lo, hi):
    rng = np.random.default_rng(n)
    v = rng.normal(size=200_000) * (hi - lo) / 3 + (hi + lo) / 2
    v[::1000] = np.nan
    v[1::1000] = np.inf
    # values exactly on the bounds and on interior edges
    v[2:6] = [lo, hi, lo + (hi - lo) / 2, np.nextafter(hi, 0)]
    edges, counts = cc.histogram(v, n, range=(lo, hi))
    np_counts, np_edges = np.histogram(v[np.isfinite(v)], n, range=(lo, hi))
    assert np.allclose(edges, np_edges, rtol=0, atol=1e-12 * (hi - lo))
    # NumPy nudges a value into the bin whose stored edges enclose it; this module keeps the bin
    # of the division. Move exactly those values to their division bin before comparing.
    inside = v[np.isfinite(v) & (v >= lo) & (v <= hi)]
    ours = _division_bins(inside, lo, (hi - lo) / n, n)
    theirs = np.clip(np.searchsorted(np_edges, inside, side="right") - 1, 0, n - 1)
    moved = ours != theirs
    assert moved.mean() < 1e-3
    expected = np_counts - np.bincount(theirs[moved], minlength=n) + np.bincount(ours[moved], minlength=n)
    assert counts == expected.astype(float).tolist()
    _, dens = cc.histogram(v, n, range=(lo, hi), density=True)
    assert np.allclose(dens, expected / (expected.sum() * (hi - lo) / n), rtol=1e-12, atol=0)


def test_range_wider_than_the_largest_double():
    # hi - lo overflows: edges and bins are what exact arithmetic gives.
    assert cc.histogram([-1e308, 1e308], 4) == ([-1e308, -5e307, 0.0, 5e307, 1e308],
                                                [1.0, 0.0, 0.0, 1.0])
    for n in (1000, 100_000):  # both counting paths
        edges, counts = cc.histogram([-1e308, 0.9e308, 1e308], n)
        assert edges[0] == -1e308 and edges[-1] == 1e308 and all(map(math.isfinite, edges))
        assert counts[0] == counts[n * 95 // 100] == counts[-1] == 1.0 and sum(counts) == 3
    edges, density = cc.histogram([-1e308, 1e308], 4, density=True)
    assert density == [1 / 1e308, 0.0, 0.0, 1 / 1e308]
    counts = cc.hist2d([-1e308, 0.9e308, 1e308], [0, 0, 0], 10, 1, -1e308, 1e308, -1, 1)
    assert counts == [1.0] + [0.0] * 8 + [2.0]


def test_histogram_without_range_uses_the_finite_extent():
    v = [3.0, NAN, -1.0, INF, 7.0]
    edges, counts = cc.histogram(v, 4)
    assert edges == [-1.0, 1.0, 3.0, 5.0, 7.0]
    assert counts == [1, 0, 1, 1]


@pytest.mark.parametrize("n", [1, 5, 4096, 70000])
def test_large_and_small_bin_counts_count_alike(n):
    # Below and above the size where counting switches to one table.
    rng = np.random.default_rng(n)
    v = rng.random(50_000)
    _, counts = cc.histogram(v, n, range=(0.0, 1.0))
    expected = np.bincount(_division_bins(v, 0.0, 1.0 / n, n), minlength=n)
    assert counts == expected.astype(float).tolist()


# ----------------------------------------------------------------------------
# hist2d
# ----------------------------------------------------------------------------


def test_hist2d_columns_and_row_major_layout():
    # x = 1 and x = 0.5 both land in column 1
    assert cc.hist2d([0, 1, 0.5], [0, 1, 0.5], 2, 1, 0, 1, 0, 1) == [1, 2]
    # cell (ix, iy) at ix + nx * iy
    counts = cc.hist2d([0.1, 0.9, 0.9], [0.9, 0.1, 0.9], 2, 3, 0, 1, 0, 1)
    assert counts == [0, 1, 0, 0, 1, 1]


@pytest.mark.parametrize(
    "xs, ys, bounds, expected",
    [
        # points on the edges are in, outside or non-finite ones are out
        ([0, 1, -0.1, 1.1, NAN, 0.5], [0, 1, 0.5, 0.5, 0.5, INF], (0, 1, 0, 1), [1, 0, 0, 1]),
        # a degenerate x range divides by 1: only x == xlo passes, into column 0
        ([2, 2, 2.5], [0, 1, 0], (2, 2, 0, 1), [1, 0, 1, 0]),
        # a reversed range passes nothing
        ([0.5], [0.5], (1, 0, 0, 1), [0, 0, 0, 0]),
        # the shorter array rules
        ([0.1, 0.9, 0.9], [0.1], (0, 1, 0, 1), [1, 0, 0, 0]),
        # infinite bounds: finite points count (the division gives NaN, read as column 0)
        ([5.0], [0.75], (-INF, INF, 0, 1), [0, 0, 1, 0]),
    ],
)
def test_hist2d_cases(xs, ys, bounds, expected):
    assert cc.hist2d(xs, ys, 2, 2, *bounds) == expected


def test_hist2d_matches_numpy():
    rng = np.random.default_rng(5)
    x, y = rng.normal(size=100_000), rng.normal(size=100_000) * 2
    nx, ny = 37, 23
    counts = np.array(cc.hist2d(x, y, nx, ny, -3, 3, -5, 5)).reshape(ny, nx)
    ref, _, _ = np.histogram2d(x, y, [nx, ny], range=[[-3, 3], [-5, 5]])
    # np.histogram2d is indexed [ix, iy]; values whose quotient and stored edge disagree are rare
    diff = np.abs(counts - ref.T).sum()
    assert diff <= 4
    assert counts.sum() == ((np.abs(x) <= 3) & (np.abs(y) <= 5)).sum()


@pytest.mark.parametrize(
    "nx, ny, exc, message",
    [
        (0, 3, ValueError, "hist2d needs at least one bin on each axis; got nx=0 or ny=0"),
        (3, 0, ValueError, "hist2d needs at least one bin on each axis; got nx=0 or ny=0"),
        (100000, 100000, MemoryError,
         "hist2d would allocate 100000 x 100000 bins (400.0 GB, limit 4 GB); "
         "reduce the resolution or the bin count"),
        # the product is taken in floating point, so a wrapping 64-bit product cannot slip by
        (2**32, 2**32, MemoryError, None),
        (2**64 - 1, 2**64 - 1, MemoryError, None),
    ],
)
def test_hist2d_errors(nx, ny, exc, message):
    with pytest.raises(exc) as info:
        cc.hist2d([0.5], [0.5], nx, ny, 0, 1, 0, 1)
    if message is not None:
        assert str(info.value) == message
    else:
        assert str(info.value).startswith(f"hist2d would allocate {nx} x {ny} bins (")


def test_guard_refuses_just_above_the_limit():
    with pytest.raises(MemoryError, match=r"\(4\.0 GB, limit 4 GB\)"):
        cc.hist2d([], [], 100_000_001, 1, 0, 1, 0, 1)
    assert len(cc.hist2d([], [], 1000, 1000, 0, 1, 0, 1)) == 10**6


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: cc.histogram([1.0], 10**12),
         "histogram would allocate 1000000000000 bins (80000.0 GB, limit 4 GB); "
         "reduce the resolution or the bin count"),
        (lambda: cc.histogram([1.0], 2**64 - 1), None),
        (lambda: cc.hexbin([0.5], [0.5], 10**7, 0, 1, 0, 1),
         "hexbin would allocate 10000000 x 5773502 hexagons (20322729.8 GB, limit 4 GB); "
         "reduce the resolution or the bin count"),
        (lambda: cc.hexbin([0.5], [0.5], 2**64 - 1, 0, 1, 0, 1), None),
    ],
)
def test_absurd_sizes_raise_memory_error(call, message):
    with pytest.raises(MemoryError) as info:
        call()
    if message is not None:
        assert str(info.value) == message
