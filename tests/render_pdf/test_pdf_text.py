"""Text in PDF: real, extractable text in embedded subsets, one font per face."""
import io
import unicodedata

import pikepdf
import pytest

import _corvane_core as core

NO_SUCH_FAMILY = "Corvane No Such Family"
SNOWMAN = "\u2603"


@pytest.fixture(autouse=True)
def builtin_body():
    core.set_sans_serif([NO_SUCH_FAMILY])
    yield
    core.set_sans_serif([])


def words(text):
    return unicodedata.normalize("NFC", " ".join(text.split()))


@pytest.mark.parametrize(
    "string",
    [
        "Temperature (K) vs. time",
        "office fjord ffi",  # ligature candidates
        "cafe\u0301 n\u0303 a\u0308\u0301",  # combining marks, composed or stacked
        "Snow " + SNOWMAN + " and \u21c4 arrows",  # characters from fallback faces
        "\u0394T = 5 \u00b0C \u00b1 0.1",
    ],
)
def test_added_strings_extract_as_they_were_added(checked_pdf, pdf_text, string):
    s = core.Scene(400, 40)
    s.add_text(10, 25, string, 12)
    assert words(pdf_text(checked_pdf(s.to_pdf()))) == words(string)


def test_one_embedded_subset_with_a_text_map_per_face(checked_pdf, pdf_fonts, pdf_text):
    s = core.Scene(300, 120)
    for i in range(5):
        s.add_text(10, 15 + 12 * i, f"label {i}", 10)
    s.add_text(10, 80, "bold", 10, font="bold")
    s.add_text(10, 95, "x\u00b2 + y\u00b2", 10, font="math")  # a CFF face
    s.add_text(10, 110, "weather " + SNOWMAN, 10)
    data = checked_pdf(s.to_pdf())
    fonts = pdf_fonts(data)
    names = [f["name"].split("+", 1)[1] for f in fonts]
    assert len(names) == len(set(names)) == 4, fonts
    assert {"LiberationSans", "LiberationSans-Bold", "FiraMath-Regular"} <= set(names)
    for f in fonts:
        assert (f["emb"], f["sub"], f["uni"]) == ("yes", "yes", "yes"), f
        assert len(f["name"].split("+")[0]) == 6
    assert "CID Type 0C (OT)" in [f["type"] for f in fonts]
    text = pdf_text(data)
    for expected in ["label 4", "bold", "x\u00b2 + y\u00b2", "weather " + SNOWMAN]:
        assert expected in text


def test_subsets_are_small(checked_pdf):
    s = core.Scene(100, 30)
    s.add_text(5, 20, "small", 10)
    assert len(checked_pdf(s.to_pdf())) < 12_000


def test_characters_no_face_has_extract_as_one_character(pdf_text):
    s = core.Scene(300, 40)
    missing = "\U000f0001\U000f0002"  # private use: no face draws them
    assert len(s.missing_glyphs(missing)) == 2
    s.add_text(10, 25, "a" + missing + "b", 12)
    text = pdf_text(s.to_pdf()).strip()
    assert text == "a\U000f0001\U000f0001b"


def test_characters_xml_forbids_keep_the_document_readable(checked_pdf, pdf_text, rasterize):
    # Text goes out as glyph ids with a text map, metadata as UTF-16 strings, the XMP packet
    # as XML text with the forbidden characters replaced.
    forbidden = "\x00\x01\x0b\x1f\ufffe\uffff"
    s = core.Scene(200, 40)
    s.add_text(10, 25, "".join(f"{c}{ch}" for c, ch in zip("abcdef", forbidden)) + "g", 12)
    data = checked_pdf(s.to_pdf(tagged=True, title="T" + forbidden, alt="A" + forbidden))
    assert [ch for ch in pdf_text(data) if ch in "abcdefg"] == list("abcdefg")
    pdf = pikepdf.open(io.BytesIO(data))
    assert str(pdf.trailer.Info.Title) == "T" + forbidden
    assert str(pdf.Root.StructTreeRoot.K[0].Alt) == "A" + forbidden
    with pdf.open_metadata() as meta:
        assert meta.get("dc:title") == "T" + "\ufffd" * len(forbidden)
    for tool in ("poppler", "mupdf"):
        assert rasterize(data, 200, 40, tool).min() < 128  # the letters are drawn
