"""add_text with fallback faces, measure_text, missing_glyphs, vertical metrics and decorations."""
import io
import math

import pytest
from fontTools.ttLib import TTFont

import _corvane_core as core

from .conftest import (NO_SUCH_FAMILY, builtin_body_bytes, needs_dejavu, ps_name, run_isolated,
                       svg_fonts, svg_texts)

SNOWMAN = "\u2603"
NOWHERE = "\U000F0001"  # private use: no face draws it


@pytest.fixture
def builtin_body():
    """The built-in Liberation Sans as body face, and a helper giving advances in points."""
    core.set_sans_serif([NO_SUCH_FAMILY])
    return TTFont(io.BytesIO(core.body_font_bytes()))


def advance(font, ch, size):
    glyph = ".notdef" if ch is None else font.getBestCmap()[ord(ch)]
    return font["hmtx"][glyph][0] * size / font["head"].unitsPerEm


def runs(text, size=10.0, x=5.0, y=20.0, **kwargs):
    scene = core.Scene(200, 50)
    scene.add_text(x, y, text, size, **kwargs)
    doc = scene.to_svg()
    return svg_texts(doc), svg_fonts(doc)


# ----------------------------------------------------------------------------
# Runs
# ----------------------------------------------------------------------------

def test_empty_text_is_one_run_without_glyphs(builtin_body):
    texts, fonts = runs("")
    # The run registers its face but writes no text element.
    assert texts == []
    assert [ps_name(f) for f in fonts.values()] == ["LiberationSans"]


def test_covered_text_is_one_run_at_accumulated_advances(builtin_body):
    texts, fonts = runs("Hello, world", size=12.0, x=5.0, y=20.0)
    assert len(texts) == 1 and len(fonts) == 1
    family, xs, ys, size, text = texts[0]
    assert (family, size, text) == ("CorvaneFont0", "12", "Hello, world")
    assert len(xs) == len(ys) == len("Hello, world")
    assert xs[0] == 5.0 and all(y == 20.0 for y in ys)
    assert all(b > a for a, b in zip(xs, xs[1:]))
    # Liberation Sans kerns nothing in this string: every step is the glyph's own advance.
    for i, ch in enumerate("Hello, world"[:-1]):
        assert xs[i + 1] - xs[i] == pytest.approx(advance(builtin_body, ch, 12.0), abs=2e-3)
    scene = core.Scene(10, 10)
    total = scene.measure_text("Hello, world", 12.0)
    assert total == pytest.approx(xs[-1] - 5.0 + advance(builtin_body, "d", 12.0), abs=2e-3)


@needs_dejavu
@pytest.mark.parametrize("text, expected", [
    # (run text, face) per run: spaces stay with the preceding character's run.
    ("a" + SNOWMAN + "b", [("a", 0), (SNOWMAN, 1), ("b", 0)]),
    ("ab " + SNOWMAN + " cd", [("ab ", 0), (SNOWMAN + " ", 1), ("cd", 0)]),
    ("  " + SNOWMAN + SNOWMAN, [("  ", 0), (SNOWMAN + SNOWMAN, 1)]),
    (SNOWMAN + "\t x", [(SNOWMAN + "\t ", 1), ("x", 0)]),
    ("x" + NOWHERE + "y", [("x" + NOWHERE + "y", 0)]),
])
def test_fallback_splits_runs_by_face(builtin_body, text, expected):
    texts, fonts = runs(text)
    faces = ["LiberationSans", "DejaVuSans"]
    assert [(t[4], faces.index(ps_name(fonts[t[0]]))) for t in texts] == expected


@needs_dejavu
def test_fallback_runs_continue_the_pen(builtin_body):
    texts, fonts = runs("a" + SNOWMAN + "b", size=10.0, x=5.0)
    dejavu = TTFont(io.BytesIO(fonts["CorvaneFont1"]))
    a = advance(builtin_body, "a", 10.0)
    snowman = advance(dejavu, SNOWMAN, 10.0)
    assert texts[0][1] == [5.0]
    assert texts[1][1] == [pytest.approx(5.0 + a, abs=1e-3)]
    assert texts[2][1] == [pytest.approx(5.0 + a + snowman, abs=1e-3)]
    # measure_text uses the primary face alone: its .notdef advance for the snowman.
    measured = core.Scene(1, 1).measure_text("a" + SNOWMAN + "b", 10.0)
    assert measured == pytest.approx(2 * a + advance(builtin_body, None, 10.0), abs=1e-4)


def test_right_to_left_run_is_in_visual_order(builtin_body):
    # Hebrew in Liberation Sans: the shaper reverses the glyphs, so the first written glyph
    # is the last character.
    texts, _ = runs("\u05d0\u05d1", size=10.0, x=0.0)
    (_, xs, _, _, text), = texts
    assert text == "\u05d0\u05d1" and xs[0] == 0.0
    assert xs[1] == pytest.approx(advance(builtin_body, "\u05d1", 10.0), abs=1e-3)


def test_add_text_arguments():
    scene = core.Scene(10, 10)
    scene.add_text(1, 2, "x", 3)  # ints are accepted for floats
    for kwargs, error in [(dict(font=None), TypeError), (dict(color=[0, 0, 0, 255]), TypeError),
                          (dict(color=(0, 0, 0, 256)), OverflowError), (dict(text=b"x"), TypeError),
                          (dict(size="3"), TypeError), (dict(x=None), TypeError)]:
        args = dict(x=0, y=0, text="x", size=3.0)
        args.update(kwargs)
        with pytest.raises(error):
            scene.add_text(**args)
    doc = scene.to_svg()
    assert doc.count("<text ") == 1 and 'fill="#000000"' in doc


# ----------------------------------------------------------------------------
# Missing glyphs and measuring
# ----------------------------------------------------------------------------

@pytest.mark.parametrize("text, expected", [
    ("", []),
    ("plain text", []),
    ("\t\n\r\x00\x1f\x7f\x85\xa0\u2000\u200a\u2028\u202f\u3000 ", []),
    ("x" + NOWHERE + "y" + NOWHERE + "\U000F0002" + NOWHERE, [NOWHERE, "\U000F0002"]),
])
def test_missing_glyphs_after_fallback(text, expected):
    assert core.Scene(1, 1).missing_glyphs(text) == expected


@needs_dejavu
def test_fallback_characters_are_not_missing():
    assert core.Scene(1, 1).missing_glyphs("a" + SNOWMAN + NOWHERE) == [NOWHERE]


@pytest.mark.parametrize("text, size, expected", [("", 12.0, 0.0), ("iii", 0.0, 0.0)])
def test_measure_text_degenerate(text, size, expected):
    assert core.Scene(1, 1).measure_text(text, size) == expected


def test_measure_text_scales_with_size(builtin_body):
    scene = core.Scene(1, 1)
    ten = scene.measure_text("Tick 1.5", 10.0)
    assert scene.measure_text("Tick 1.5", 20.0) == pytest.approx(2 * ten, rel=1e-6)
    assert scene.measure_text("Tick 1.5", -10.0) == pytest.approx(-ten, rel=1e-6)
    assert scene.measure_text("Tick 1.5", 10.0, font="bold") > ten


# ----------------------------------------------------------------------------
# Vertical metrics and decorations
# ----------------------------------------------------------------------------

def test_builtin_liberation_metrics_are_exact(builtin_body):
    scene = core.Scene(1, 1)
    assert scene.font_vmetrics(10) == (9.052734375, 2.119140625, 0.3271484375)
    assert scene.text_decorations(10) == (0.3271484375, 0.732421875, -2.587890625, 0.498046875)
    assert scene.font_vmetrics(20.0) == (18.10546875, 4.23828125, 0.654296875)
    assert scene.font_vmetrics(0.0) == (0.0, 0.0, 0.0)
    assert all(math.isnan(v) for v in scene.font_vmetrics(float("nan")))


def test_math_face_metrics_differ_from_body(builtin_body):
    scene = core.Scene(1, 1)
    fira = scene.font_vmetrics(10, font="math")
    assert fira != scene.font_vmetrics(10)
    core.set_mathtext_fontset("stix")
    assert scene.font_vmetrics(10, font="math") != fira


def _strip_tables(base, family, drop):
    font = TTFont(io.BytesIO(base))
    for n in font["name"].names:
        if n.nameID in (1, 4, 16):
            n.string = family
        elif n.nameID == 6:
            n.string = family.replace(" ", "")
    for tag in drop:
        del font[tag]
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def test_decorations_without_post_or_os2_tables(tmp_path):
    base = builtin_body_bytes()
    fonts = {"nopost.ttf": _strip_tables(base, "Corvane No Post", ["post"]),
             "noos2.ttf": _strip_tables(base, "Corvane No OS2", ["OS/2"])}
    out = run_isolated(tmp_path, """
        s = core.Scene(1, 1)
        result = []
        for family in ["Corvane No Post", "Corvane No OS2"]:
            core.set_sans_serif([family])
            result.append([core.resolved_font_name(), s.text_decorations(10), s.font_vmetrics(10)])
        print(json.dumps(result))
    """, fonts=fonts)
    no_post, no_os2 = out
    assert no_post[0] == "Corvane No Post"
    assert no_post[1] == [1.0, 0.5, -2.587890625, 0.498046875]
    assert no_os2[0] == "Corvane No OS2"
    assert no_os2[1] == [0.3271484375, 0.732421875, -2.5, 0.5]
    # Without OS/2 the hhea values are the only source anyway.
    assert no_post[2] == no_os2[2] == [9.052734375, 2.119140625, 0.3271484375]
