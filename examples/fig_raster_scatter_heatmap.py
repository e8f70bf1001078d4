"""A scatter of 100,000 markers coloured one by one next to a heatmap with its colour bar, with
labelled axes."""
import numpy as np

import _corvane_core as cc

import gallery_axes as ga

W, H = 760, 350
TABLE = cc.colormap_table("viridis")
LUT = cc.colormap_rgba_lut(TABLE, 1.0)


def build():
    rng = np.random.default_rng(7)
    s = cc.Scene(W, H)
    ga.background(s, W, H)

    # Scatter: two correlated clouds, each marker coloured by its distance from the origin.
    n = 100_000
    xs = np.concatenate([rng.normal(-1, 0.8, n // 2), rng.normal(1.2, 0.6, n // 2)])
    ys = np.concatenate([rng.normal(0, 1.0, n // 2), rng.normal(0.8, 0.5, n // 2)]) + 0.4 * xs
    r = np.hypot(xs, ys)
    colors = [c[:3] + (200,) for c in cc.map_colors(r, LUT, 0.0, 3.5, "linear")]
    a = ga.Axes(s, 64, 40, 290, 250, (-4.0, 4.0), (-4.0, 4.0))
    a.clip()
    s.add_markers_xform_colored(xs, ys, *a.coefficients(), "o", 2.2, colors)
    a.unclip()
    a.draw(title="100,000 markers, one colour each", xlabel="displacement x (mm)",
           ylabel="displacement y (mm)")

    # Heatmap: an interference pattern on a 300 x 300 grid, data row 0 at the bottom.
    g = np.linspace(-3, 3, 300)
    gx, gy = np.meshgrid(g, g)
    field = np.sin(3 * gx) * np.cos(2 * gy) * np.exp(-(gx**2 + gy**2) / 8)
    a = ga.Axes(s, 440, 40, 250, 250, (-3.0, 3.0), (-3.0, 3.0))
    s.add_colormapped_image(field.ravel(), 300, 300, -1.0, 1.0, LUT, False, a.x, a.y, a.w, a.h)
    a.draw(title="Interference amplitude", xlabel="position x (m)", ylabel="position y (m)")
    ga.colorbar(s, a.x + a.w + 14, a.y, 12, a.h, LUT, -1.0, 1.0, label="amplitude")
    return s


def render():
    yield from ga.outputs("raster_scatter_heatmap", build())
