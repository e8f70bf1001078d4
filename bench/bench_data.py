"""Data reduction against NumPy, SciPy and contourpy on the same work in one run."""
import pathlib
import sys

import numpy as np
import scipy.stats
import contourpy

import _corvane_core as cc

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from common import best_time, report  # noqa: E402


def main():
    rng = np.random.default_rng(7)

    values = rng.normal(size=10**7)
    t_ours = best_time(lambda: cc.histogram(values, 100, range=(-4.0, 4.0)))
    t_np = best_time(lambda: np.histogram(values, 100, range=(-4.0, 4.0)))
    report("histogram 1e7 values, 100 bins", t_ours, t_np, "numpy")

    xs, ys = rng.normal(size=10**6), rng.normal(size=10**6)
    t_ours = best_time(lambda: cc.hist2d(xs, ys, 100, 100, -4.0, 4.0, -4.0, 4.0))
    t_np = best_time(lambda: np.histogram2d(xs, ys, 100, range=[[-4.0, 4.0], [-4.0, 4.0]]))
    report("hist2d 1e6 points, 100 x 100 bins", t_ours, t_np, "numpy")

    samples = rng.normal(size=10**4)
    grid = np.linspace(-4.0, 4.0, 512)
    h = 0.3
    kde = scipy.stats.gaussian_kde(samples, bw_method=h / samples.std(ddof=1))
    t_ours = best_time(lambda: cc.gaussian_kde(samples, grid, h))
    t_sp = best_time(lambda: kde(grid))
    report("gaussian_kde 1e4 samples, 512 grid points", t_ours, t_sp, "scipy")

    n = 1000
    yy, xx = np.mgrid[0:n, 0:n] / n
    field = np.sin(6 * xx) * np.cos(5 * yy) + 0.3 * np.sin(17 * xx * yy)
    levels = np.linspace(-1.0, 1.0, 12)[1:-1]
    flat = field.ravel()

    def ours():
        cc.contour_lines(flat, n, n, levels)

    def theirs():
        gen = contourpy.contour_generator(z=field)
        for level in levels:
            gen.lines(level)

    t_ours = best_time(ours, repeat=3)
    t_cp = best_time(theirs, repeat=3)
    report("contour_lines 1000 x 1000, 10 levels", t_ours, t_cp, "contourpy")


if __name__ == "__main__":
    main()
