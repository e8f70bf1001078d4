// Fractions with a rule, and the rule-less stack of \binom.
#include <algorithm>

#include "layout_p.h"
#include "math/layout.h"

namespace corvane::math {

Layout make_fraction(const FaceSet& faces, Layout num, Layout den, bool rule, float size) {
  const auto c = [&](MathConstant k) { return math_constant(faces, k, size); };
  const float a = axis_height(faces, size);
  // Without a rule the half thickness stays 0, and both parts keep a fixed 0.05 × size from the
  // axis.
  float h = 0.0f, gap_num = 0.05f * size, gap_den = 0.05f * size;
  if (rule) {
    h = c(MathConstant::FractionRuleThickness) / 2.0f;
    gap_num = c(MathConstant::FractionNumeratorGapMin);
    gap_den = c(MathConstant::FractionDenominatorGapMin);
  }
  const float up =
      std::max(c(MathConstant::FractionNumeratorShiftUp), num.descent + a + h + gap_num);
  // This mirrors `up`: the denominator's top must sit at least gap_den below the rule's bottom
  // edge, at −a + h.
  const float down =
      std::max(c(MathConstant::FractionDenominatorShiftDown), den.ascent - a + h + gap_den);
  const float pad = 0.12f * size;
  const float w = std::max(num.width, den.width);
  Layout out;
  out.width = w + 2.0f * pad;
  out.ascent = up + num.ascent;
  out.descent = down + den.descent;
  const float num_x = (w - num.width) / 2.0f + pad;
  const float den_x = (w - den.width) / 2.0f + pad;
  place(out.draws, std::move(num), num_x, -up);
  place(out.draws, std::move(den), den_x, down);
  if (rule) {
    // The rule is inset by pad/4 at each end, so it overhangs the wider part by three quarters of
    // the pad. It spans y = −a − h to −a + h, centred on the axis.
    out.draws.push_back(Draw{
        FillDraw{rect_path(pad / 4.0f, -a - h, w + 2.0f * pad - pad / 4.0f, h - a)}, std::nullopt});
  }
  return out;
}

Layout make_binom(const FaceSet& faces, Layout top, Layout bottom, float size) {
  return make_delim(faces, make_fraction(faces, std::move(top), std::move(bottom), false, size),
                    U'(', U')', size);
}

}  // namespace corvane::math
