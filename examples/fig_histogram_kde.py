"""A density histogram of a two-peaked sample with its Gaussian kernel density curve on top."""
import random

import _corvane_core as cc

W, H = 480, 300
X0, Y0, PW, PH = 50, 25, 400, 240  # plot area
BAR = (31, 119, 180, 150)
EDGE = (31, 119, 180, 255)
CURVE = (214, 39, 40, 255)
INK = (40, 40, 40, 255)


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
    s.add_path([(0, 0), (W, 0), (W, H), (0, H)], fill_color=(255, 255, 255, 255), close=True)
    # Data to page: x from (lo, hi), y from (0, ymax) upwards.
    ax = PW / (hi - lo)
    ay = -PH / ymax

    def page(x, y):
        return (X0 + (x - lo) * ax, Y0 + PH + y * ay)

    s.begin_group(1, 0, 0, 1, 0, 0, clip=(X0, Y0, PW, PH))
    for k, d in enumerate(dens):
        a, b = edges[k], edges[k + 1]
        s.add_path([page(a, 0), page(b, 0), page(b, d), page(a, d)], fill_color=BAR,
                   stroke_color=EDGE, stroke_width=0.5, close=True, join="miter")
    s.add_path([page(g, c) for g, c in zip(grid, curve)], stroke_color=CURVE, stroke_width=1.5)
    s.end_group()
    # Frame and labelled ticks on both axes.
    s.add_path([(X0, Y0), (X0 + PW, Y0), (X0 + PW, Y0 + PH), (X0, Y0 + PH)], stroke_color=INK,
               close=True, join="miter")
    for value, label in cc.nice_ticks(lo, hi):
        if lo <= value <= hi:
            x, y = page(value, 0)
            s.add_path([(x, y), (x, y + 4)], stroke_color=INK)
            s.add_text(x - s.measure_text(label, 9) / 2, y + 14, label, 9, color=INK)
    for value, label in cc.nice_ticks(0, ymax, 5):
        if value <= ymax:
            x, y = page(lo, value)
            s.add_path([(x - 4, y), (x, y)], stroke_color=INK)
            s.add_text(x - 6 - s.measure_text(label, 9), y + 3, label, 9, color=INK)
    return s


def render():
    yield "histogram_kde.svg", build().to_svg()
