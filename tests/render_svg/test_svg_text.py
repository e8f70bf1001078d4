"""Text nodes in SVG: one text element per run, per-glyph positions, fonts embedded whole."""
import base64
import re
import xml.dom.minidom
import xml.etree.ElementTree as ET

import pytest

import _corvane_core as core

NO_SUCH_FAMILY = "Corvane No Such Family"
SNOWMAN = "\u2603"


@pytest.fixture(autouse=True)
def builtin_body():
    core.set_sans_serif([NO_SUCH_FAMILY])
    yield
    core.set_sans_serif([])


def font_rules(defs):
    return re.findall(r"@font-face\{font-family:'(CorvaneFont\d+)';src:url\(data:font/ttf;"
                      r"base64,([A-Za-z0-9+/]*={0,2})\) format\('truetype'\);\}\n", defs)


def test_text_element_is_exact(svg_parts):
    scene = core.Scene(100, 50)
    scene.add_text(10, 20.5, "a<b", 12)
    _, body = svg_parts(scene)
    m = re.fullmatch(r'<text x="([^"]*)" y="([^"]*)" font-family="\'CorvaneFont0\', sans-serif" '
                     r'font-size="12" fill="#000000" xml:space="preserve">a&lt;b</text>\n', body)
    assert m, body
    xs, ys = m.group(1).split(" "), m.group(2).split(" ")
    assert ys == ["20.500"] * 3 and xs[0] == "10.000" and len(xs) == 3
    assert all(re.fullmatch(r"-?\d+\.\d{3}", v) for v in xs)
    # x values are the node origin plus each glyph's pen position.
    width = scene.measure_text("a<", 12)
    assert float(xs[2]) == pytest.approx(10 + width, abs=1e-3)


@pytest.mark.parametrize("text, escaped", [
    ('x & "y" > z', "x &amp; &quot;y&quot; &gt; z"),
    ("it's\u00e9", "it's\u00e9"),
])
def test_run_text_escaping(svg_body, text, escaped):
    scene = core.Scene(100, 50)
    scene.add_text(0, 0, text, 10)
    assert f'xml:space="preserve">{escaped}</text>\n' in svg_body(scene)


def parsed_texts(scene):
    """(text content, x values, y values) of every text element, read by an XML parser."""
    root = ET.fromstring(scene.to_svg().encode("utf-8"))
    return [(t.text, t.get("x").split(" "), t.get("y").split(" "))
            for t in root.iter("{http://www.w3.org/2000/svg}text")]


# NUL, other C0 controls, U+FFFE and U+FFFF: no XML document may hold them.
XML_FORBIDDEN = ["\x00", "\x01", "\x08", "\x0b", "\x0c", "\x1b", "\x1f", "\ufffe", "\uffff"]


def test_characters_xml_forbids_become_replacement_characters():
    scene = core.Scene(400, 50)
    for i, ch in enumerate(XML_FORBIDDEN):
        scene.add_text(0, 5 * i, f"a{ch}<{ch}{ch}b", 10)
    texts = parsed_texts(scene)
    assert len(texts) == len(XML_FORBIDDEN)
    for text, xs, ys in texts:
        # One replacement character for each: the positions still fall on the same characters.
        assert text == "a\ufffd<\ufffd\ufffdb"
        assert len(xs) == len(ys) == len(text)


@pytest.mark.parametrize("ch", ["\t", "\n", "\r", "\x7f", "\x85", "\ud7ff", "\ue000", "\ufffd",
                                "\U0001f600"])
def test_characters_xml_admits_are_written_as_they_are(svg_body, ch):
    scene = core.Scene(100, 50)
    scene.add_text(0, 0, f"a{ch}b", 10)
    written = re.findall(r'xml:space="preserve">(.*?)</text>\n', svg_body(scene), re.S)
    assert "".join(written) == f"a{ch}b"  # the character may sit in a fallback run of its own
    read = "".join(text for text, _, _ in parsed_texts(scene))
    assert read == ("a\nb" if ch == "\r" else f"a{ch}b")  # readers turn a lone CR into LF


@pytest.mark.parametrize("size, color, attrs", [
    (10.5, (255, 0, 16, 255), 'font-size="10.5" fill="#ff0010"'),
    (12.0, (0, 0, 0, 128), 'font-size="12" fill="#000000" opacity="0.502"'),
    (0.1, (1, 2, 3, 0), 'font-size="0.1" fill="#010203" opacity="0.000"'),
])
def test_size_colour_and_opacity(svg_body, size, color, attrs):
    scene = core.Scene(100, 50)
    scene.add_text(0, 0, "A", size, color=color)
    assert f"sans-serif\" {attrs} xml:space=" in svg_body(scene)


def test_fonts_embedded_whole_once_per_face_in_order_of_use(svg_parts):
    scene = core.Scene(100, 50)
    scene.begin_group(1, 0, 0, 1, 0, 0)
    scene.add_text(0, 0, "bold first", 10, font="bold")
    scene.end_group()
    scene.add_text(0, 10, "regular", 10)
    scene.add_text(0, 20, "regular again", 10)
    scene.add_text(0, 30, "", 10, font="italic")  # a run without glyphs still registers
    defs, body = svg_parts(scene)
    rules = font_rules(defs)
    assert [name for name, _ in rules] == ["CorvaneFont0", "CorvaneFont1", "CorvaneFont2"]
    assert defs.startswith("<style>\n") and defs.endswith("</style>")
    assert base64.b64decode(rules[1][1]) == core.body_font_bytes()
    families = re.findall(r"font-family=\"'(\w+)', sans-serif\"", body)
    assert families == ["CorvaneFont0", "CorvaneFont1", "CorvaneFont1"]
    xml.dom.minidom.parseString(scene.to_svg())


def test_fallback_face_adds_second_font(svg_parts):
    scene = core.Scene(100, 50)
    scene.add_text(0, 0, "a" + SNOWMAN + "b", 10)
    defs, body = svg_parts(scene)
    if len(font_rules(defs)) == 1:
        pytest.skip("no fallback face on this host covers U+2603")
    assert [n for n, _ in font_rules(defs)] == ["CorvaneFont0", "CorvaneFont1"]
    families = re.findall(r"font-family=\"'(\w+)', sans-serif\"", body)
    assert families == ["CorvaneFont0", "CorvaneFont1", "CorvaneFont0"]
    # One x and one y per glyph; the runs continue each other's pen.
    xs = [float(v) for v in re.findall(r'<text x="([^"]*)"', body)]
    assert xs[0] == 0 and xs[0] < xs[1] < xs[2]


@pytest.mark.parametrize("text", [
    "cafe\u0301 n\u0303",  # marks composed with their letters: 8 characters, 6 glyphs
    "e\u0301ffi",
    "a\u0308\u0301x",  # two marks stacked on one letter
    "\u05d0\u05b8\u05d1",  # right to left, with a point
])
def test_runs_with_merged_clusters_get_only_their_origin(text):
    # Values per character would shift later glyphs onto the wrong characters, and values shared
    # within a cluster make a per-character viewer draw the marks apart from their letters.
    scene = core.Scene(100, 50)
    scene.add_text(3, 20, text, 10)
    (content, xs, ys), = parsed_texts(scene)
    assert content == text
    assert xs == ["3.000"] and ys == ["20.000"]


def test_runs_of_one_glyph_per_character_keep_every_position():
    scene = core.Scene(200, 50)
    scene.add_text(3, 20, "fi \u05d0\u05d1 e\u0301", 10)  # the mark merges: origin only
    scene.add_text(3, 40, "fi \u05d0\u05d1 \u00e9", 10)  # precomposed: one to one
    (_, xs1, _), (_, xs2, _) = parsed_texts(scene)
    assert len(xs1) == 1 and len(xs2) == 7
    assert xs2[0] == "3.000" and len(set(xs2)) == 7
