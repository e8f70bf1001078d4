// Glyph choice for math: the faces of one segment, the Mathematical Alphanumeric Symbols
// mapping with its exception tables, and the glyph boxes of the math, body and symbol faces.
#include "math/symbols.h"

#include <algorithm>

#include "core/utf8.h"

namespace corvane::math {

// ----------------------------------------------------------------------------
// Faces of a segment
// ----------------------------------------------------------------------------

std::optional<FaceSet> FaceSet::prepare(const text::MathFaces& faces) {
  // Without a parsed main math face no set is made; every other face is optional and is simply
  // left empty when it fails to parse.
  std::optional<MathFont> math = MathFont::parse(faces.math);
  if (!math) return std::nullopt;
  // The aggregate follows the member order (record, math face, STIX, body array, symbol face); the
  // empty slots are filled in below.
  FaceSet set{faces, std::move(*math), std::nullopt, {}, std::nullopt};
  if (faces.stix) set.stix = MathFont::parse(*faces.stix);
  // The array index is (bold ? 2 : 0) + (italic ? 1 : 0), so these four assignments must keep this
  // order for body_face to return the face its flags name.
  set.body[0] = MathFont::parse(faces.upright);
  set.body[1] = MathFont::parse(faces.italic_face);
  set.body[2] = MathFont::parse(faces.bold_face);
  set.body[3] = MathFont::parse(faces.bold_italic_face);
  set.symbol = MathFont::parse(faces.symbol);
  return set;
}

// Example: bold without italic gives index 2, the bold face; the slot may be empty, so callers
// check it before use.
const std::optional<MathFont>& FaceSet::body_face(bool bold, bool italic) const {
  return body[(bold ? 2 : 0) + (italic ? 1 : 0)];
}

// Returns bytes from the record itself, so it does not depend on whether the chosen body face
// parsed.
const FontData& FaceSet::text_face() const {
  if (faces.bold) return faces.italic ? faces.bold_italic_face : faces.bold_face;
  return faces.italic ? faces.italic_face : faces.upright;
}

// ----------------------------------------------------------------------------
// Alphanumeric mapping
// ----------------------------------------------------------------------------

namespace {

// One entry maps a plain letter to the code point used instead of the block's slot for that letter
// in one style.
struct Exception {
  char32_t from;
  char32_t to;
};

constexpr Exception BB_EXC[] = {{U'C', 0x2102}, {U'H', 0x210D}, {U'N', 0x2115}, {U'P', 0x2119},
                                {U'Q', 0x211A}, {U'R', 0x211D}, {U'Z', 0x2124}};
constexpr Exception SCRIPT_EXC[] = {{U'B', 0x212C}, {U'E', 0x2130}, {U'F', 0x2131}, {U'H', 0x210B},
                                    {U'I', 0x2110}, {U'L', 0x2112}, {U'M', 0x2133}, {U'R', 0x211B},
                                    {U'e', 0x212F}, {U'g', 0x210A}, {U'o', 0x2134}};
constexpr Exception FRAKTUR_EXC[] = {
    {U'C', 0x212D}, {U'H', 0x210C}, {U'I', 0x2111}, {U'R', 0x211C}, {U'Z', 0x2128}};

// Linear scan; the first matching entry wins, and an unlisted letter gives none so the caller
// falls back to the alphabet offsets.
template <std::size_t N>
std::optional<char32_t> look_up(const Exception (&table)[N], char32_t c) {
  for (const Exception& e : table) {
    if (e.from == c) return e.to;
  }
  return std::nullopt;
}

// The start of each style's capitals, small letters and digits in the block (0: unchanged).
struct Alphabet {
  char32_t capital;
  char32_t small;
  char32_t digit;
};

// Rows are indexed by the MathVariant value, so their order must follow the enum exactly; a zero
// digit start leaves digits unchanged in that style.
constexpr Alphabet ALPHABETS[] = {
    {0x1D434, 0x1D44E, 0},        // default
    {0, 0, 0},                    // roman
    {0x1D400, 0x1D41A, 0x1D7CE},  // bold
    {0x1D434, 0x1D44E, 0},        // italic
    {0x1D468, 0x1D482, 0},        // bold italic
    {0x1D538, 0x1D552, 0x1D7D8},  // double-struck
    {0x1D49C, 0x1D4B6, 0},        // script
    {0x1D504, 0x1D51E, 0},        // fraktur
    {0x1D5A0, 0x1D5BA, 0x1D7E2},  // sans-serif
    {0x1D5D4, 0x1D5EE, 0x1D7EC},  // sans-serif bold
    {0x1D670, 0x1D68A, 0x1D7F6},  // monospace
};

bool is_latin_capital(char32_t c) {
  return c >= U'A' && c <= U'Z';
}
bool is_latin_small(char32_t c) {
  return c >= U'a' && c <= U'z';
}
bool is_greek_small(char32_t c) {
  return c >= 0x03B1 && c <= 0x03C9;
}
bool is_greek_capital(char32_t c) {
  return c >= 0x0391 && c <= 0x03A9;
}

// Default and Italic share the exception for small h, the Greek offset and the upright Greek
// capitals.
bool is_italic_style(MathVariant style) {
  return style == MathVariant::Default || style == MathVariant::Italic;
}

}  // namespace

std::optional<char32_t> bb_exc(char32_t c) {
  return look_up(BB_EXC, c);
}
std::optional<char32_t> script_exc(char32_t c) {
  return look_up(SCRIPT_EXC, c);
}
std::optional<char32_t> fraktur_exc(char32_t c) {
  return look_up(FRAKTUR_EXC, c);
}
// Returning none means every style reaching the default case relies on the alphabet offsets alone.
std::optional<char32_t> styled_char(MathVariant, char32_t) {
  return std::nullopt;
}

char32_t map_alphanumeric(MathVariant style, char32_t c) {
  // Roman returns before any lookup, so its row of zeros is never used as an offset.
  if (style == MathVariant::Roman) return c;
  std::optional<char32_t> exception;
  switch (style) {
    case MathVariant::Default:
    case MathVariant::Italic:
      // In the italic styles only small h has an exception; every other letter uses the offsets.
      if (c == U'h') exception = 0x210E;
      break;
    case MathVariant::DoubleStruck:
      exception = bb_exc(c);
      break;
    case MathVariant::Script:
      exception = script_exc(c);
      break;
    case MathVariant::Fraktur:
      exception = fraktur_exc(c);
      break;
    default:
      exception = styled_char(style, c);
      break;
  }
  // An exception replaces the offset computation, so a listed letter never lands in the block.
  if (exception) return *exception;
  const Alphabet& a = ALPHABETS[static_cast<int>(style)];
  // Example: Bold 'C' gives 0x1D400 + 2 = 0x1D402; Bold 'b' gives 0x1D41A + 1 = 0x1D41B.
  if (is_latin_capital(c)) return a.capital + (c - U'A');
  if (is_latin_small(c)) return a.small + (c - U'a');
  // Rows with a zero digit start let digits fall through and come back as given.
  if (c >= U'0' && c <= U'9' && a.digit != 0) return a.digit + (c - U'0');
  // Small Greek maps to the italic Greek alphabet, which starts at U+1D6FC.
  if (is_italic_style(style) && is_greek_small(c)) return c + 0x1D34B;
  // Everything else, including Greek capitals and Greek small letters outside the italic styles,
  // is returned unchanged.
  return c;
}

// Besides the Latin and Greek letter ranges, six listed Greek-block code points count;
// styled_glyph_box uses this to pick the letter route.
bool is_math_letter(char32_t c) {
  return is_latin_capital(c) || is_latin_small(c) || is_greek_capital(c) || is_greek_small(c) ||
         c == 0x03D1 || c == 0x03D5 || c == 0x03D6 || c == 0x03F0 || c == 0x03F1 || c == 0x03F5;
}

bool is_body_char(char32_t c) {
  static constexpr char32_t LISTED[] = {
      U'!',   U'%',   U'\'',  U'(',   U')',   U'+',   U',',   U'.',   U'/',   U':',
      U';',   U'<',   U'=',   U'>',   U'?',   U'[',   U'\\',  U']',   U'|',   0x00AC,
      0x00B0, 0x00B1, 0x00B7, 0x00D7, 0x00F7, 0x2026, 0x2032, 0x2033, 0x2190, 0x2192,
      0x2194, 0x2202, 0x2212, 0x221E, 0x2248, 0x2260, 0x2261, 0x2264, 0x2265};
  // Digits are tested by range before the linear search of the list.
  if (c >= U'0' && c <= U'9') return true;
  return std::find(std::begin(LISTED), std::end(LISTED), c) != std::end(LISTED);
}

// ----------------------------------------------------------------------------
// Glyph boxes
// ----------------------------------------------------------------------------

GlyphRun single_glyph_run(const FontData& font, std::uint16_t glyph, char32_t c, float advance,
                          float size) {
  GlyphRun run;
  run.glyphs.push_back(PositionedGlyph{0.0f, 0.0f, advance, 0, glyph});
  run.text = utf8_of(c);
  run.font = font;
  run.size = size;
  return run;
}

namespace {

// The box of one glyph of `face`: advance, outline extents, one glyph-run drawing.
Layout glyph_box(const MathFont& face, std::uint16_t glyph, char32_t c, float size, float italic,
                 bool from_math_face) {
  // Bounds are in font units and are multiplied by s; the advance comes back already scaled to
  // `size`.
  const float s = face.scale(size);
  const GlyphBounds b = face.bounds(glyph);
  Layout box;
  box.width = face.advance(glyph, size);
  // Clamped at zero so a glyph lying wholly above the baseline reports no negative descent, and
  // one wholly below none negative ascent.
  box.ascent = std::max(b.y_max * s, 0.0f);
  box.descent = std::max(-b.y_min * s, 0.0f);
  box.italic = italic;
  // Both references name this one glyph; from_math_face records whether main-face kern lookups
  // apply to it.
  box.first = box.last = GlyphRef{from_math_face, glyph, size};
  box.draws.push_back(
      Draw{GlyphsDraw{single_glyph_run(face.font(), glyph, c, box.width, size)}, std::nullopt});
  return box;
}

}  // namespace

std::optional<Layout> plain_glyph_box(const std::optional<MathFont>& face, char32_t c,
                                      bool italic_flag, float size) {
  // A missing face and a missing glyph both give none, so the caller can try the next face.
  if (!face) return std::nullopt;
  const std::optional<std::uint16_t> glyph = face->glyph(c);
  if (!glyph) return std::nullopt;
  float italic = 0.0f;
  if (italic_flag) {
    const GlyphBounds b = face->bounds(*glyph);
    // The correction is the ink past the advance: x_max scaled to 11 with advance 10 gives 1; ink
    // inside the advance gives 0.
    italic = std::max(b.x_max * face->scale(size) - face->advance(*glyph, size), 0.0f);
  }
  return glyph_box(*face, *glyph, c, size, italic, false);
}

Layout math_glyph_box(const FaceSet& faces, char32_t c, float size) {
  if (const auto g = faces.math.glyph(c)) {
    return glyph_box(faces.math, *g, c, size, faces.math.italic(*g, size), true);
  }
  if (faces.stix) {
    if (const auto g = faces.stix->glyph(c)) {
      return glyph_box(*faces.stix, *g, c, size, faces.stix->italic(*g, size), false);
    }
  }
  // Glyph 0 of the math face is the last resort, so a box is always returned.
  return glyph_box(faces.math, 0, c, size, faces.math.italic(0, size), true);
}

Layout styled_glyph_box(const FaceSet& faces, char32_t c, MathVariant style, float size) {
  // With the record's STIX flag set, every character is mapped and taken from the math face,
  // bypassing the body and symbol faces.
  if (faces.faces.stix_set) return math_glyph_box(faces, map_alphanumeric(style, c), size);

  const auto math_route = [&]() -> Layout {
    const char32_t m = map_alphanumeric(style, c);
    // A character the style changes, or any math letter, goes to the math face; others try the
    // symbol face first, then the math face unmapped.
    if (m != c || is_math_letter(c)) return math_glyph_box(faces, m, size);
    if (auto box = plain_glyph_box(faces.symbol, c, false, size)) return std::move(*box);
    return math_glyph_box(faces, c, size);
  };
  const auto body_route = [&](bool bold, bool italic) -> Layout {
    // Body face first, then symbol face, then the math face with the mapped character; the italic
    // correction is computed only for an italic body face.
    if (auto box = plain_glyph_box(faces.body_face(bold, italic), c, italic, size)) {
      return std::move(*box);
    }
    if (auto box = plain_glyph_box(faces.symbol, c, false, size)) return std::move(*box);
    return math_glyph_box(faces, map_alphanumeric(style, c), size);
  };

  // Default and Italic force italic but take bold from the record; Roman follows both record
  // flags; styles outside these four skip the body faces.
  bool bold = false, italic = false;
  switch (style) {
    case MathVariant::Default:
    case MathVariant::Italic:
      bold = faces.faces.bold;
      italic = true;
      break;
    case MathVariant::Roman:
      bold = faces.faces.bold;
      italic = faces.faces.italic;
      break;
    case MathVariant::Bold:
      bold = true;
      break;
    case MathVariant::BoldItalic:
      bold = italic = true;
      break;
    default:
      return math_route();
  }
  if (is_math_letter(c)) {
    // Greek capitals and the Greek symbol letters stay upright in the italic styles.
    if (is_italic_style(style)) {
      // Example: Default 'A' and small alpha stay italic, while a Greek capital or a Greek symbol
      // letter is set upright.
      italic = is_latin_capital(c) || is_latin_small(c) || is_greek_small(c);
    }
    return body_route(bold, italic);
  }
  // Digits and listed punctuation stay upright in all four body styles, even Italic.
  if (is_body_char(c)) return body_route(bold, false);
  return math_route();
}

}  // namespace corvane::math
