"""Hexagonal binning of two overlapping point clouds, hexagons shaded by their counts."""
import math
import random

import _corvane_core as cc

W, H = 480, 360
X0, Y0, PW, PH = 40, 20, 400, 320
TABLE = cc.colormap_table("viridis")


def shade(t):
    """The colormap entry for t in [0, 1]."""
    return tuple(TABLE[min(max(int(t * 255 + 0.5), 0), 255)]) + (255,)


def points(n=20000, seed=5):
    rng = random.Random(seed)
    xs, ys = [], []
    for _ in range(n):
        if rng.random() < 0.6:
            x, y = rng.gauss(-1, 0.8), rng.gauss(0, 0.6)
        else:
            x = rng.gauss(1.2, 0.5)
            y = 0.8 * x + rng.gauss(0, 0.4)
        xs.append(x)
        ys.append(y)
    return xs, ys


def build(gridsize=28):
    xs, ys = points()
    (xlo, xhi), (ylo, yhi) = cc.paired_range(xs, ys)
    cells = cc.hexbin(xs, ys, gridsize, xlo, xhi, ylo, yhi)
    # Cell sizes follow from the first lattice: its first two centres are one cell apart.
    sx = cells[1][0] - cells[0][0]
    sy = cells[gridsize + 1][1] - cells[0][1]
    top = math.log1p(max(c for _, _, c in cells))

    s = cc.Scene(W, H)
    s.add_path([(0, 0), (W, 0), (W, H), (0, H)], fill_color=(255, 255, 255, 255), close=True)
    ax, ay = PW / (xhi - xlo), -PH / (yhi - ylo)

    def page(x, y):
        return (X0 + (x - xlo) * ax, Y0 + PH + (y - ylo) * ay)

    # Each centre owns the points nearer to it than to any other, with vertical distances
    # weighted by 3: a hexagon with corners at 30 + 60k degrees in those units.
    corners = [(sx * math.cos(math.radians(30 + 60 * k)) / math.sqrt(3),
                sy * math.sin(math.radians(30 + 60 * k)) / 3) for k in range(6)]
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(X0, Y0, PW, PH))
    for x, y, count in cells:
        if count == 0:
            continue
        hexagon = [page(x + dx, y + dy) for dx, dy in corners]
        color = shade(math.log1p(count) / top)
        # a hairline of the fill colour closes the anti-aliasing seams between neighbours
        s.add_path(hexagon, fill_color=color, stroke_color=color, stroke_width=0.3, close=True)
    s.end_group()
    s.add_path([(X0, Y0), (X0 + PW, Y0), (X0 + PW, Y0 + PH), (X0, Y0 + PH)],
               stroke_color=(40, 40, 40, 255), close=True, join="miter")
    return s


def render():
    yield "hexbin.svg", build().to_svg()
