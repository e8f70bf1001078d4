"""Grouped, clipped, dashed and semi-transparent paths: a damped-wave chart drawn with add_path."""
import math

import _corvane_core as cc

W, H = 480, 300
PLOT = (60, 30, 390, 220)  # x, y, w, h of the plot area
COLORS = [(31, 119, 180), (255, 127, 14), (44, 160, 44), (214, 39, 40)]


def build():
    s = cc.Scene(W, H)
    s.add_path([(0, 0), (W, 0), (W, H), (0, H)], fill_color=(255, 255, 255, 255), close=True)
    x0, y0, pw, ph = PLOT
    # Axes frame and a light grid.
    s.add_path([(x0, y0), (x0 + pw, y0), (x0 + pw, y0 + ph), (x0, y0 + ph)],
               stroke_color=(40, 40, 40, 255), stroke_width=1.0, close=True, join="miter")
    for i in range(1, 5):
        gx = x0 + pw * i / 5
        s.add_path([(gx, y0), (gx, y0 + ph)], stroke_color=(0, 0, 0, 40), stroke_width=0.5,
                   dash=[2, 2])
        gy = y0 + ph * i / 5
        s.add_path([(x0, gy), (x0 + pw, gy)], stroke_color=(0, 0, 0, 40), stroke_width=0.5,
                   dash=[2, 2])
    # Data in a group: the data-to-page transform and a clip to the plot area.
    s.begin_group(pw / 10.0, 0, 0, -ph / 2.4, x0, y0 + ph / 2, clip=(0, -1.2, 10, 2.4))
    for k, (r, g, b) in enumerate(COLORS):
        pts = [(t / 40, math.exp(-0.15 * (k + 1) * t / 40) * math.sin(t / 40 * (1.5 + k) + k))
               for t in range(0, 401)]
        band = pts + [(x, y * 0.6) for x, y in reversed(pts)]
        s.add_path(band, fill_color=(r, g, b, 50), close=True)
        s.add_path(pts, stroke_color=(r, g, b, 255), stroke_width=0.02 + 0.01 * k,
                   dash=None if k % 2 == 0 else [0.15, 0.08], cap="round", join="round")
    s.end_group()
    # An inset clipped to a circle, half transparent, with an even-odd ring.
    s.begin_group(1, 0, 0, 1, 395, 215, clip_circle=(0, 0, 45), opacity=0.6)
    ring = [(45 * math.cos(a / 20 * math.pi), 45 * math.sin(a / 20 * math.pi)) for a in range(40)]
    inner = [(20 * math.cos(a / 20 * math.pi), 20 * math.sin(a / 20 * math.pi)) for a in range(40)]
    s.add_path(ring + inner, fill_color=(148, 103, 189, 255), close=True, fill_rule="evenodd")
    s.end_group()
    return s


def render():
    s = build()
    yield "paths_groups.svg", s.to_svg()
    yield "paths_groups.png", s.to_png(dpi=200)
