"""Filled contour bands of a smooth field drawn as one image, with its iso-lines on top and a
colour bar of the bands."""
import math

import _corvane_core as cc

import gallery_axes as ga

W, H = 520, 380
GW, GH = 64, 48  # grid samples
XLIM, YLIM = (-2.0, 2.0), (-1.5, 1.5)
UPSAMPLE = 4
NBANDS = 8


def field():
    values = []
    for gy in range(GH):
        for gx in range(GW):
            x = XLIM[0] + (XLIM[1] - XLIM[0]) * gx / (GW - 1)
            y = YLIM[0] + (YLIM[1] - YLIM[0]) * gy / (GH - 1)
            values.append(math.exp(-((x - 0.7) ** 2 + (y - 0.3) ** 2) * 1.5)
                          - 0.8 * math.exp(-((x + 0.8) ** 2 + (y + 0.4) ** 2) * 2.0)
                          + 0.15 * math.sin(3 * x) * math.cos(2 * y))
    return values


def build():
    values = field()
    lo, hi = cc.data_range(values)
    edges = [lo + (hi - lo) * k / NBANDS for k in range(NBANDS + 1)]
    # Each band takes the colormap entry at its middle.
    table = cc.colormap_table("RdYlBu_r")
    band_colors = [tuple(table[(2 * k + 1) * 256 // (2 * NBANDS)]) for k in range(NBANDS)]
    lut = bytes(c for color in band_colors for c in color + (255,))
    rgba, iw, ih = cc.contourf_image(values, GW, GH, edges, lut, UPSAMPLE)

    s = cc.Scene(W, H)
    ga.background(s, W, H)
    a = ga.Axes(s, 56, 34, 372, 290, XLIM, YLIM)
    # Grid (gx, gy) to data coordinates.
    sx = (XLIM[1] - XLIM[0]) / (GW - 1)
    sy = (YLIM[1] - YLIM[0]) / (GH - 1)
    # Image pixels are centred on the upsampled grid samples, row 0 at the top.
    half = 0.5 / UPSAMPLE
    x0, y0 = a.page(XLIM[0] - half * sx, YLIM[1] + half * sy)
    x1, y1 = a.page(XLIM[0] + (iw / UPSAMPLE - half) * sx, YLIM[1] - (ih / UPSAMPLE) * sy + half * sy)
    a.clip()
    s.add_image(rgba, iw, ih, x0, y0, x1 - x0, y1 - y0)
    for _, closed, pts in cc.contour_lines(values, GW, GH, edges[1:-1]):
        s.add_path([a.page(XLIM[0] + x * sx, YLIM[0] + y * sy) for x, y in pts],
                   stroke_color=(20, 20, 20, 200), stroke_width=0.7, close=closed)
    a.unclip()
    a.draw(title="Filled contours of a two-bump field", xlabel="x", ylabel="y")
    # A colour bar with one cell per band, ticked at the band edges.
    bx, by, bw, bh = a.x + a.w + 14, a.y, 14, a.h
    column = b"".join(bytes(band_colors[NBANDS - 1 - k]) + b"\xff" for k in range(NBANDS))
    s.add_image(column, 1, NBANDS, bx, by, bw, bh)
    ga.frame(s, bx, by, bw, bh, width=0.6)
    for k, e in enumerate(edges):
        ty = by + bh - bh * k / NBANDS
        s.add_path([(bx + bw, ty), (bx + bw + 3, ty)], stroke_color=ga.INK, stroke_width=0.8)
        ga.text(s, bx + bw + 5, ty, ga.minus(f"{e:.2f}"), ga.TICK, valign="center")
    ga.text(s, bx + bw / 2, by - 6, "level", ga.TICK, align="center", valign="bottom")
    return s


def render():
    yield from ga.outputs("contours", build())
