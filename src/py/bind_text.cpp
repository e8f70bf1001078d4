// Font preferences and body face queries, and the Scene's text builder and measuring methods.
#include <string>
#include <tuple>
#include <vector>

#include "core/scene.h"
#include "py/args.h"
#include "py/convert.h"
#include "py/registry.h"
#include "py/scene_object.h"
#include "text/text.h"

namespace corvane::py {

namespace {

// ----------------------------------------------------------------------------
// Module functions
// ----------------------------------------------------------------------------

struct SetSansSerif {
  // Ordered list of family names; the first one installed on the host is used, per the docstring.
  std::vector<std::string> families;
};

// A module function, so self is unused; the list is moved into text::set_sans_serif, and the
// docstring says an empty list restores the default.
PyObject* set_sans_serif(PyObject*, SetSansSerif& args) {
  text::set_sans_serif(std::move(args.families));
  return none();
}

// Returns the configured list, or the default list when none is set, converted by to_py.
PyObject* get_sans_serif(PyObject*) {
  return to_py(text::get_sans_serif());
}

struct SetMathtextFontset {
  std::string name;
};

// The docstring says unknown names raise ValueError; nothing here checks the name before passing
// it on.
PyObject* set_mathtext_fontset(PyObject*, SetMathtextFontset& args) {
  text::set_mathtext_fontset(args.name);
  return none();
}

PyObject* get_mathtext_fontset(PyObject*) {
  return to_py(text::get_mathtext_fontset());
}

// resolve_body is called with the same (false, false) arguments as in body_font_bytes, so the
// reported name and the returned bytes describe the same face.
PyObject* resolved_font_name(PyObject*) {
  return to_py(text::resolve_body(false, false).family);
}

// Returns (selector, PostScript name) pairs, one for each body selector.
PyObject* resolved_font_variants(PyObject*) {
  return to_py(text::resolved_variants());
}

// font holds its bytes behind data, which is dereferenced for both the pointer and the length.
PyObject* body_font_bytes(PyObject*) {
  const FontData font = text::resolve_body(false, false).font;
  // The font bytes are copied into a new Python bytes object.
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(font.data->data()),
                                   static_cast<Py_ssize_t>(font.data->size()));
}

// ----------------------------------------------------------------------------
// Scene methods
// ----------------------------------------------------------------------------

struct AddText {
  double x = 0;
  double y = 0;
  std::string text;
  float size = 0;
  // Default colour is opaque black (alpha 255), matching color=... in the signature's docstring.
  Color color{0, 0, 0, 255};
  // The font kind passed to font_for_kind; the docstring lists body, bold, italic, bolditalic and
  // math.
  std::string font = "body";
};

PyObject* add_text(PyObject* self, AddText& args) {
  // Unlike add_path and the series builders, the access is taken before shaping, so shaping runs
  // while it is held.
  ExclusiveAccess access(self);
  TextNode node;
  // Shapes with the face selected by font_for_kind and fills in characters it lacks from
  // fallback_faces, producing the runs that the node draws.
  node.runs = text::shape_with_fallback(text::font_for_kind(args.font), text::fallback_faces(),
                                        args.text, args.size);
  node.x = args.x;
  node.y = args.y;
  node.color = args.color;
  // The origin and colour are stored on the node beside the runs; the runs themselves carry no
  // position.
  push_node(access.state(), std::move(node));
  return none();
}

struct MeasureText {
  std::string text;
  float size = 0;
  std::string font = "body";
};

PyObject* measure_text(PyObject* self, MeasureText& args) {
  SharedAccess access(self);
  // Shapes with the selected face alone, without fallback faces, so the width can differ from what
  // add_text draws when characters fall back.
  return to_py(text::measure_text(text::font_for_kind(args.font), args.text, args.size));
}

// Shared by font_vmetrics and text_decorations, which read different fields of the same VMetrics
// result.
struct SizeAndFont {
  float size = 0;
  std::string font = "body";
};

PyObject* font_vmetrics(PyObject* self, SizeAndFont& args) {
  SharedAccess access(self);
  const text::VMetrics m = text::font_vmetrics(text::font_for_kind(args.font), args.size);
  // ascent and descent are both positive, per the docstring.
  return to_py(std::tuple{m.ascent, m.descent, m.line_gap});
}

PyObject* text_decorations(PyObject* self, SizeAndFont& args) {
  SharedAccess access(self);
  // Same call as font_vmetrics; only the four decoration fields are returned.
  const text::VMetrics m = text::font_vmetrics(text::font_for_kind(args.font), args.size);
  return to_py(std::tuple{m.underline_offset, m.underline_thickness, m.strikeout_offset,
                          m.strikeout_thickness});
}

// Takes no size, because whether a face can draw a character does not depend on the type size.
struct MissingGlyphs {
  std::string text;
  std::string font = "body";
};

PyObject* missing_glyphs(PyObject* self, MissingGlyphs& args) {
  SharedAccess access(self);
  // Checks the same primary face and fallback_faces chain that add_text shapes with, so an empty
  // result means add_text has a glyph for every character.
  return to_py(text::missing_after_fallback(text::font_for_kind(args.font), text::fallback_faces(),
                                            args.text));
}

}  // namespace

// ----------------------------------------------------------------------------
// Entries
// ----------------------------------------------------------------------------

const Entry SET_SANS_SERIF =
    bind<"set_sans_serif(families)", &set_sans_serif, &SetSansSerif::families>(
        "Set the ordered list of preferred sans-serif families for body text. Each family is "
        "tried in order against the host's installed fonts and the first that exists wins; the "
        "built-in Liberation Sans is the guaranteed final fallback. An empty list restores the "
        "default (Arial, Helvetica, Liberation Sans).");

// Returns the configured list, or the default list when none is set.
const Entry GET_SANS_SERIF = bind_no_args<"get_sans_serif()", &get_sans_serif>(
    "The configured list of preferred sans-serif families, or the default list when none is "
    "set.");

const Entry SET_MATHTEXT_FONTSET =
    bind<"set_mathtext_fontset(name)", &set_mathtext_fontset, &SetMathtextFontset::name>(
        "Choose the math font set: \"sans\" (the default, Fira Math) or \"stix\" (STIX Two "
        "Math). Text added with font=\"math\" is drawn in its face. Unknown names raise "
        "ValueError.");

const Entry GET_MATHTEXT_FONTSET = bind_no_args<"get_mathtext_fontset()", &get_mathtext_fontset>(
    "The active math font set, \"sans\" or \"stix\".");

// Evaluated on every call, so it reflects the current set_sans_serif preferences.
const Entry RESOLVED_FONT_NAME = bind_no_args<"resolved_font_name()", &resolved_font_name>(
    "The family name the body font selector resolves to right now.");

// Two selectors reporting the same PostScript name mean the bold or italic face is missing.
const Entry RESOLVED_FONT_VARIANTS =
    bind_no_args<"resolved_font_variants()", &resolved_font_variants>(
        "What each of the four body selectors (body, body-bold, body-italic, body-bolditalic) "
        "resolves to, as (selector, PostScript name) pairs; a missing bold or italic face shows "
        "up as two selectors reporting the same face.");

// The bytes come from the same resolve_body call as resolved_font_name.
const Entry BODY_FONT_BYTES = bind_no_args<"body_font_bytes()", &body_font_bytes>(
    "The raw bytes of the resolved body font file, so that HTML backends can embed the same "
    "font as a web font.");

const Entry ADD_TEXT =
    bind<"add_text($self, x, y, text, size, color=..., font=\"body\")", &add_text, &AddText::x,
         &AddText::y, &AddText::text, &AddText::size, &AddText::color, &AddText::font>(
        "Add a run of text with its baseline origin at (x, y), size in points. color is an "
        "(r, g, b, a) tuple of 0-255 ints (default opaque black); font selects the body face "
        "(the resolved sans-serif; \"bold\", \"italic\" and \"bolditalic\" variants) or the "
        "math face (\"math\"). Characters the face lacks are drawn from fallback faces.");

// Measures without fallback faces, while add_text shapes with them.
const Entry MEASURE_TEXT = bind<"measure_text($self, text, size, font=\"body\")", &measure_text,
                                &MeasureText::text, &MeasureText::size, &MeasureText::font>(
    "The total horizontal advance of text at size in points, for layout (shaped with the "
    "selected face alone, without fallback faces).");

const Entry FONT_VMETRICS = bind<"font_vmetrics($self, size, font=\"body\")", &font_vmetrics,
                                 &SizeAndFont::size, &SizeAndFont::font>(
    "(ascent, descent, line_gap) of the selected face at size, in "
    "points; ascent and descent are both positive.");

// The values are in scene coordinates with y pointing down, so they can be added directly to a
// baseline y.
const Entry TEXT_DECORATIONS = bind<"text_decorations($self, size, font=\"body\")",
                                    &text_decorations, &SizeAndFont::size, &SizeAndFont::font>(
    "(underline_offset, underline_thickness, strikeout_offset, strikeout_thickness) at "
    "size: where to draw an underline and a strikeout, baseline-relative in scene "
    "coordinates (y down) so they add to a baseline directly, taken from the face's own "
    "post and OS/2 tables rather than a fraction of the type size.");

// Each missing character is listed once, in order of first occurrence.
const Entry MISSING_GLYPHS = bind<"missing_glyphs($self, text, font=\"body\")", &missing_glyphs,
                                  &MissingGlyphs::text, &MissingGlyphs::font>(
    "The characters of text that no available face can draw after the whole fallback "
    "chain, each once, in order. They are otherwise drawn as the empty .notdef box.");

}  // namespace corvane::py
