"""Gaussian kernel density estimate: bandwidth rules, degenerate samples, SciPy agreement."""
import math

import numpy as np
import pytest
import scipy.stats

import _corvane_core as cc

SQRT_2PI = math.sqrt(2 * math.pi)


def naive_kde(samples, grid, h):
    n = len(samples)
    return [sum(math.exp(-0.5 * ((g - x) / h) ** 2) for x in samples) / (n * h * SQRT_2PI)
            for g in grid]


def scott(samples):
    return float(np.std(samples)) * len(samples) ** -0.2


@pytest.mark.parametrize(
    "samples, grid, bandwidth, h",
    [
        ([0.0], [0.0], 0, 1.0),                       # sigma = 0 -> h = 1: 1 / sqrt(2 pi)
        ([2.0, 2.0, 2.0], [1.0, 2.0, 5.0], 0, 1.0),   # all equal -> h = 1
        ([0.0, 1.0, 3.0], [-1.0, 0.5, 2.0], 0.5, 0.5),
        ([0.0, 1.0, 3.0], [-1.0, 0.5, 2.0], 0, None),    # Scott's rule, population sigma
        ([0.0, 1.0, 3.0], [-1.0, 0.5, 2.0], -2.0, None),  # a negative bandwidth also
    ],
)
def test_bandwidth_rules(samples, grid, bandwidth, h):
    h = scott(samples) if h is None else h
    assert cc.gaussian_kde(samples, grid, bandwidth) == pytest.approx(
        naive_kde(samples, grid, h), rel=1e-14)


def test_single_sample_peak():
    assert cc.gaussian_kde([0], [0], 0) == pytest.approx([0.3989422804014327], rel=1e-15)
    # Scott's rule on an infinite sample: sigma is NaN, so h = 1
    assert cc.gaussian_kde([1.0, math.inf], [1.0], 0) == pytest.approx([1 / (2 * SQRT_2PI)])


@pytest.mark.parametrize(
    "samples, grid, check",
    [
        ([], [0.0, 1.0], lambda d: d == [0.0, 0.0]),
        ([1.0, 2.0], [], lambda d: d == []),
        # samples are not filtered: one NaN poisons the mean and every density
        ([1.0, math.nan], [0.0, 1.0], lambda d: len(d) == 2 and all(math.isnan(v) for v in d)),
        # an infinite sample adds nothing to the sums but still counts in n
        ([1.0, math.inf], [0.0], lambda d: d == pytest.approx([math.exp(-0.5 / 0.09) / (0.6 * SQRT_2PI)], rel=1e-14)),
        # a NaN grid value gives NaN there only
        ([0.0, 1.0], [math.nan, 0.0], lambda d: math.isnan(d[0]) and d[1] > 0),
    ],
)
def test_degenerate_inputs(samples, grid, check):
    assert check(cc.gaussian_kde(samples, grid, 0.3))


def test_subnormal_bandwidth_gives_zero_away_from_samples():
    # 1 / (n h sqrt(2 pi)) overflows: far from every sample the density is 0, on one it is inf.
    assert cc.gaussian_kde([0, 1], [0.5, 0.0], 5e-324) == [0.0, math.inf]


@pytest.mark.parametrize("n, bw", [(10, 0.4), (1000, 0.2), (10_000, 0.05), (500, None)])
def test_matches_scipy(n, bw):
    rng = np.random.default_rng(n)
    samples = np.concatenate([rng.normal(size=n // 2), rng.normal(3, 0.5, size=n - n // 2)])
    grid = np.linspace(-4.0, 6.0, 257)
    h = scott(samples) if bw is None else bw
    # SciPy's kernel covariance is the sample covariance (ddof 1) times the factor squared
    ref = scipy.stats.gaussian_kde(samples, bw_method=h / samples.std(ddof=1))(grid)
    ours = np.array(cc.gaussian_kde(samples.tolist(), grid.tolist(), bw or 0))
    assert np.allclose(ours, ref, rtol=1e-12, atol=0)


def test_numpy_arrays_are_read_as_sequences():
    s = np.array([0.0, 1.0, 3.0], dtype=np.float32)
    assert cc.gaussian_kde(s, np.array([0.5]), 0.5) == cc.gaussian_kde([0.0, 1.0, 3.0], [0.5], 0.5)
    with pytest.raises(TypeError, match="^argument 'samples': "):
        cc.gaussian_kde("123", [0.0], 1.0)
