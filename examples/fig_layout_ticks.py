"""A multi-panel figure placed by solve_layout from measured text, with nice_ticks on every axis,
a shared legend, colour bars and a 3D wireframe projected by project3d."""
import math

import numpy as np

import _corvane_core as cc

import gallery_axes as ga

W, H = 780, 580
LUT = cc.colormap_rgba_lut(cc.colormap_table("viridis"), 1.0)
SERIES = [("no damping", (31, 119, 180, 255)), ("light damping", (255, 127, 14, 255)),
          ("heavy damping", (44, 160, 44, 255))]
LINE_LIM = ((0.0, 10.0), (-1.25, 1.25))
HEAT_LIM = ((-3.0, 3.0), (-2.0, 2.0))
SCATTER_LIM = ((0.0, 1.0), (0.0, 250.0))
BAR_WIDTH = 11.0
SUPTITLE = "Four panels placed by the layout solver"


def heights(s, size, font="body"):
    ascent, descent, _ = s.font_vmetrics(size, font=font)
    return ascent + descent


def tick_width(s, lim, max_ticks=6):
    return max(s.measure_text(ga.minus(label), ga.TICK)
               for v, label in cc.nice_ticks(*lim, max_ticks=max_ticks))


def cells(s):
    """Band sizes per axes, measured from the text that will fill them (see gallery_axes)."""
    title_h = 6 + heights(s, ga.TITLE, "bold")
    xlabel_h = 2 + heights(s, ga.LABEL)
    ylabel_w = 3 + heights(s, ga.LABEL)
    x_tick_h = 5 + heights(s, ga.TICK)

    def cell(ylim, cbar_w=0.0, cbar_h=0.0):
        y_tick_w = 5 + tick_width(s, ylim)
        return (title_h, xlabel_h, ylabel_w, x_tick_h, y_tick_w, cbar_w, cbar_h, y_tick_w, 8)

    vertical_bar = 12 + BAR_WIDTH + 5 + tick_width(s, (-1.3, 1.3)) + 4 + heights(s, ga.LABEL)
    horizontal_bar = 8 + BAR_WIDTH + 4 + heights(s, ga.TICK) + 2 + heights(s, ga.LABEL)
    return [
        cell(LINE_LIM[1]),
        cell(HEAT_LIM[1], cbar_w=vertical_bar),
        (title_h, 0, 0, 0, 0, 0, 0, 0, 0),
        cell(SCATTER_LIM[1], cbar_h=horizontal_bar),
    ]


def line_panel(s, a):
    ax = ga.Axes(s, a.plot.x, a.plot.y, a.plot.w, a.plot.h, *LINE_LIM)
    ax.grid(ax.ticks("x"), ax.ticks("y"))
    t = np.linspace(0, 10, 400)
    for k, (_, color) in enumerate(SERIES):
        y = np.exp(-0.08 * k * t) * np.sin(t * (1 + 0.4 * k))
        s.add_line_xform(t, y, *ax.coefficients(), color, stroke_width=1.3)
    ax.draw(title="Damped oscillators", xlabel="time (s)", ylabel="displacement")


def heatmap_panel(s, a):
    (x0, x1), (y0, y1) = HEAT_LIM
    ax = ga.Axes(s, a.plot.x, a.plot.y, a.plot.w, a.plot.h, *HEAT_LIM)
    nx, ny = 300, 200
    gx, gy = np.meshgrid(np.linspace(x0, x1, nx), np.linspace(y0, y1, ny))
    field = np.sin(gx) * np.cos(gy * 0.7) + 0.3 * np.sin(0.5 * gx * gy)
    s.add_colormapped_image(field.ravel(), nx, ny, -1.3, 1.3, LUT, False, ax.x, ax.y, ax.w, ax.h)
    ax.draw(title="Field on a grid", xlabel="x (m)", ylabel="y (m)")
    ga.colorbar(s, a.cbar.x + 12, ax.y, BAR_WIDTH, ax.h, LUT, -1.3, 1.3, label="potential (V)")


def scatter_panel(s, a):
    ax = ga.Axes(s, a.plot.x, a.plot.y, a.plot.w, a.plot.h, *SCATTER_LIM)
    i = np.arange(60)
    x = (i * 0.6180339887) % 1.0
    y = 250 * ((i * 0.7548776662) % 1.0)
    colors = cc.map_colors(y, LUT, 0.0, 250.0, "linear")
    ax.clip()
    s.add_markers_xform_colored(x, y, *ax.coefficients(), "o", 5.0, colors,
                                edge_color=(40, 40, 40, 200), edge_width=0.4)
    ax.unclip()
    ax.draw(title="Low-discrepancy points", xlabel="u", ylabel="energy (J)", max_xticks=3,
            max_yticks=5)
    ga.colorbar(s, ax.x, a.cbar.y + 8, ax.w, BAR_WIDTH, LUT, 0.0, 250.0, label="energy (J)",
                vertical=False, max_ticks=4)


def surface_panel(s, a):
    """A wireframe of z = sin(r) / r over a square, through the 3D camera."""
    p = a.plot
    ga.text(s, p.x + p.w / 2, p.y - 6, "sin(r) / r through the 3D camera", ga.TITLE,
            align="center", valign="bottom", font="bold")
    elev, azim = 28.0, -56.0
    xlim, ylim, zlim = (-8.0, 8.0), (-8.0, 8.0), (-0.3, 1.0)
    limits = (xlim[0], xlim[1] - xlim[0], ylim[0], ylim[1] - ylim[0], zlim[0], zlim[1] - zlim[0])
    min_x, max_x, min_y, max_y = cc.cube_screen_bbox(elev, azim)
    scale = 0.9 * min(p.w / (max_x - min_x), p.h / (max_y - min_y))
    device = (p.x + p.w / 2, p.y + p.h / 2, (min_x + max_x) / 2, (min_y + max_y) / 2, scale)

    def project(xs, ys, zs):
        return cc.project3d(xs, ys, zs, elev, azim, *limits, *device)

    # The box's edges.
    corners = [(x, y, z) for x in xlim for y in ylim for z in zlim]
    cx, cy, _ = project(*zip(*corners))
    for i in range(8):
        for j in range(i + 1, 8):
            if sum(corners[i][k] != corners[j][k] for k in range(3)) == 1:
                s.add_path([(cx[i], cy[i]), (cx[j], cy[j])], stroke_color=(0, 0, 0, 60),
                           stroke_width=0.6)
    # The surface, line by line in both directions, coloured by mean height.
    n = 33
    grid = [xlim[0] + (xlim[1] - xlim[0]) * i / (n - 1) for i in range(n)]
    f = lambda x, y: (math.sin(math.hypot(x, y)) / math.hypot(x, y)  # noqa: E731
                      if math.hypot(x, y) > 1e-9 else 1.0)
    lines = []
    for g in grid:
        lines.append(([g] * n, grid, [f(g, y) for y in grid]))
        lines.append((grid, [g] * n, [f(x, g) for x in grid]))
    means = [sum(zs) / len(zs) for _, _, zs in lines]
    colors = cc.map_colors(means, LUT, -0.1, 0.45, "linear")
    for (xs, ys, zs), color in zip(lines, colors):
        dx, dy, _ = project(xs, ys, zs)
        s.add_path(list(zip(dx, dy)), stroke_color=tuple(color[:3]) + (220,), stroke_width=0.7)
    # Ticks along the floor edges nearest the viewer (azimuth -56: the low-y and high-x
    # edges), pointing outwards, labelled by nice_ticks, with the axis names beyond them.
    for axis, lim, edge, outward, name in ((0, xlim, ylim[0], -1.4, "x"),
                                           (1, ylim, xlim[1], 1.4, "y")):
        for v, label in cc.nice_ticks(*lim, max_ticks=5):
            base = [v, edge, zlim[0]] if axis == 0 else [edge, v, zlim[0]]
            tip = list(base)
            tip[1 - axis] += outward
            (x0, x1), (y0, y1), _ = project(*zip(base, tip))
            s.add_path([(x0, y0), (x1, y1)], stroke_color=ga.INK, stroke_width=0.8)
            ga.text(s, x1 + (x1 - x0) * 1.6, y1 + (y1 - y0) * 1.6, ga.minus(label), ga.TICK - 1,
                    align="center", valign="center")
        mid = [0.0, edge, zlim[0]] if axis == 0 else [edge, 0.0, zlim[0]]
        far = list(mid)
        far[1 - axis] += outward * 4.2
        (fx,), (fy,), _ = project(*([c] for c in far))
        ga.text(s, fx, fy, name, ga.LABEL, align="center", valign="center")
    for v, label in cc.nice_ticks(*zlim, max_ticks=4):
        (x0,), (y0,), _ = project([xlim[0]], [ylim[0]], [v])
        s.add_path([(x0 - 4, y0), (x0, y0)], stroke_color=ga.INK, stroke_width=0.8)
        ga.text(s, x0 - 6, y0, ga.minus(label), ga.TICK - 1, align="right", valign="center")
    (zx,), (zy,), _ = project([xlim[0]], [ylim[0]], [(zlim[0] + zlim[1]) / 2])
    ga.text(s, zx - 34, zy, "z", ga.LABEL, align="center", valign="center")


def build():
    s = cc.Scene(W, H)
    ga.background(s, W, H)
    legend_w = 2 * 5 + 18 + 5 + max(s.measure_text(name, ga.TICK) for name, _ in SERIES) + 4
    spans = [(0, 0, 1, 1), (0, 1, 1, 2), (1, 0, 1, 2), (1, 2, 1, 1)]
    lay = cc.solve_layout(W, H, 2, 3, cells(s), outer_margin=12, hspace=14, wspace=16,
                          suptitle_h=6 + heights(s, 15, "bold"), legend_w=legend_w, spans=spans,
                          width_ratios=[1.3, 1, 1], height_ratios=[1, 1.35])
    ga.text(s, lay.suptitle.x + lay.suptitle.w / 2, lay.suptitle.y, SUPTITLE, 15,
            align="center", valign="top", font="bold")
    lines, heat_axes, surface, scatter = lay.axes
    line_panel(s, lines)
    heatmap_panel(s, heat_axes)
    surface_panel(s, surface)
    scatter_panel(s, scatter)
    ga.legend(s, lay.legend.x + 4, lines.plot.y, [(name, "line", color) for name, color in SERIES],
              box=False)
    return s


def render():
    yield from ga.outputs("layout_ticks", build())
