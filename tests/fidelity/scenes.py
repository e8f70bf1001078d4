"""Representative scenes for the fidelity tests: every cap, join and dash; clipped and nested
groups with opacity; text with fallback faces and combining marks; every marker; flipped images."""
import math

import numpy as np

import _corvane_core as core

INK = (20, 30, 60, 255)
COLORS = [(31, 119, 180, 255), (255, 127, 14, 255), (44, 160, 44, 255), (214, 39, 40, 255),
          (148, 103, 189, 255), (140, 86, 75, 255), (227, 119, 194, 255)]


def strokes():
    s = core.Scene(360, 240)
    caps, joins = ["butt", "square", "round"], ["miter", "bevel", "round"]
    for i, cap in enumerate(caps):
        for j, join in enumerate(joins):
            x, y = 15 + 115 * j, 20 + 45 * i
            zigzag = [(x, y + 20), (x + 20, y), (x + 35, y + 25), (x + 50, y + 2), (x + 90, y + 18)]
            s.add_path(zigzag, stroke_color=COLORS[(3 * i + j) % 7], stroke_width=5, cap=cap,
                       join=join)
    for k, (dash, cap) in enumerate([([6, 3], "butt"), ([0, 6], "round"), ([0, 8], "square"),
                                     ([9, 3, 0, 3], "round"), ([4, 2, 1, 2], "butt")]):
        y = 160 + 15 * k
        s.add_path([(15, y), (200, y - 8)], stroke_color=INK, stroke_width=3, dash=dash, cap=cap)
    for k, cap in enumerate(["round", "square"]):  # zero-length subpaths
        s.add_path([(230 + 20 * k, 170), (230 + 20 * k, 170)], stroke_color=INK, stroke_width=6,
                   cap=cap)
    star = [(300 + 40 * math.cos(a * 4 * math.pi / 5 - math.pi / 2),
             190 + 40 * math.sin(a * 4 * math.pi / 5 - math.pi / 2)) for a in range(5)]
    s.add_path(star, fill_color=(44, 160, 44, 160), stroke_color=INK, stroke_width=1.5,
               close=True, join="miter", fill_rule="evenodd")
    return s


def groups():
    s = core.Scene(320, 220)
    s.begin_group(1, 0, 0, 1, 20, 20, clip=(0, 0, 180, 120), opacity=0.7)
    for k in range(4):
        x, y = 10 + 35 * k, 10 + 20 * k
        s.add_path([(x, y), (x + 80, y), (x + 80, y + 70), (x, y + 70)], fill_color=COLORS[k],
                   close=True)
    c, r = math.cos(0.4), math.sin(0.4)
    s.begin_group(c, r, -r, c, 90, 20, clip_circle=(30, 30, 45), opacity=0.5)
    s.add_path([(0, 0), (80, 0), (80, 80), (0, 80)], fill_color=(0, 0, 0, 255), close=True,
               stroke_color=(255, 0, 0, 255), stroke_width=4)
    s.end_group()
    s.end_group()
    s.begin_group(0.8, 0, 0.3, 1.2, 210, 60, clip=(0, 0, 80, 100))
    x = np.linspace(0, 80, 400)
    s.add_line_xform(x, 50 + 30 * np.sin(x / 6), 1, 0, 1, 0, COLORS[4], stroke_width=2)
    s.add_band_xform(x, 60 + 10 * np.cos(x / 9), 90 + 5 * np.sin(x / 4), 1, 0, 1, 0,
                     (31, 119, 180, 90))
    s.end_group()
    return s


def text():
    s = core.Scene(320, 200)
    s.add_text(10, 25, "Temperature 25 \u00b0C \u00b1 0.1 (K)", 14)
    s.add_text(10, 50, "cafe\u0301 n\u0303 a\u0308\u0301 office fjord", 14)
    s.add_text(10, 75, "Snow \u2603 and \u21c4 arrows", 14)
    s.add_text(10, 100, "Bold heading", 16, font="bold", color=(200, 30, 30, 255))
    s.add_text(10, 125, "x\u00b2 + y\u00b2 = r\u00b2", 14, font="math")
    s.add_text(10, 150, "half transparent", 12, color=(0, 0, 0, 128))
    s.begin_group(0, -1, 1, 0, 300, 190)
    s.add_text(0, 0, "rotated label", 12)
    s.end_group()
    return s


def markers():
    s = core.Scene(320, 160)
    styles = ["o", "^", "v", "s", "D", "+", "x"]
    for k, m in enumerate(styles):
        xs = np.array([20.0 + 42 * k] * 3)
        ys = np.array([30.0, 75.0, 120.0])
        s.add_markers_xform(xs[:1], ys[:1], 1, 0, 1, 0, m, 14, COLORS[k])
        s.add_markers_xform(xs[1:2], ys[1:2], 1, 0, 1, 0, m, 14, COLORS[k], edge_color=INK,
                            edge_width=2)
        s.add_markers_xform_colored(xs[2:] + np.array([-8.0]), ys[2:], 1, 0, 1, 0, m, 9,
                                    [(0, 0, 0, 255)], edge_color=INK, edge_width=1)
        s.add_markers_xform_colored(xs[2:] + np.array([8.0]), ys[2:], 1, 0, 1, 0, m, 9,
                                    [(220, 30, 30, 140)])
    return s


def images():
    s = core.Scene(320, 180)
    w, h = 8, 6
    yy, xx = np.mgrid[0:h, 0:w]
    rgba = np.zeros((h, w, 4), np.uint8)
    rgba[..., 0] = xx * 255 // (w - 1)
    rgba[..., 1] = yy * 255 // (h - 1)
    rgba[..., 2] = 120
    rgba[..., 3] = 255
    rgba[0, 0] = (0, 0, 0, 255)
    for k, (fx, fy) in enumerate([(False, False), (True, False), (False, True), (True, True)]):
        s.add_image(rgba.tobytes(), w, h, 10 + 75 * k, 10, 64, 48, flip_x=fx, flip_y=fy)
    field = np.sin(xx / 2.0) * np.cos(yy / 1.5)
    lut = core.colormap_rgba_lut(core.colormap_table("viridis"), 1.0)
    for k, (upper, fx) in enumerate([(True, False), (False, True)]):
        s.add_colormapped_image(field.ravel(), w, h, -1, 1, lut, upper, 10 + 150 * k, 80, 128, 90,
                                flip_x=fx)
    return s


# name: (builder, holds text)
SCENES = {
    "strokes": (strokes, False),
    "groups": (groups, False),
    "text": (text, True),
    "markers": (markers, False),
    "images": (images, False),
}
