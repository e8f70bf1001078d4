"""A scatter of 100,000 markers coloured one by one next to a heatmap with its colour bar, with
labelled axes, rendered to PNG at 200 dpi."""
import math

import numpy as np

import _corvane_core as cc

W, H = 760, 340
SCATTER = (60, 40, 290, 240)  # x, y, w, h
HEAT = (420, 40, 240, 240)
BAR = (680, 40, 14, 240)
BLACK = (0, 0, 0, 255)
SIZE = 8.0


def frame(s, x, y, w, h):
    s.add_path([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], close=True,
               stroke_color=(30, 30, 30, 255), stroke_width=0.8, join="miter")


def x_axis(s, x, y, w, h, lo, hi, label):
    ascent, _, _ = s.font_vmetrics(SIZE)
    for value, text in cc.nice_ticks(lo, hi, 6):
        tx = x + (value - lo) / (hi - lo) * w
        s.add_path([(tx, y + h), (tx, y + h + 4)], stroke_color=BLACK, stroke_width=0.8)
        s.add_text(tx - s.measure_text(text, SIZE) / 2, y + h + 6 + ascent, text, SIZE)
    s.add_text(x + (w - s.measure_text(label, 10)) / 2, y + h + 32, label, 10)


def y_axis(s, x, y, w, h, lo, hi, label, right=False):
    ascent, descent, _ = s.font_vmetrics(SIZE)
    widest = 0.0
    for value, text in cc.nice_ticks(lo, hi, 6):
        ty = y + h - (value - lo) / (hi - lo) * h
        tw = s.measure_text(text, SIZE)
        widest = max(widest, tw)
        if right:
            s.add_path([(x + w, ty), (x + w + 4, ty)], stroke_color=BLACK, stroke_width=0.8)
            s.add_text(x + w + 6, ty + (ascent - descent) / 2, text, SIZE)
        else:
            s.add_path([(x - 4, ty), (x, ty)], stroke_color=BLACK, stroke_width=0.8)
            s.add_text(x - 6 - tw, ty + (ascent - descent) / 2, text, SIZE)
    # The axis label reads upwards: a quarter turn about its anchor.
    lx = x + w + 14 + widest if right else x - 14 - widest
    s.begin_group(0, -1, 1, 0, lx, y + h / 2 + s.measure_text(label, 10) / 2)
    s.add_text(0, 0, label, 10)
    s.end_group()


def build():
    rng = np.random.default_rng(7)
    s = cc.Scene(W, H)
    s.add_path([(0, 0), (W, 0), (W, H), (0, H)], close=True, fill_color=(255, 255, 255, 255))
    table = cc.colormap_table("viridis")

    # Scatter: two correlated clouds, each marker coloured by its local radius.
    n = 100_000
    xs = np.concatenate([rng.normal(-1, 0.8, n // 2), rng.normal(1.2, 0.6, n // 2)])
    ys = np.concatenate([rng.normal(0, 1.0, n // 2), rng.normal(0.8, 0.5, n // 2)]) + 0.4 * xs
    r = np.clip(np.hypot(xs, ys) / 3.5, 0, 1)
    idx = (r * 255).astype(int)
    colors = [table[i] + (200,) for i in idx.tolist()]
    x, y, w, h = SCATTER
    lo_x, hi_x, lo_y, hi_y = -4.0, 4.0, -4.0, 4.0
    ax, ay = w / (hi_x - lo_x), -h / (hi_y - lo_y)
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(x, y, w, h))
    s.add_markers_xform_colored(xs, ys, ax, x - lo_x * ax, ay, y + h - lo_y * ay, "o", 2.2,
                                colors)
    s.end_group()
    frame(s, *SCATTER)
    x_axis(s, *SCATTER, lo_x, hi_x, "displacement x (mm)")
    y_axis(s, *SCATTER, lo_y, hi_y, "displacement y (mm)")
    s.add_text(x, y - 10, "100,000 markers, one colour each", 11)

    # Heatmap: an interference pattern on a 300 x 300 grid, data row 0 at the bottom.
    g = np.linspace(-3, 3, 300)
    gx, gy = np.meshgrid(g, g)
    field = np.sin(3 * gx) * np.cos(2 * gy) * np.exp(-(gx**2 + gy**2) / 8)
    lut = cc.colormap_rgba_lut(table, 1.0)
    x, y, w, h = HEAT
    s.add_colormapped_image(field.ravel(), 300, 300, -1.0, 1.0, lut, False, x, y, w, h)
    frame(s, *HEAT)
    x_axis(s, *HEAT, -3.0, 3.0, "position x (m)")
    y_axis(s, *HEAT, -3.0, 3.0, "position y (m)")
    s.add_text(x, y - 10, "interference amplitude", 11)

    # Colour bar: the table as a 1 x 256 image, top value at the top.
    x, y, w, h = BAR
    column = b"".join(bytes(table[255 - i]) + b"\xff" for i in range(256))
    s.add_image(column, 1, 256, x, y, w, h)
    frame(s, *BAR)
    y_axis(s, *BAR, -1.0, 1.0, "amplitude", right=True)
    return s


def render():
    yield "raster_scatter_heatmap.png", build().to_png(dpi=200)


if __name__ == "__main__":
    import sys
    with open(sys.argv[1] if len(sys.argv) > 1 else "raster_scatter_heatmap.png", "wb") as f:
        f.write(build().to_png(dpi=200))
