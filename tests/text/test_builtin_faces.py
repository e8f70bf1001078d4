"""The faces compiled into the module are the published files they claim to be."""
import io

import pytest
from fontTools.ttLib import TTFont

import _corvane_core as core

from .conftest import NO_SUCH_FAMILY, face_of_kind


@pytest.mark.parametrize("kind, postscript, family, style, outlines", [
    ("body", "LiberationSans", "Liberation Sans", "Regular", "glyf"),
    ("bold", "LiberationSans-Bold", "Liberation Sans", "Bold", "glyf"),
    ("italic", "LiberationSans-Italic", "Liberation Sans", "Italic", "glyf"),
    ("bolditalic", "LiberationSans-BoldItalic", "Liberation Sans", "Bold Italic", "glyf"),
])
def test_builtin_body_faces(kind, postscript, family, style, outlines):
    core.set_sans_serif([NO_SUCH_FAMILY])
    font = TTFont(io.BytesIO(face_of_kind(kind)))
    names = font["name"]
    assert (names.getDebugName(6), names.getDebugName(1), names.getDebugName(2)) == (
        postscript, family, style)
    assert outlines in font and "MATH" not in font
    assert font["head"].unitsPerEm == 2048
    # Latin, Greek and Cyrillic body text is covered.
    cmap = font.getBestCmap()
    assert all(ord(c) in cmap for c in "Aa0,.-\u00e9\u03b1\u0416\u2212")


@pytest.mark.parametrize("fontset, postscript, outlines", [
    ("sans", "FiraMath-Regular", "CFF "),
    ("stix", "STIXTwoMath", "glyf"),
])
def test_builtin_math_faces_carry_math_tables(fontset, postscript, outlines):
    core.set_mathtext_fontset(fontset)
    font = TTFont(io.BytesIO(face_of_kind("math", "x")))
    assert font["name"].getDebugName(6) == postscript
    assert outlines in font
    math = font["MATH"].table
    assert math.MathConstants.AxisHeight.Value > 0
    assert math.MathVariants.VertGlyphCoverage.glyphs  # stretchy delimiters
    assert ord("\u222b") in font.getBestCmap()  # the integral sign


def test_builtin_faces_share_one_buffer_per_face():
    # Every node drawn with the math face embeds the same buffer once.
    scene = core.Scene(10, 10)
    for _ in range(3):
        scene.add_text(0, 0, "x", 10, font="math")
    assert scene.to_svg().count("@font-face") == 1
