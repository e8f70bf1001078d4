"""The PDF of a scene, drawn by poppler and by mupdf, looks like the module's own PNG."""
import importlib
import io
import pathlib
import sys

import numpy as np
import pytest
from PIL import Image

import _corvane_core as core

DPI = 200
EXAMPLES = pathlib.Path(__file__).parents[2] / "examples"


def lines_and_markers():
    s = core.Scene(300, 200)
    s.begin_group(1, 0, 0, 1, 20, 20, clip=(0, 0, 260, 160), opacity=0.8)
    x = np.linspace(0, 12, 2000)
    s.add_line_xform(x, np.sin(x), 22, 0, -60, 80, (214, 39, 40, 255), stroke_width=1.5)
    s.add_line_xform(x, np.cos(x), 22, 0, -60, 80, (31, 119, 180, 255), dash=[6, 3])
    s.add_markers_xform(x[::80], np.sin(x[::80]), 22, 0, -60, 80, "o", 6, (44, 160, 44, 255))
    s.end_group()
    s.add_path([(20, 20), (280, 20), (280, 180), (20, 180)], stroke_color=(0, 0, 0, 255),
               close=True, join="miter")
    return s


def heatmap():
    s = core.Scene(300, 200)
    yy, xx = np.mgrid[0:20, 0:30]
    field = np.sin(xx / 4.0) * np.cos(yy / 3.0)
    lut = core.colormap_rgba_lut(core.colormap_table("viridis"), 1.0)
    s.add_colormapped_image(field.ravel(), 30, 20, -1, 1, lut, True, 10, 10, 280, 180)
    return s


def gallery_figure(name):
    """A figure of the gallery, built by its own example module."""
    sys.path.insert(0, str(EXAMPLES))
    try:
        return importlib.import_module(name).build()
    finally:
        sys.path.remove(str(EXAMPLES))


SCENES = {
    "lines_and_markers": lines_and_markers,
    "heatmap": heatmap,
    "text_figure": lambda: gallery_figure("fig_text"),
    "layout_figure": lambda: gallery_figure("fig_layout_ticks"),
}


@pytest.mark.parametrize("tool", ["poppler", "mupdf"])
@pytest.mark.parametrize("name", sorted(SCENES))
def test_pdf_drawn_by_readers_matches_png(rasterize, checked_pdf, name, tool):
    s = SCENES[name]()
    png = np.asarray(Image.open(io.BytesIO(s.to_png(dpi=DPI))).convert("RGB")).astype(float)
    h, w = png.shape[:2]
    got = rasterize(checked_pdf(s.to_pdf(dpi=DPI)), w, h, tool)
    # Readers round the requested size their own way; compare the common area.
    hh, ww = min(h, got.shape[0]), min(w, got.shape[1])
    assert min(h, w) - min(hh, ww) <= 1
    diff = np.abs(got[:hh, :ww] - png[:hh, :ww]).mean() / 255
    assert diff < 0.01, f"{name} via {tool}: mean difference {diff:.4f}"
