"""Grouped, clipped, dashed and semi-transparent paths: a damped-wave chart whose data sit in a
transformed, clipped group, with an even-odd ring inset clipped to a circle."""
import math

import _corvane_core as cc

import gallery_axes as ga

W, H = 500, 320
COLORS = [(31, 119, 180), (255, 127, 14), (44, 160, 44), (214, 39, 40)]
XLIM, YLIM = (0.0, 10.0), (-1.2, 1.2)


def build():
    s = cc.Scene(W, H)
    ga.background(s, W, H)
    a = ga.Axes(s, 60, 34, 410, 236, XLIM, YLIM)
    xt, yt = a.ticks("x"), a.ticks("y")
    for ticks, vertical in ((xt, True), (yt, False)):
        for v, _ in ticks:
            p = [(a.px(v), a.y), (a.px(v), a.y + a.h)] if vertical else \
                [(a.x, a.py(v)), (a.x + a.w, a.py(v))]
            s.add_path(p, stroke_color=(0, 0, 0, 40), stroke_width=0.5, dash=[2, 2])
    # Data in a group: the data-to-page transform and a clip to the plot area. The data are in
    # hundredths of the axis units, so that stroke widths and coordinates keep their precision
    # in the SVG's three decimals.
    u = 100.0
    sx, sy = a.w / (XLIM[1] - XLIM[0]) / u, -a.h / (YLIM[1] - YLIM[0]) / u
    s.begin_group(sx, 0, 0, sy, a.x - sx * XLIM[0] * u, a.y - sy * YLIM[1] * u,
                  clip=(XLIM[0] * u, YLIM[0] * u, (XLIM[1] - XLIM[0]) * u,
                        (YLIM[1] - YLIM[0]) * u))
    entries = []
    for k, (r, g, b) in enumerate(COLORS):
        pts = [(t / 40 * u,
                u * math.exp(-0.15 * (k + 1) * t / 40) * math.sin(t / 40 * (1.5 + k) + k))
               for t in range(0, 401)]
        band = pts + [(x, y * 0.6) for x, y in reversed(pts)]
        s.add_path(band, fill_color=(r, g, b, 50), close=True)
        s.add_path(pts, stroke_color=(r, g, b, 255), stroke_width=(0.02 + 0.01 * k) * u,
                   dash=None if k % 2 == 0 else [0.15 * u, 0.08 * u], cap="round", join="round")
        entries.append((f"\u03c9 = {1.5 + k:.1f}, \u03b3 = {0.15 * (k + 1):.2f}",
                        "line" if k % 2 == 0 else "dashed", (r, g, b, 255)))
    s.end_group()
    a.draw(title="Damped oscillators in a clipped, transformed group", xlabel="time (s)",
           ylabel="displacement", xticks=xt, yticks=yt)
    ga.legend(s, a.x + a.w - 128, a.y + 6, entries)
    # An inset clipped to a circle, half transparent, with an even-odd ring.
    cx, cy = a.x + a.w - 60, a.y + a.h - 56
    s.begin_group(1, 0, 0, 1, cx, cy, clip_circle=(0, 0, 45), opacity=0.6)
    ring = [(45 * math.cos(t / 20 * math.pi), 45 * math.sin(t / 20 * math.pi)) for t in range(41)]
    inner = [(20 * math.cos(t / 20 * math.pi), 20 * math.sin(t / 20 * math.pi)) for t in range(41)]
    s.add_path(ring + inner, fill_color=(148, 103, 189, 255), close=True, fill_rule="evenodd")
    s.end_group()
    ga.text(s, cx, cy, "even-odd", 7.5, align="center", valign="center", color=(80, 50, 110, 255))
    return s


def render():
    yield from ga.outputs("paths_groups", build())
