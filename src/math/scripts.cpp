// Scripts beside a base (with cut-in kerns) and above and below it (limits).
#include <algorithm>

#include "layout_p.h"
#include "math/layout.h"

namespace corvane::math {

namespace {

// The cut-in kern of a set reference's glyph in the main math face at its own size.
float kern(const FaceSet& faces, const GlyphRef& ref, KernCorner corner, float height) {
  return ref.is_set() ? faces.math.math_kern(ref.glyph, corner, height, ref.size) : 0.0f;
}

}  // namespace

// ----------------------------------------------------------------------------
// Beside the base
// ----------------------------------------------------------------------------

Layout attach_scripts(const FaceSet& faces, Layout base, std::optional<Layout> sup,
                      std::optional<Layout> sub, float size) {
  const auto c = [&](MathConstant k) { return math_constant(faces, k, size); };
  Layout out;
  // The combined atom keeps the base's references and italic correction, so that a further
  // script attaches to the base's glyphs.
  out.first = base.first;
  out.last = base.last;
  out.italic = base.italic;
  out.width = base.width;
  out.ascent = std::max(base.ascent, 0.0f);
  out.descent = std::max(base.descent, 0.0f);
  const float bw = base.width, ba = base.ascent, bd = base.descent, bi = base.italic;
  const GlyphRef last = base.last;
  place(out.draws, std::move(base), 0.0f, 0.0f);
  if (!sup && !sub) return out;

  const float space_after = c(MathConstant::SpaceAfterScript);
  float u = 0.0f, d = 0.0f;  // superscript shift up, subscript shift down
  float sup_x = 0.0f, sub_x = 0.0f;
  if (sup) {
    u = std::max({c(MathConstant::SuperscriptShiftUp),
                  ba - c(MathConstant::SuperscriptBaselineDropMax),
                  c(MathConstant::SuperscriptBottomMin) + sup->descent});
  }
  if (sub) {
    d = std::max(c(MathConstant::SubscriptShiftDown),
                 bd + c(MathConstant::SubscriptBaselineDropMin));
  }
  if (sub && !sup) {
    d = std::max(d, sub->ascent - c(MathConstant::SubscriptTopMax));
  } else if (sub && sup) {
    const float gap = (u - sup->descent) - (sub->ascent - d);
    const float gap_min = c(MathConstant::SubSuperscriptGapMin);
    if (gap < gap_min) {
      d += gap_min - gap;
      const float delta = c(MathConstant::SuperscriptBottomMaxWithSubscript) - (u - sup->descent);
      if (delta > 0) {
        u += delta;
        d -= delta;
      }
    }
  }
  // A superscript starts after the base's italic correction, a subscript does not.
  if (sup) {
    sup_x = bw + bi + kern(faces, last, KernCorner::TopRight, u) +
            kern(faces, sup->first, KernCorner::BottomLeft, u);
  }
  if (sub) {
    sub_x = bw + kern(faces, last, KernCorner::BottomRight, -d) +
            kern(faces, sub->first, KernCorner::TopLeft, -d);
  }
  const float sup_end = sup ? sup_x + sup->width : 0.0f;
  const float sub_end = sub ? sub_x + sub->width : 0.0f;
  out.width = (sup && sub ? std::max(sup_end, sub_end) : sup ? sup_end : sub_end) + space_after;

  // Only the far side of each script counts: a superscript reaching below the baseline, or a
  // subscript above it, does not change the descent or the ascent.
  if (sup) {
    out.ascent = std::max(out.ascent, u + sup->ascent);
    place(out.draws, std::move(*sup), sup_x, -u);
  }
  if (sub) {
    out.descent = std::max(out.descent, d + sub->descent);
    place(out.draws, std::move(*sub), sub_x, d);
  }
  return out;
}

// ----------------------------------------------------------------------------
// Above and below the base
// ----------------------------------------------------------------------------

Layout attach_limits(const FaceSet& faces, Layout base, std::optional<Layout> sup,
                     std::optional<Layout> sub, float size) {
  const auto c = [&](MathConstant k) { return math_constant(faces, k, size); };
  float w = base.width;
  if (sup) w = std::max(w, sup->width);
  if (sub) w = std::max(w, sub->width);
  Layout out;
  out.width = w;
  out.ascent = base.ascent;
  out.descent = base.descent;
  const float ba = base.ascent, bd = base.descent;
  const float bx = (w - base.width) / 2.0f;
  place(out.draws, std::move(base), bx, 0.0f);
  if (sup) {
    const float u = std::max(ba + c(MathConstant::UpperLimitGapMin) + sup->descent,
                             ba + c(MathConstant::UpperLimitBaselineRiseMin));
    out.ascent = std::max(out.ascent, u + sup->ascent);
    const float x = (w - sup->width) / 2.0f;
    place(out.draws, std::move(*sup), x, -u);
  }
  if (sub) {
    const float d = std::max(bd + c(MathConstant::LowerLimitGapMin) + sub->ascent,
                             bd + c(MathConstant::LowerLimitBaselineDropMin));
    out.descent = std::max(out.descent, d + sub->descent);
    const float x = (w - sub->width) / 2.0f;
    place(out.draws, std::move(*sub), x, d);
  }
  return out;
}

}  // namespace corvane::math
