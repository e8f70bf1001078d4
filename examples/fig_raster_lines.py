"""A busy line chart rendered to PNG: 40 noisy series with a translucent envelope, dashed
guides and an inset with group opacity, at 200 dpi on white and on a transparent page."""
import math
import random

import _corvane_core as cc

W, H = 640, 400
PLOT = (60, 30, 550, 320)


def series(k, n=1500):
    rnd = random.Random(k)
    y, out = 0.0, []
    for i in range(n):
        y += rnd.gauss(0, 0.02)
        out.append((i / (n - 1), 0.5 + 0.35 * math.sin(i / n * 6 + k * 0.4) + y * 0.3))
    return out


def build():
    s = cc.Scene(W, H)
    x0, y0, pw, ph = PLOT
    s.add_path([(x0, y0), (x0 + pw, y0), (x0 + pw, y0 + ph), (x0, y0 + ph)], close=True,
               fill_color=(248, 248, 250, 255), stroke_color=(30, 30, 30, 255), join="miter")
    for i in range(1, 10):
        gx = x0 + pw * i / 10
        s.add_path([(gx, y0), (gx, y0 + ph)], stroke_color=(0, 0, 0, 50), stroke_width=0.5,
                   dash=[3, 2])
    # Data in unit coordinates, mapped onto the plot area and clipped to it.
    s.begin_group(pw, 0, 0, -ph, x0, y0 + ph, clip=(0, 0, 1, 1))
    for k in range(40):
        pts = series(k)
        hue = k / 40
        color = (int(255 * hue), int(120 + 100 * math.sin(hue * 3)), int(255 * (1 - hue)), 200)
        if k % 10 == 0:
            band = [(x, y + 0.04) for x, y in pts] + [(x, y - 0.04) for x, y in reversed(pts)]
            s.add_path(band, fill_color=color[:3] + (40,), close=True)
        s.add_path(pts, stroke_color=color, stroke_width=0.0025, join="round", cap="round")
    s.end_group()
    # A legend-like inset, half transparent as one layer.
    s.begin_group(1, 0, 0, 1, x0 + pw - 150, y0 + 12, opacity=0.7)
    s.add_path([(0, 0), (138, 0), (138, 60), (0, 60)], close=True, fill_color=(255, 255, 255, 255),
               stroke_color=(60, 60, 60, 255), stroke_width=0.8, join="round")
    for i, cap in enumerate(["butt", "square", "round"]):
        s.add_path([(14, 14 + 16 * i), (60, 14 + 16 * i)], stroke_color=(200, 60, 40, 255),
                   stroke_width=7, cap=cap)
        s.add_path([(78, 20 + 16 * i), (96, 6 + 16 * i), (114, 20 + 16 * i)],
                   stroke_color=(40, 90, 200, 255), stroke_width=4,
                   join=["miter", "bevel", "round"][i])
    s.end_group()
    return s


def render():
    s = build()
    yield "raster_lines.png", s.to_png(dpi=200)
    yield "raster_lines_transparent.png", s.to_png(dpi=100, transparent=True)
