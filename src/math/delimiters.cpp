// Stretchy delimiters and content between them.
#include <algorithm>

#include "layout_p.h"
#include "math/layout.h"

namespace corvane::math {

Layout stretchy_delim(const FaceSet& faces, char32_t c, float size, float min_height, float axis) {
  const OpGlyph op = op_face_glyph(faces, c);
  // Beyond the largest variant the delimiter stays at that variant's size: no assembly.
  const std::uint16_t variant = op.face->vertical_variant(op.glyph, size, min_height);
  return axis_centred_glyph(op, variant, c, size, axis);
}

Layout make_delim(const FaceSet& faces, Layout content, char32_t left, char32_t right, float size) {
  const float a = axis_height(faces, size);
  // Tall enough to reach the content's farther extent from the axis on both sides.
  const float target = std::max(2.0f * std::max(content.ascent - a, content.descent + a), 0.0f);
  const float gap = 0.05f * size;
  Layout out;
  float x = 0.0f;
  if (left == U'.') {
    out.ascent = std::max(content.ascent, 0.0f);
    out.descent = std::max(content.descent, 0.0f);
    out.first = content.first;
  } else {
    Layout l = stretchy_delim(faces, left, size, target, a);
    out.ascent = std::max(l.ascent, content.ascent);
    out.descent = std::max(l.descent, content.descent);
    out.first = l.first;
    x = l.width + gap;
    place(out.draws, std::move(l), 0.0f, 0.0f);
  }
  out.last = content.last;
  out.italic = content.italic;
  const float pen = x + content.width;
  place(out.draws, std::move(content), x, 0.0f);
  out.width = pen;
  if (right != U'.') {
    Layout r = stretchy_delim(faces, right, size, target, a);
    out.width = pen + gap + r.width;
    out.ascent = std::max(out.ascent, r.ascent);
    out.descent = std::max(out.descent, r.descent);
    out.italic = r.italic;
    out.last = r.last;
    place(out.draws, std::move(r), pen + gap, 0.0f);
  }
  return out;
}

}  // namespace corvane::math
