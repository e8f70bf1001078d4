"""A busy line chart: 40 noisy series with translucent envelopes, dashed guides and an inset of
line caps and joins with group opacity, on white and on a transparent page."""
import math
import random

import numpy as np

import _corvane_core as cc

import gallery_axes as ga

W, H = 640, 420
PLOT = (64, 40, 550, 320)
YLIM = (-0.2, 1.2)


def series(k, n=1500):
    rnd = random.Random(k)
    y, out = 0.0, []
    for i in range(n):
        y += rnd.gauss(0, 0.02)
        out.append((i / (n - 1), 0.5 + 0.35 * math.sin(i / n * 6 + k * 0.4) + y * 0.3))
    return out


def build():
    s = cc.Scene(W, H)
    a = ga.Axes(s, *PLOT, (0.0, 1.0), YLIM)
    ga.rect(s, a.x, a.y, a.w, a.h, fill=(248, 248, 250, 255))
    for v, _ in a.ticks("x")[1:-1]:
        s.add_path([(a.px(v), a.y), (a.px(v), a.y + a.h)], stroke_color=(0, 0, 0, 50),
                   stroke_width=0.5, dash=[3, 2])
    # Data mapped onto the page by the fast paths' affine map, clipped to the plot area: stroke
    # widths and coordinates stay in points, where the SVG's three decimals are fine enough.
    k = a.coefficients()
    a.clip()
    for i in range(40):
        xs, ys = np.array(series(i)).T
        hue = i / 40
        color = (int(255 * hue), int(120 + 100 * math.sin(hue * 3)), int(255 * (1 - hue)), 200)
        if i % 10 == 0:
            s.add_band_xform(xs, ys - 0.04, ys + 0.04, *k, color[:3] + (40,))
        s.add_line_xform(xs, ys, *k, color, stroke_width=0.8, join="round", cap="round")
    a.unclip()
    a.draw(title="Forty random walks on a seasonal trend", xlabel="fraction of the run",
           ylabel="level")
    # A legend-like inset of caps and joins, half transparent as one layer.
    s.begin_group(1, 0, 0, 1, a.x + a.w - 196, a.y + 10, opacity=0.75)
    ga.rect(s, 0, 0, 186, 66, fill=(255, 255, 255, 255), stroke=(60, 60, 60, 255))
    for i, cap in enumerate(["butt", "square", "round"]):
        y = 14 + 18 * i
        s.add_path([(12, y), (50, y)], stroke_color=(200, 60, 40, 255), stroke_width=7, cap=cap)
        ga.text(s, 58, y, cap, 7.5, valign="center")
        join = ["miter", "bevel", "round"][i]
        s.add_path([(100, y + 6), (114, y - 6), (128, y + 6)], stroke_color=(40, 90, 200, 255),
                   stroke_width=4, join=join)
        ga.text(s, 138, y, join, 7.5, valign="center")
    s.end_group()
    return s


def render():
    s = build()
    yield "raster_lines.png", s.to_png(dpi=200)
    yield "raster_lines.svg", s.to_svg()
    yield "raster_lines.pdf", s.to_pdf()
    yield "raster_lines_transparent.png", s.to_png(dpi=100, transparent=True)
