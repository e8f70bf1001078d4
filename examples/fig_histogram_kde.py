"""A density histogram of a two-peaked sample with its Gaussian kernel density curve on top."""
import random

import _corvane_core as cc

import gallery_axes as ga

W, H = 480, 320
BAR = (31, 119, 180, 150)
EDGE = (31, 119, 180, 255)
CURVE = (214, 39, 40, 255)


def sample(n=4000, seed=3):
    rng = random.Random(seed)
    return [rng.gauss(-1.0, 0.6) if rng.random() < 0.4 else rng.gauss(1.5, 0.9) for _ in range(n)]


def build():
    data = sample()
    lo, hi = cc.data_range(data)
    edges, dens = cc.histogram(data, 40, range=(lo, hi), density=True)
    grid = [lo + (hi - lo) * i / 300 for i in range(301)]
    curve = cc.gaussian_kde(data, grid, 0)  # Scott's rule
    ymax = 1.1 * max(max(dens), max(curve))

    s = cc.Scene(W, H)
    ga.background(s, W, H)
    a = ga.Axes(s, 62, 34, 398, 236, (lo, hi), (0.0, ymax))
    a.clip()
    for k, d in enumerate(dens):
        x0, x1 = a.px(edges[k]), a.px(edges[k + 1])
        y0, y1 = a.py(0), a.py(d)
        s.add_path([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], fill_color=BAR,
                   stroke_color=EDGE, stroke_width=0.5, close=True, join="miter")
    s.add_path([a.page(g, c) for g, c in zip(grid, curve)], stroke_color=CURVE, stroke_width=1.5)
    a.unclip()
    a.draw(title="Two-peaked sample: histogram and kernel density",
           xlabel="value", ylabel="probability density", max_yticks=5)
    ga.legend(s, a.x + a.w - 130, a.y + 8,
              [(f"histogram, {len(dens)} bins", "band", BAR), ("Gaussian KDE (Scott)", "line", CURVE)])
    return s


def render():
    yield from ga.outputs("histogram_kde", build())
