"""Large data through the array fast paths: a log-x line with gaps, a filled band, a scatter with
per-marker colours and a heatmap, one panel each."""
import math

import numpy as np

import _corvane_core as cc

W, H = 640, 480
PANEL_W, PANEL_H = 260, 170
ORIGINS = [(50, 30), (360, 30), (50, 260), (360, 260)]
BLUE, ORANGE, GREEN = (31, 119, 180, 255), (255, 127, 14, 255), (44, 160, 44, 255)

# A perceptually ordered dark-blue to yellow ramp, as (position, r, g, b) stops.
STOPS = [(0.0, 68, 1, 84), (0.25, 59, 82, 139), (0.5, 33, 145, 140), (0.75, 94, 201, 98),
         (1.0, 253, 231, 37)]


def lut():
    out = bytearray()
    for i in range(256):
        t = i / 255
        for (t0, *c0), (t1, *c1) in zip(STOPS, STOPS[1:]):
            if t <= t1:
                f = (t - t0) / (t1 - t0)
                out += bytes(round(a + (b - a) * f) for a, b in zip(c0, c1)) + b"\xff"
                break
    return bytes(out)


def frame(s, x0, y0):
    s.add_path([(x0, y0), (x0 + PANEL_W, y0), (x0 + PANEL_W, y0 + PANEL_H), (x0, y0 + PANEL_H)],
               stroke_color=(40, 40, 40, 255), stroke_width=1.0, close=True, join="miter")


def coefficients(x0, y0, xlo, xhi, ylo, yhi):
    """ax, bx, ay, by mapping data (already scaled) onto the panel, y up."""
    ax = PANEL_W / (xhi - xlo)
    ay = -PANEL_H / (yhi - ylo)
    return ax, x0 - ax * xlo, ay, y0 + PANEL_H - ay * ylo


def build():
    rng = np.random.default_rng(1)
    s = cc.Scene(W, H)
    s.add_path([(0, 0), (W, 0), (W, H), (0, H)], fill_color=(255, 255, 255, 255), close=True)

    # Log-x line: a decaying response over five decades, with dropouts and non-positive x.
    x0, y0 = ORIGINS[0]
    xs = np.logspace(-1, 4, 200_000)
    ys = np.exp(-xs / 2000) * (1 + 0.3 * np.sin(np.log(xs) * 6)) + rng.normal(0, 0.01, xs.size)
    ys[60_000:62_000] = np.nan
    xs[130_000:131_000] = 0.0
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(x0, y0, PANEL_W, PANEL_H))
    s.add_line_xform(xs, ys, *coefficients(x0, y0, -1, 4, -0.1, 1.5), BLUE, stroke_width=1.2,
                     x_scale="log")
    s.end_group()
    frame(s, x0, y0)

    # Filled band between two envelopes, with the centre line on top.
    x0, y0 = ORIGINS[1]
    t = np.linspace(0, 10, 2000)
    mid = np.sin(t) * np.exp(-t / 8)
    spread = 0.15 + 0.1 * np.cos(t * 3) ** 2
    k = coefficients(x0, y0, 0, 10, -1.3, 1.3)
    s.add_band_xform(t, mid - spread, mid + spread, *k, (255, 127, 14, 90))
    s.add_line_xform(t, mid, *k, ORANGE, stroke_width=1.5)
    frame(s, x0, y0)

    # Scatter: 3000 points coloured by their distance from the centre.
    x0, y0 = ORIGINS[2]
    px = rng.normal(0, 1, 3000)
    py = rng.normal(0, 1, 3000) * 0.6 + px * 0.4
    r = np.clip(np.hypot(px, py) / 3, 0, 1)
    table = lut()
    colors = [tuple(table[4 * int(v * 255): 4 * int(v * 255) + 3]) + (200,) for v in r]
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(x0, y0, PANEL_W, PANEL_H))
    s.add_markers_xform_colored(px, py, *coefficients(x0, y0, -3.5, 3.5, -3, 3), "o", 4.0,
                                colors, edge_color=(255, 255, 255, 160), edge_width=0.3)
    s.add_markers_xform([0], [0], *coefficients(x0, y0, -3.5, 3.5, -3, 3), "x", 10, GREEN,
                        edge_width=2.0)
    s.end_group()
    frame(s, x0, y0)

    # Heatmap of a 400 x 260 field on a log norm, with a masked region.
    x0, y0 = ORIGINS[3]
    gx, gy = np.meshgrid(np.linspace(-3, 3, 400), np.linspace(-2, 2, 260))
    field = np.exp(-(gx**2 + gy**2)) * 100 + np.exp(-((gx - 1.5) ** 2 + (gy + 1) ** 2) * 4) * 50 + 0.5
    field[100:140, 40:120] = np.nan
    s.add_colormapped_image(field.ravel(), 400, 260, 0.5, 120, table, False, x0, y0, PANEL_W,
                            PANEL_H, norm="log")
    frame(s, x0, y0)
    return s


def render():
    s = build()
    yield "fastpaths.svg", s.to_svg(dpi=100)
