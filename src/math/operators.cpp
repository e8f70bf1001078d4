// Large operators, and the axis-centred glyph they share with delimiters.
#include <algorithm>

#include "layout_p.h"
#include "math/layout.h"

namespace corvane::math {

// Centres a glyph, either the base or a larger variant, on the math axis. dy moves the scaled
// bounds' midpoint onto the axis. Example: with s·y_min = -2, s·y_max = 8 and axis 2.5, dy = 0.5,
// so ascent is 7.5 and descent 2.5, whose midpoint sits 2.5 above the baseline.
Layout axis_centred_glyph(const OpGlyph& op, std::uint16_t variant, char32_t c, float size,
                          float axis) {
  const MathFont& face = *op.face;
  const float s = face.scale(size);
  const GlyphBounds b = face.bounds(variant);
  const float dy = s * (b.y_min + b.y_max) / 2.0f - axis;
  Layout box;
  box.width = face.advance(variant, size);
  box.ascent = std::max(s * b.y_max - dy, 0.0f);
  box.descent = std::max(dy - s * b.y_min, 0.0f);
  // The base glyph is drawn as a text run; a variant is drawn as its outline, scaled by s, shifted
  // by dy and filled.
  if (variant == op.glyph) {
    GlyphRun run = single_glyph_run(face.font(), op.glyph, c, box.width, size);
    box.draws.push_back(Draw{GlyphsDraw{std::move(run), 0.0f, dy}, std::nullopt});
  } else {
    Outliner sink;
    sink.oy = dy;
    sink.s = s;
    face.draw(variant, sink);
    box.draws.push_back(Draw{FillDraw{std::move(sink.path)}, std::nullopt});
  }
  return box;
}

Layout op_glyph(const FaceSet& faces, char32_t c, bool display, float size) {
  const OpGlyph op = op_face_glyph(faces, c);
  std::uint16_t variant = op.glyph;
  if (display) {
    // In display style a taller variant is sought that reaches the font's minimum display-operator
    // height, or 1.4 × size when the font gives zero.
    float target = math_constant(faces, MathConstant::DisplayOperatorMinHeight, size);
    if (target == 0.0f) target = 1.4f * size;
    variant = op.face->vertical_variant(op.glyph, size, target);
  }
  Layout box = axis_centred_glyph(op, variant, c, size, axis_height(faces, size));
  box.italic = op.face->italic(variant, size);
  // Kerning applies only to the operator drawn as a run of the main math face's glyph.
  box.first = box.last = GlyphRef{variant == op.glyph && op.from_math_face, op.glyph, size};
  return box;
}

}  // namespace corvane::math
