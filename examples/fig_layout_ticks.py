"""A multi-panel figure placed by solve_layout, with nice_ticks on every axis and a 3D wireframe
projected by project3d. Labels are drawn as stroked segment digits, so the figure needs nothing
but paths."""
import math

import _corvane_core as cc

W, H = 760, 560
INK = (40, 40, 40, 255)
BAND = (70, 130, 180, 28)  # faint fill that shows the bands the solver reserved

# ---------------------------------------------------------------------------
# Segment digits
# ---------------------------------------------------------------------------

# Seven segments in a 0.5 x 1 box (y down): a top, b/c right, d bottom, e/f left, g middle.
SEG = {
    "a": [(0, 0), (0.5, 0)], "b": [(0.5, 0), (0.5, 0.5)], "c": [(0.5, 0.5), (0.5, 1)],
    "d": [(0, 1), (0.5, 1)], "e": [(0, 0.5), (0, 1)], "f": [(0, 0), (0, 0.5)],
    "g": [(0, 0.5), (0.5, 0.5)],
}
DIGITS = {
    "0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd",
    "6": "afgedc", "7": "abc", "8": "abcdefg", "9": "abcdfg", "-": "g",
}


def text_width(text, size):
    return sum(size * (0.3 if ch == "." else 0.75) for ch in text)


def draw_text(scene, text, x, y, size, align="left", color=INK):
    """Draws digits, '-' and '.' with their box's top-left at (x, y)."""
    if align == "center":
        x -= text_width(text, size) / 2
    elif align == "right":
        x -= text_width(text, size)
    for ch in text:
        if ch == ".":
            scene.add_path([(x + 0.05 * size, y + size), (x + 0.1 * size, y + size)],
                           stroke_color=color, stroke_width=size * 0.14, cap="round")
            x += 0.3 * size
            continue
        for seg in DIGITS.get(ch, ""):
            pts = [(x + px * size, y + py * size) for px, py in SEG[seg]]
            scene.add_path(pts, stroke_color=color, stroke_width=size * 0.12, cap="round")
        x += 0.75 * size


# ---------------------------------------------------------------------------
# Axes helpers
# ---------------------------------------------------------------------------

def fill_rect(scene, r, color):
    if r.w > 0 and r.h > 0:
        scene.add_path([(r.x, r.y), (r.x1, r.y), (r.x1, r.y1), (r.x, r.y1)], fill_color=color,
                       close=True)


def ramp(t):
    """A blue-to-yellow ramp for t in [0, 1]."""
    t = min(max(t, 0.0), 1.0)
    return (int(40 + 200 * t), int(30 + 190 * t ** 0.8), int(120 + 60 * math.sin(math.pi * t)),
            255)


def draw_axes(scene, a, xlim, ylim, xticks=True, yticks=True):
    """Frame, ticks and labels of a 2D axes; returns the data-to-page mapping."""
    p = a.plot
    for band in (a.title, a.xlabel, a.ylabel, a.x_tick, a.y_tick):
        fill_rect(scene, band, BAND)
    fx = lambda x: p.x + (x - xlim[0]) / (xlim[1] - xlim[0]) * p.w  # noqa: E731
    fy = lambda y: p.y1 - (y - ylim[0]) / (ylim[1] - ylim[0]) * p.h  # noqa: E731
    scene.add_path([(p.x, p.y), (p.x1, p.y), (p.x1, p.y1), (p.x, p.y1)], stroke_color=INK,
                   stroke_width=0.8, close=True, join="miter")
    size = 7
    if xticks:
        for v, label in cc.nice_ticks(*xlim, max_ticks=max(2, int(p.w // 45))):
            x = fx(v)
            scene.add_path([(x, p.y1), (x, p.y1 + 4)], stroke_color=INK, stroke_width=0.8)
            draw_text(scene, label, x, a.x_tick.y + 6, size, align="center")
    if yticks:
        for v, label in cc.nice_ticks(*ylim, max_ticks=max(2, int(p.h // 30))):
            y = fy(v)
            scene.add_path([(p.x - 4, y), (p.x, y)], stroke_color=INK, stroke_width=0.8)
            draw_text(scene, label, a.y_tick.x1 - 6, y - size / 2, size, align="right")
    return fx, fy


def colorbar(scene, r, lim, vertical):
    """A colour ramp in band `r` with nice_ticks labels along its long side."""
    steps = 48
    for i in range(steps):
        t = i / steps
        if vertical:
            y1 = r.y1 - t * r.h
            cell = [(r.x, y1), (r.x + 12, y1), (r.x + 12, y1 - r.h / steps - 0.3),
                    (r.x, y1 - r.h / steps - 0.3)]
        else:
            x0 = r.x + t * r.w
            cell = [(x0, r.y + 4), (x0 + r.w / steps + 0.3, r.y + 4),
                    (x0 + r.w / steps + 0.3, r.y + 14), (x0, r.y + 14)]
        scene.add_path(cell, fill_color=ramp(t + 0.5 / steps), close=True)
    for v, label in cc.nice_ticks(*lim, max_ticks=5):
        t = (v - lim[0]) / (lim[1] - lim[0])
        if vertical:
            y = r.y1 - t * r.h
            scene.add_path([(r.x + 12, y), (r.x + 15, y)], stroke_color=INK, stroke_width=0.8)
            draw_text(scene, label, r.x + 17, y - 3, 6)
        else:
            x = r.x + t * r.w
            scene.add_path([(x, r.y + 14), (x, r.y + 17)], stroke_color=INK, stroke_width=0.8)
            draw_text(scene, label, x, r.y + 19, 6, align="center")


# ---------------------------------------------------------------------------
# Panels
# ---------------------------------------------------------------------------

def line_panel(scene, a):
    xlim, ylim = (0.0, 10.0), (-1.25, 1.25)
    fx, fy = draw_axes(scene, a, xlim, ylim)
    colors = [(31, 119, 180, 255), (255, 127, 14, 255), (44, 160, 44, 255)]
    for k, color in enumerate(colors):
        pts = [(fx(t / 20), fy(math.exp(-0.08 * k * t / 20) * math.sin(t / 20 * (1 + 0.4 * k))))
               for t in range(201)]
        scene.add_path(pts, stroke_color=color, stroke_width=1.2)


def heat(x, y):
    return math.sin(x) * math.cos(y * 0.7) + 0.3 * math.sin(0.5 * x * y)


def heatmap_panel(scene, a):
    xlim, ylim = (-3.0, 3.0), (-2.0, 2.0)
    fx, fy = draw_axes(scene, a, xlim, ylim)
    nx, ny = 30, 20
    lo, hi = -1.3, 1.3
    for i in range(nx):
        for j in range(ny):
            x0 = xlim[0] + (xlim[1] - xlim[0]) * i / nx
            x1 = xlim[0] + (xlim[1] - xlim[0]) * (i + 1) / nx
            y0 = ylim[0] + (ylim[1] - ylim[0]) * j / ny
            y1 = ylim[0] + (ylim[1] - ylim[0]) * (j + 1) / ny
            t = (heat((x0 + x1) / 2, (y0 + y1) / 2) - lo) / (hi - lo)
            scene.add_path([(fx(x0), fy(y0)), (fx(x1) + 0.3, fy(y0)), (fx(x1) + 0.3, fy(y1) - 0.3),
                            (fx(x0), fy(y1) - 0.3)], fill_color=ramp(t), close=True)
    colorbar(scene, a.cbar, (lo, hi), vertical=True)


def scatter_panel(scene, a):
    xlim, ylim = (0.0, 1.0), (0.0, 250.0)
    fx, fy = draw_axes(scene, a, xlim, ylim)
    for i in range(60):
        x = (i * 0.6180339887) % 1.0
        y = 250 * ((i * 0.7548776662) % 1.0)
        cx, cy = fx(x), fy(y)
        pts = [(cx + 2.5 * math.cos(k * math.pi / 6), cy + 2.5 * math.sin(k * math.pi / 6))
               for k in range(12)]
        scene.add_path(pts, fill_color=ramp(y / 250), close=True)
    colorbar(scene, a.cbar, (0.0, 250.0), vertical=False)


def surface_panel(scene, a):
    """A wireframe of z = sin(r) / r over a square, through the 3D camera."""
    for band in (a.title, a.x_tick, a.y_tick):
        fill_rect(scene, band, BAND)
    p = a.plot
    elev, azim = 28.0, -56.0
    xlim, ylim, zlim = (-8.0, 8.0), (-8.0, 8.0), (-0.3, 1.0)
    limits = (xlim[0], xlim[1] - xlim[0], ylim[0], ylim[1] - ylim[0], zlim[0], zlim[1] - zlim[0])
    min_x, max_x, min_y, max_y = cc.cube_screen_bbox(elev, azim)
    scale = 0.9 * min(p.w / (max_x - min_x), p.h / (max_y - min_y))
    device = (p.x + p.w / 2, p.y + p.h / 2, (min_x + max_x) / 2, (min_y + max_y) / 2, scale)

    def project(xs, ys, zs):
        return cc.project3d(xs, ys, zs, elev, azim, *limits, *device)

    # The three back walls' edges of the box.
    corners = [(x, y, z) for x in xlim for y in ylim for z in zlim]
    cx, cy, _ = project(*zip(*corners))
    for i in range(8):
        for j in range(i + 1, 8):
            if sum(corners[i][k] != corners[j][k] for k in range(3)) == 1:
                scene.add_path([(cx[i], cy[i]), (cx[j], cy[j])], stroke_color=(0, 0, 0, 60),
                               stroke_width=0.6)
    # The surface, line by line in both directions, coloured by height.
    n = 33
    grid = [xlim[0] + (xlim[1] - xlim[0]) * i / (n - 1) for i in range(n)]
    f = lambda x, y: (math.sin(math.hypot(x, y)) / math.hypot(x, y)  # noqa: E731
                      if math.hypot(x, y) > 1e-9 else 1.0)
    lines = []
    for g in grid:
        lines.append(([g] * n, grid, [f(g, y) for y in grid]))
        lines.append((grid, [g] * n, [f(x, g) for x in grid]))
    for xs, ys, zs in lines:
        dx, dy, depth = project(xs, ys, zs)
        mean_z = sum(zs) / len(zs)
        color = ramp((mean_z - zlim[0]) / (zlim[1] - zlim[0]))
        scene.add_path(list(zip(dx, dy)), stroke_color=color[:3] + (220,), stroke_width=0.7)
    # Ticks along the floor edges nearest the viewer (azimuth -56: the low-y and high-x
    # edges), pointing outwards, labelled by nice_ticks.
    for axis, lim, edge, outward in ((0, xlim, ylim[0], -1.4), (1, ylim, xlim[1], 1.4)):
        for v, label in cc.nice_ticks(*lim, max_ticks=5):
            base = [v, edge, zlim[0]] if axis == 0 else [edge, v, zlim[0]]
            tip = list(base)
            tip[1 - axis] += outward
            (x0, x1), (y0, y1), _ = project(*zip(base, tip))
            scene.add_path([(x0, y0), (x1, y1)], stroke_color=INK, stroke_width=0.8)
            draw_text(scene, label, x1 + (x1 - x0) * 0.9, y1 + (y1 - y0) * 0.9 - 3, 6,
                      align="center")
    for v, label in cc.nice_ticks(*zlim, max_ticks=4):
        (x0,), (y0,), _ = project([xlim[0]], [ylim[0]], [v])
        scene.add_path([(x0 - 4, y0), (x0, y0)], stroke_color=INK, stroke_width=0.8)
        draw_text(scene, label, x0 - 6, y0 - 3, 6, align="right")


# ---------------------------------------------------------------------------
# Figure
# ---------------------------------------------------------------------------

def build():
    # title_h, xlabel_h, ylabel_w, x_tick_h, y_tick_w, cbar_w, cbar_h, y_tick_min_w, right_pad
    cells = [
        (14, 12, 12, 16, 22, 0, 0, 30, 6),   # lines
        (14, 12, 12, 16, 22, 42, 0, 30, 6),  # heatmap with a vertical colour bar
        (14, 0, 0, 0, 0, 0, 0, 0, 0),        # 3D surface
        (14, 12, 12, 16, 22, 0, 34, 30, 6),  # scatter with a horizontal colour bar
    ]
    spans = [(0, 0, 1, 1), (0, 1, 1, 2), (1, 0, 1, 2), (1, 2, 1, 1)]
    lay = cc.solve_layout(W, H, 2, 3, cells, outer_margin=12, hspace=18, wspace=16,
                          suptitle_h=30, legend_w=70, spans=spans, width_ratios=[1.3, 1, 1],
                          height_ratios=[1, 1.35])
    s = cc.Scene(W, H)
    s.add_path([(0, 0), (W, 0), (W, H), (0, H)], fill_color=(255, 255, 255, 255), close=True)
    fill_rect(s, lay.suptitle, (70, 130, 180, 60))
    draw_text(s, "2026-12-13", lay.suptitle.x + lay.suptitle.w / 2, lay.suptitle.y + 8, 13,
              align="center")
    # Legend band: one swatch per line series.
    fill_rect(s, lay.legend, (0, 0, 0, 10))
    for k, color in enumerate([(31, 119, 180, 255), (255, 127, 14, 255), (44, 160, 44, 255)]):
        y = lay.legend.y + 14 + 16 * k
        s.add_path([(lay.legend.x + 8, y), (lay.legend.x + 30, y)], stroke_color=color,
                   stroke_width=2)
        draw_text(s, str(k + 1), lay.legend.x + 38, y - 4, 8)
    lines, heat_axes, surface, scatter = lay.axes
    line_panel(s, lines)
    heatmap_panel(s, heat_axes)
    surface_panel(s, surface)
    scatter_panel(s, scatter)
    return s


def render():
    yield "layout_ticks.svg", build().to_svg()
