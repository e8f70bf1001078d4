"""Filled contour bands of a smooth field with its iso-lines drawn on top."""
import math

import _corvane_core as cc

W, H = 480, 360
X0, Y0, PW, PH = 40, 20, 400, 300
GW, GH = 64, 48  # grid samples
UPSAMPLE = 4
NBANDS = 8


def field():
    values = []
    for gy in range(GH):
        for gx in range(GW):
            x, y = gx / (GW - 1) * 4 - 2, gy / (GH - 1) * 3 - 1.5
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
    lut = bytes(c for k in range(NBANDS) for c in tuple(table[(2 * k + 1) * 256 // (2 * NBANDS)]) + (255,))
    rgba, iw, ih = cc.contourf_image(values, GW, GH, edges, lut, UPSAMPLE)

    s = cc.Scene(W, H)
    s.add_path([(0, 0), (W, 0), (W, H), (0, H)], fill_color=(255, 255, 255, 255), close=True)
    # Grid coordinates to the page; grid row 0 at the bottom, like the image.
    ax, ay = PW / (GW - 1), -PH / (GH - 1)

    def page(gx, gy):
        return (X0 + gx * ax, Y0 + PH + gy * ay)

    s.begin_group(1, 0, 0, 1, 0, 0, clip=(X0, Y0, PW, PH))
    # The band image drawn as runs of equal pixels, one rectangle per run.
    half = 0.5 / UPSAMPLE
    for i in range(ih):
        gy = (ih - 1 - i) / UPSAMPLE
        row = rgba[i * iw * 4:(i + 1) * iw * 4]
        j = 0
        while j < iw:
            px = row[4 * j:4 * j + 4]
            k = j
            while k + 1 < iw and row[4 * (k + 1):4 * (k + 2)] == px:
                k += 1
            if px[3]:
                x0, x1 = j / UPSAMPLE - half, k / UPSAMPLE + half
                s.add_path([page(x0, gy - half), page(x1, gy - half), page(x1, gy + half),
                            page(x0, gy + half)], fill_color=tuple(px), close=True)
            j = k + 1
    for _, closed, pts in cc.contour_lines(values, GW, GH, edges[1:-1]):
        s.add_path([page(x, y) for x, y in pts], stroke_color=(20, 20, 20, 220), stroke_width=0.8,
                   close=closed)
    s.end_group()
    s.add_path([(X0, Y0), (X0 + PW, Y0), (X0 + PW, Y0 + PH), (X0, Y0 + PH)],
               stroke_color=(40, 40, 40, 255), close=True, join="miter")
    return s


def render():
    yield "contours.svg", build().to_svg()
