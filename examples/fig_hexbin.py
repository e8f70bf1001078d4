"""Hexagonal binning of two overlapping point clouds, hexagons shaded by their counts on a log
colour scale."""
import math
import random

import _corvane_core as cc

import gallery_axes as ga

W, H = 520, 380
TABLE = cc.colormap_table("viridis")
LUT = cc.colormap_rgba_lut(TABLE, 1.0)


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
    top = max(c for _, _, c in cells)

    s = cc.Scene(W, H)
    ga.background(s, W, H)
    a = ga.Axes(s, 56, 34, 372, 300, (xlo, xhi), (ylo, yhi))
    # Each centre owns the points nearer to it than to any other, with vertical distances
    # weighted by 3: a hexagon with corners at 30 + 60k degrees in those units.
    corners = [(sx * math.cos(math.radians(30 + 60 * k)) / math.sqrt(3),
                sy * math.sin(math.radians(30 + 60 * k)) / 3) for k in range(6)]
    occupied = [(x, y, c) for x, y, c in cells if c > 0]
    colors = cc.map_colors([c for _, _, c in occupied], LUT, 1.0, float(top), "log")
    a.clip()
    for (x, y, _), color in zip(occupied, colors):
        hexagon = [a.page(x + dx, y + dy) for dx, dy in corners]
        color = tuple(color)
        # a hairline of the fill colour closes the anti-aliasing seams between neighbours
        s.add_path(hexagon, fill_color=color, stroke_color=color, stroke_width=0.3, close=True)
    a.unclip()
    a.draw(title=f"Hexagonal binning of {len(xs):,} points", xlabel="x", ylabel="y")
    ga.colorbar(s, a.x + a.w + 14, a.y, 14, a.h, LUT, 1.0, float(top), label="points per cell",
                norm="log")
    return s


def render():
    yield from ga.outputs("hexbin", build())
