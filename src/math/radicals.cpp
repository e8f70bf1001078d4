// Radicals: the sign stretched over the radicand, its rule, and the optional degree.
#include <algorithm>

#include "layout_p.h"
#include "math/layout.h"

namespace corvane::math {

Layout make_radical(const FaceSet& faces, Layout radicand, std::optional<Layout> index,
                    float size) {
  const auto c = [&](MathConstant k) { return math_constant(faces, k, size); };
  const float gap = c(MathConstant::RadicalVerticalGap);
  const float t = c(MathConstant::RadicalRuleThickness);
  const float extra = c(MathConstant::RadicalExtraAscender);
  const float kern_before = c(MathConstant::RadicalKernBeforeDegree);
  const float kern_after = c(MathConstant::RadicalKernAfterDegree);
  const float raise =
      faces.math.has_constants()
          ? faces.math.constant(MathConstant::RadicalDegreeBottomRaisePercent, size) / 100.0f
          : 0.6f;

  const float top = gap + radicand.ascent + t;  // height of the top of the rule
  const float needed = radicand.ascent + radicand.descent + gap + t;
  const OpGlyph sign = op_face_glyph(faces, 0x221A);
  const std::uint16_t v = sign.face->vertical_variant(sign.glyph, size, needed);
  const GlyphBounds b = sign.face->bounds(v);
  const float s = sign.face->scale(size);
  const float adv = sign.face->advance(v, size);
  const float e = index ? std::max(index->width + kern_before + kern_after, 0.0f) : 0.0f;

  Layout out;
  out.width = e + adv + radicand.width;
  out.ascent = extra + top;
  out.descent = std::max(radicand.descent, s * (b.y_max - b.y_min) - top);
  // The sign is always a path, placed so that its top is at the top of the rule.
  Outliner sink;
  sink.ox = e;
  sink.oy = s * b.y_max - top;
  sink.s = s;
  sign.face->draw(v, sink);
  out.draws.push_back(Draw{FillDraw{std::move(sink.path)}, std::nullopt});
  out.draws.push_back(
      Draw{FillDraw{rect_path(e + adv, -top, e + adv + radicand.width, -(gap + radicand.ascent))},
           std::nullopt});
  place(out.draws, std::move(radicand), e + adv, 0.0f);
  if (index) {
    const float x = std::max(e - std::max(kern_after, 0.0f) - index->width, 0.0f);
    const float y = -(raise * top + index->descent);
    place(out.draws, std::move(*index), x, y);
  }
  return out;
}

}  // namespace corvane::math
