"""Large data through the array fast paths: a log-x line with gaps, a filled band, a scatter with
per-marker colours and a log-norm heatmap, one panel each."""
import numpy as np

import _corvane_core as cc

import gallery_axes as ga

W, H = 680, 490
PANEL_W, PANEL_H = 240, 160
ORIGINS = [(70, 50), (380, 50), (70, 284), (380, 284)]
BLUE, ORANGE, GREEN = (31, 119, 180, 255), (255, 127, 14, 255), (44, 160, 44, 255)
LUT = cc.colormap_rgba_lut(cc.colormap_table("viridis"), 1.0)


def build():
    rng = np.random.default_rng(1)
    s = cc.Scene(W, H)
    ga.background(s, W, H)
    ga.text(s, W / 2, 8, "Array fast paths on large data", 14, align="center", valign="top",
            font="bold")

    # Log-x line: a decaying response over five decades, with dropouts and non-positive x.
    a = ga.Axes(s, *ORIGINS[0], PANEL_W, PANEL_H, (0.1, 1e4), (-0.1, 1.5), xscale="log")
    xs = np.logspace(-1, 4, 200_000)
    ys = np.exp(-xs / 2000) * (1 + 0.3 * np.sin(np.log(xs) * 6)) + rng.normal(0, 0.01, xs.size)
    ys[60_000:62_000] = np.nan
    xs[130_000:131_000] = 0.0
    a.clip()
    s.add_line_xform(xs, ys, *a.coefficients(), BLUE, stroke_width=1.0, x_scale="log")
    a.unclip()
    a.draw(title="200,000 points, log x, with gaps", xlabel="frequency (Hz)",
           ylabel="gain", max_yticks=5)

    # Filled band between two envelopes, with the centre line on top.
    a = ga.Axes(s, *ORIGINS[1], PANEL_W, PANEL_H, (0.0, 10.0), (-1.3, 1.3))
    t = np.linspace(0, 10, 2000)
    mid = np.sin(t) * np.exp(-t / 8)
    spread = 0.15 + 0.1 * np.cos(t * 3) ** 2
    k = a.coefficients()
    a.grid(a.ticks("x"), a.ticks("y"))
    s.add_band_xform(t, mid - spread, mid + spread, *k, (255, 127, 14, 90))
    s.add_line_xform(t, mid, *k, ORANGE, stroke_width=1.5)
    a.draw(title="Band between two envelopes", xlabel="time (s)", ylabel="signal")
    ga.legend(s, a.x + a.w - 84, a.y + 6, [("mean", "line", ORANGE),
                                           ("spread", "band", (255, 127, 14, 90))])

    # Scatter: 3000 points coloured by their distance from the centre.
    a = ga.Axes(s, *ORIGINS[2], PANEL_W, PANEL_H, (-3.5, 3.5), (-3.0, 3.0))
    px = rng.normal(0, 1, 3000)
    py = rng.normal(0, 1, 3000) * 0.6 + px * 0.4
    r = np.clip(np.hypot(px, py) / 3, 0, 1)
    colors = [c[:3] + (200,) for c in cc.map_colors(r, LUT, 0.0, 1.0, "linear")]
    a.clip()
    s.add_markers_xform_colored(px, py, *a.coefficients(), "o", 4.0, colors,
                                edge_color=(255, 255, 255, 160), edge_width=0.3)
    s.add_markers_xform([0], [0], *a.coefficients(), "x", 10, GREEN, edge_width=2.0)
    a.unclip()
    a.draw(title="3,000 markers, one colour each", xlabel="x", ylabel="y")

    # Heatmap of a 400 x 260 field on a log norm, with a masked region.
    a = ga.Axes(s, *ORIGINS[3], PANEL_W, PANEL_H, (-3.0, 3.0), (-2.0, 2.0))
    gx, gy = np.meshgrid(np.linspace(-3, 3, 400), np.linspace(-2, 2, 260))
    field = np.exp(-(gx**2 + gy**2)) * 100 + np.exp(-((gx - 1.5) ** 2 + (gy + 1) ** 2) * 4) * 50 + 0.5
    field[100:140, 40:120] = np.nan
    s.add_colormapped_image(field.ravel(), 400, 260, 0.5, 120, LUT, False, a.x, a.y, a.w, a.h,
                            norm="log")
    a.draw(title="400 \u00d7 260 heatmap, log norm, masked", xlabel="x", ylabel="y")
    ga.colorbar(s, a.x + a.w + 10, a.y, 10, a.h, LUT, 0.5, 120.0, norm="log")
    return s


def render():
    yield from ga.outputs("fastpaths", build())
