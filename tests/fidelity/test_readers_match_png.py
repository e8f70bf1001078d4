"""The SVG and the PDF of a scene, drawn by other programs at the PNG's exact scale, look like
the module's own PNG: rsvg-convert, poppler and mupdf always, headless Chromium with --slow."""
import pytest
import readers

from .conftest import gallery_figure, gallery_modules
from .scenes import SCENES

DPI = 150
# Mean absolute differences: readers anti-alias their own way, and rsvg-convert ignores the
# embedded fonts and all but the first glyph position of a text element.
TEXT_FREE, WITH_TEXT = 0.005, 0.015
# PDF readers resample images and smooth their edges on their own.
PDF_LIMIT = 0.01


def check(reader, name, scene, limit):
    if not readers.available(reader):
        pytest.skip(f"{reader} is not installed")
    png, got = readers.draw(reader, scene, DPI)
    diff = readers.mean_difference(png, got)
    assert diff < limit, f"{name} via {reader}: mean difference {diff:.4f}"


@pytest.mark.parametrize("name", sorted(SCENES))
def test_svg_drawn_by_rsvg_matches_png(name):
    build, has_text = SCENES[name]
    check("rsvg", name, build(), WITH_TEXT if has_text else TEXT_FREE)


@pytest.mark.parametrize("name", gallery_modules())
def test_gallery_svg_drawn_by_rsvg_matches_png(name):
    check("rsvg", name, gallery_figure(name), WITH_TEXT)


@pytest.mark.parametrize("reader", ["poppler", "mupdf"])
@pytest.mark.parametrize("name", sorted(SCENES))
def test_pdf_drawn_by_readers_matches_png(name, reader):
    check(reader, name, SCENES[name][0](), PDF_LIMIT)


@pytest.mark.slow
@pytest.mark.parametrize("name", sorted(SCENES) + gallery_modules())
def test_svg_drawn_by_chromium_matches_png(name):
    if name in SCENES:
        build, has_text = SCENES[name]
        scene, limit = build(), WITH_TEXT if has_text else TEXT_FREE
    else:
        scene, limit = gallery_figure(name), WITH_TEXT
    check("chromium", name, scene, limit)
