// Glyph choice for math: the faces of one segment, the styled alphabets and the glyph boxes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "math/box.h"
#include "math/math_font.h"
#include "text/text.h"

namespace corvane::math {

/// The font style in effect, passed down to every glyph. A style command replaces the outer
/// style for its argument; styles never combine.
enum class MathVariant : std::uint8_t {
  Default = 0,  ///< math italic letters (the start value)
  Roman = 1,
  Bold = 2,
  Italic = 3,
  BoldItalic = 4,
  DoubleStruck = 5,
  Script = 6,
  Fraktur = 7,
  SansSerif = 8,
  SansSerifBold = 9,
  Monospace = 10,
};

/// The faces of one math segment, parsed when the segment's engine is built and dropped with
/// it. A face that fails to parse is absent.
struct FaceSet {
  text::MathFaces faces;            ///< the record the set was built from (flags, fallbacks)
  MathFont math;                    ///< the main math face: every MATH constant comes from it
  std::optional<MathFont> stix;     ///< STIX Two Math, present only in the "sans" set
  std::optional<MathFont> body[4];  ///< upright, italic, bold, bold italic
  std::optional<MathFont> symbol;   ///< the symbol face

  /// The faces of `faces`; none when its math face cannot be parsed.
  static std::optional<FaceSet> prepare(const text::MathFaces& faces);
  /// The body face for (bold, italic), when it parsed.
  const std::optional<MathFont>& body_face(bool bold, bool italic) const;
  /// The `FontData` of the body face chosen by the record's bold and italic flags.
  const FontData& text_face() const;
};

/// `bb_exc`: a letter's double-struck code point outside the alphanumeric block, or none.
std::optional<char32_t> bb_exc(char32_t c);
/// `script_exc`: a letter's script code point outside the alphanumeric block, or none.
std::optional<char32_t> script_exc(char32_t c);
/// `fraktur_exc`: a letter's fraktur code point outside the alphanumeric block, or none.
std::optional<char32_t> fraktur_exc(char32_t c);
/// `styled_char`: the exceptions of the remaining styles (there are none).
std::optional<char32_t> styled_char(MathVariant style, char32_t c);

/// M(style, c): the character asked of the math face for `c` in `style`, through the
/// Mathematical Alphanumeric Symbols block and its exception tables; `c` itself when the style
/// does not map it.
char32_t map_alphanumeric(MathVariant style, char32_t c);

/// Latin and Greek letters and the Greek symbol letters.
bool is_math_letter(char32_t c);
/// The digits and the punctuation, operators and symbols the body faces supply upright.
bool is_body_char(char32_t c);

/// A run of one glyph at x 0, y 0 with the given advance, cluster 0, `c` as its UTF-8 text,
/// the face's bytes (shared) and `size`.
GlyphRun single_glyph_run(const FontData& font, std::uint16_t glyph, char32_t c, float advance,
                          float size);

/// The box of `c` from `face`, or none when the face is absent or lacks the glyph. The italic
/// correction is the overhang past the advance when `italic_flag` is set, else 0; references
/// are never set.
std::optional<Layout> plain_glyph_box(const std::optional<MathFont>& face, char32_t c,
                                      bool italic_flag, float size);

/// The box of `c` from the math face, else from the STIX face, else glyph 0 of the math face.
/// Its references are set only for the math face.
Layout math_glyph_box(const FaceSet& faces, char32_t c, float size);

/// The box of `c` in `style`: the face chosen by the math font set, the style and the kind of
/// character (body faces, symbol face, math face).
Layout styled_glyph_box(const FaceSet& faces, char32_t c, MathVariant style, float size);

}  // namespace corvane::math
