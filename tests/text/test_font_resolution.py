"""Body face preferences, the math font set and the fallback chain, as Python sees them."""
import io

import pytest
from fontTools.ttLib import TTFont

import _corvane_core as core

from .conftest import (NO_SUCH_FAMILY, builtin_body_bytes, face_of_kind, host_has, needs_dejavu,
                       ps_name, run_isolated)

DEFAULT = ["Arial", "Helvetica", "Liberation Sans"]
BUILTIN_VARIANTS = [("body", "LiberationSans-Regular"), ("body-bold", "LiberationSans-Bold"),
                    ("body-italic", "LiberationSans-Italic"),
                    ("body-bolditalic", "LiberationSans-BoldItalic")]


# ----------------------------------------------------------------------------
# Preferences
# ----------------------------------------------------------------------------

def test_fresh_process_defaults_and_no_font_work_at_import(tmp_path):
    # A font placed in the host directory after import but before the first text call is
    # found: the database is built by that call, not at import.
    late = tmp_path / "late.ttf"
    late.write_bytes(synthetic_face(builtin_body_bytes(), "Corvane Late", "Regular")[1])
    out = run_isolated(tmp_path, f"""
        import shutil
        state = [core.get_sans_serif(), core.get_mathtext_fontset()]
        shutil.copy({str(late)!r}, FONT_DIR)
        # Without Arial and Helvetica the default list reaches the database's own copy of
        # Liberation Sans, which reports the face's PostScript name.
        state += [core.resolved_font_name(), core.resolved_font_variants()]
        core.set_sans_serif(["Corvane Late"])
        print(json.dumps(state + [core.resolved_font_name()]))
    """)
    assert out == [DEFAULT, "sans", "Liberation Sans",
                   [["body", "LiberationSans"], ["body-bold", "LiberationSans-Bold"],
                    ["body-italic", "LiberationSans-Italic"],
                    ["body-bolditalic", "LiberationSans-BoldItalic"]],
                   "Corvane Late"]


def test_preference_list_round_trip_and_reset():
    core.set_sans_serif(("A", "B"))
    assert core.get_sans_serif() == ["A", "B"]
    core.set_sans_serif([])
    assert core.get_sans_serif() == DEFAULT


@pytest.mark.parametrize("bad", ["Liberation Sans", 3, ["ok", 4], [None], b"Arial"])
def test_set_sans_serif_rejects_non_str_lists_and_keeps_state(bad):
    core.set_sans_serif(["DejaVu Sans"])
    before = core.resolved_font_name()
    with pytest.raises(TypeError, match="^argument 'families': "):
        core.set_sans_serif(bad)
    assert core.get_sans_serif() == ["DejaVu Sans"]
    assert core.resolved_font_name() == before


@pytest.mark.parametrize("families", [[NO_SUCH_FAMILY], ["liberation sans"], ["LIBERATION SANS"],
                                      ["Liberation"], [""]])
def test_family_the_host_lacks_falls_back_to_builtin_liberation(families):
    # Names match exactly and case-sensitively; the hard fallback reports the table names.
    core.set_sans_serif(families)
    assert core.resolved_font_name() == "Liberation Sans"
    assert core.resolved_font_variants() == BUILTIN_VARIANTS
    # The built-in regular file itself calls its face "LiberationSans".
    assert ps_name(core.body_font_bytes()) == "LiberationSans"


@pytest.mark.skipif(host_has("Arial") or host_has("Helvetica"),
                    reason="the host has Arial or Helvetica")
def test_default_list_resolves_through_database_entry():
    assert core.resolved_font_name() == "Liberation Sans"
    # A database entry reports the face's own PostScript name, not the hard fallback's.
    assert core.resolved_font_variants()[0] == ("body", "LiberationSans")


@needs_dejavu
def test_host_family_wins_and_styles_follow_css_matching():
    core.set_sans_serif([NO_SUCH_FAMILY, "DejaVu Sans", "Liberation Sans"])
    assert core.resolved_font_name() == "DejaVu Sans"
    # DejaVu Sans has no italic: the italic query takes the oblique; the condensed and light
    # faces of the family lose on width and weight.
    assert core.resolved_font_variants() == [
        ("body", "DejaVuSans"), ("body-bold", "DejaVuSans-Bold"),
        ("body-italic", "DejaVuSans-Oblique"), ("body-bolditalic", "DejaVuSans-BoldOblique")]
    assert ps_name(core.body_font_bytes()) == "DejaVuSans"
    # Changing the list drops the cached faces.
    core.set_sans_serif(["Liberation Sans"])
    assert core.resolved_font_name() == "Liberation Sans"


# ----------------------------------------------------------------------------
# Face kinds and the math font set
# ----------------------------------------------------------------------------

@pytest.mark.parametrize("kind, expected", [
    ("body", "LiberationSans"), ("", "LiberationSans"),
    ("serif", "LiberationSans"), ("Bold", "LiberationSans"),
    ("Math", "LiberationSans"), ("bold", "LiberationSans-Bold"),
    ("body-bold", "LiberationSans-Bold"), ("semibold", "LiberationSans-Bold"),
    ("italic", "LiberationSans-Italic"), ("oblique", "LiberationSans-Italic"),
    ("bold italic", "LiberationSans-BoldItalic"), ("bolditalic", "LiberationSans-BoldItalic"),
    ("body-boldoblique", "LiberationSans-BoldItalic"), ("math", "FiraMath-Regular"),
])
def test_font_kind_selects_face_by_substrings(kind, expected):
    core.set_sans_serif([NO_SUCH_FAMILY])
    assert ps_name(face_of_kind(kind)) == expected


def test_math_font_set_switches_math_face():
    assert core.get_mathtext_fontset() == "sans"
    core.set_mathtext_fontset("stix")
    assert core.get_mathtext_fontset() == "stix"
    assert ps_name(face_of_kind("math")) == "STIXTwoMath"
    core.set_mathtext_fontset("sans")
    assert ps_name(face_of_kind("math")) == "FiraMath-Regular"


@pytest.mark.parametrize("name, message", [
    ("cm", 'unknown mathtext fontset "cm"; expected \'sans\' or \'stix\''),
    ("STIX", 'unknown mathtext fontset "STIX"; expected \'sans\' or \'stix\''),
    ("", 'unknown mathtext fontset ""; expected \'sans\' or \'stix\''),
    ('a"b\\c\n\t\x01', 'unknown mathtext fontset "a\\"b\\\\c\\n\\t\\u{1}"; '
                       'expected \'sans\' or \'stix\''),
])
def test_unknown_math_font_set_raises_and_keeps_flag(name, message):
    core.set_mathtext_fontset("stix")
    with pytest.raises(ValueError) as info:
        core.set_mathtext_fontset(name)
    assert str(info.value) == message
    assert core.get_mathtext_fontset() == "stix"


def test_math_font_set_name_must_be_str():
    with pytest.raises(TypeError, match="^argument 'name': "):
        core.set_mathtext_fontset(None)


@pytest.mark.parametrize("stix_first, expected", [(False, "DejaVuSans"),
                                                  (True, "STIXTwoMath")])
def test_fallback_chain_starts_with_math_face_of_first_use(tmp_path, stix_first, expected):
    # U+2603 is in STIX Two Math and DejaVu Sans but not in Fira Math or Liberation Sans, so
    # the face that draws it tells which math face heads the chain. The chain is built once:
    # switching the set afterwards does not change it.
    dejavu = {"DejaVuSans.ttf": _dejavu_bytes()}
    out = run_isolated(tmp_path, f"""
        import base64, re
        if {stix_first}:
            core.set_mathtext_fontset("stix")
        def middle_face():
            s = core.Scene(10, 10)
            s.add_text(0, 0, "a\\u2603b", 10)
            fonts = re.findall(r"base64,([^)]*)\\)", s.to_svg())
            return base64.b64encode(base64.b64decode(fonts[1])).decode()
        first = middle_face()
        core.set_mathtext_fontset("sans" if {stix_first} else "stix")
        print(json.dumps([first, middle_face()]))
    """, fonts=dejavu)
    import base64
    names = [ps_name(base64.b64decode(v)) for v in out]
    assert names == [expected, expected]


def _dejavu_bytes():
    if not host_has("DejaVu Sans"):
        pytest.skip("the host has no DejaVu Sans (fonts-dejavu-core)")
    core.set_sans_serif(["DejaVu Sans"])
    return core.body_font_bytes()


# ----------------------------------------------------------------------------
# Matching within a family (fontconfig and the directory scan)
# ----------------------------------------------------------------------------

def synthetic_face(base, family, style, weight=400, width_class=5, slant="normal"):
    """A copy of `base` renamed into `family`/`style` with the given OS/2 attributes;
    slant is normal, italic or oblique."""
    font = TTFont(io.BytesIO(base))
    ps = f"{family.replace(' ', '')}-{style.replace(' ', '')}"
    name = font["name"]
    name.names = [n for n in name.names if n.nameID not in (1, 2, 3, 4, 6, 16, 17, 21, 22)]
    for name_id, value in ((1, family), (2, style), (3, ps), (4, f"{family} {style}"), (6, ps)):
        name.setName(value, name_id, 3, 1, 0x409)
        name.setName(value, name_id, 1, 0, 0)
    os2 = font["OS/2"]
    os2.version = max(os2.version, 4)
    os2.usWeightClass = weight
    os2.usWidthClass = width_class
    selection = os2.fsSelection & ~((1 << 0) | (1 << 5) | (1 << 6) | (1 << 9))
    mac = font["head"].macStyle & ~3
    if slant == "italic":
        selection |= 1
        mac |= 2
    elif slant == "oblique":
        selection |= 1 << 9
    if weight >= 700:
        selection |= 1 << 5
        mac |= 1
    if selection & ((1 << 0) | (1 << 5)) == 0:
        selection |= 1 << 6
    os2.fsSelection = selection
    font["head"].macStyle = mac
    font["post"].italicAngle = -12.0 if slant != "normal" else 0.0
    out = io.BytesIO()
    font.save(out)
    return ps, out.getvalue()


# (family, [(style, weight, width class, slant)], expected (regular, bold, italic, bold italic))
FAMILIES = [
    # Style outranks weight: the bold italic query takes the regular-weight italic.
    ("Corvane Styles", [("Regular", 400, 5, "normal"), ("Bold", 700, 5, "normal"),
                        ("Italic", 400, 5, "italic"), ("Condensed", 400, 3, "normal"),
                        ("Light", 300, 5, "normal")],
     ("Regular", "Bold", "Italic", "Italic")),
    # Width outranks style and weight: no normal width, so the widest narrower face wins.
    ("Corvane Widths", [("Condensed", 400, 3, "normal"), ("SemiCondensed", 700, 4, "normal"),
                        ("Expanded", 400, 7, "normal"), ("ExpandedItalic", 400, 7, "italic")],
     ("SemiCondensed", "SemiCondensed", "SemiCondensed", "SemiCondensed")),
    # Italic takes oblique before normal; normal takes oblique before italic.
    ("Corvane Slants", [("Oblique", 400, 5, "oblique"), ("Italic", 700, 5, "italic")],
     ("Oblique", "Oblique", "Italic", "Italic")),
    # 400 looks at 500 first; 700 looks heavier first, then lighter.
    ("Corvane Weights", [("Light", 300, 5, "normal"), ("Medium", 500, 5, "normal"),
                         ("SemiBold", 600, 5, "normal")],
     ("Medium", "SemiBold", "Medium", "SemiBold")),
    ("Corvane Extremes", [("Thin", 100, 5, "normal"), ("Light", 300, 5, "normal"),
                          ("Black", 900, 5, "normal")],
     ("Light", "Black", "Light", "Black")),
]


@pytest.mark.parametrize("scan", [False, True], ids=["fontconfig", "scan"])
def test_closest_face_within_family(tmp_path, scan):
    base = builtin_body_bytes()
    fonts, expected = {}, {}
    for family, faces, wanted in FAMILIES:
        for style, weight, width, slant in faces:
            ps, data = synthetic_face(base, family, style, weight, width, slant)
            fonts[ps + ".ttf"] = data
        expected[family] = [f"{family.replace(' ', '')}-{s}" for s in wanted]
    out = run_isolated(tmp_path, f"""
        result = {{}}
        for family in {list(expected)!r}:
            core.set_sans_serif([family])
            result[family] = [core.resolved_font_name()] + [
                v[1] for v in core.resolved_font_variants()]
        print(json.dumps(result))
    """, fonts=fonts, scan=scan)
    assert out == {family: [family] + names for family, names in expected.items()}


def test_unreadable_family_file_is_skipped(tmp_path):
    base = builtin_body_bytes()
    ps_gone, gone = synthetic_face(base, "Corvane Gone", "Regular")
    ps_kept, kept = synthetic_face(base, "Corvane Kept", "Regular")
    out = run_isolated(tmp_path, """
        core.set_sans_serif(["Corvane Gone", "Corvane Kept"])
        first = core.resolved_font_name()
        os.remove(os.path.join(FONT_DIR, "gone.ttf"))
        open(os.path.join(FONT_DIR, "kept.ttf"), "r+b").close()
        core.set_sans_serif(["Corvane Gone", "Corvane Kept"])
        print(json.dumps([first, core.resolved_font_name(), core.resolved_font_variants()[0][1]]))
    """, fonts={"gone.ttf": gone, "kept.ttf": kept})
    assert out == ["Corvane Gone", "Corvane Kept", ps_kept]
