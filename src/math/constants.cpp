// MATH constants of the main math face with the fallbacks for a face without them, and the face
// that supplies large operators, delimiters and radical signs.
#include "layout_p.h"

namespace corvane::math {

namespace {

// The fallback of each MathConstant, times size, in enum order; the percentages and
// displayOperatorMinHeight are handled where they are used.
constexpr float FALLBACK[] = {
    0.0f,    // ScriptPercentScaleDown
    0.0f,    // ScriptScriptPercentScaleDown
    1.4f,    // DisplayOperatorMinHeight
    0.25f,   // AxisHeight
    0.15f,   // SubscriptShiftDown
    0.4f,    // SubscriptTopMax
    0.05f,   // SubscriptBaselineDropMin
    0.45f,   // SuperscriptShiftUp
    0.125f,  // SuperscriptBottomMin
    0.3f,    // SuperscriptBaselineDropMax
    0.2f,    // SubSuperscriptGapMin
    0.35f,   // SuperscriptBottomMaxWithSubscript
    0.04f,   // SpaceAfterScript
    0.1f,    // UpperLimitGapMin
    0.15f,   // UpperLimitBaselineRiseMin
    0.1f,    // LowerLimitGapMin
    0.3f,    // LowerLimitBaselineDropMin
    0.4f,    // FractionNumeratorShiftUp
    0.4f,    // FractionDenominatorShiftDown
    0.04f,   // FractionNumeratorGapMin
    0.04f,   // FractionRuleThickness
    0.04f,   // FractionDenominatorGapMin
    0.05f,   // RadicalVerticalGap
    0.04f,   // RadicalRuleThickness
    0.04f,   // RadicalExtraAscender
    0.05f,   // RadicalKernBeforeDegree
    -0.1f,   // RadicalKernAfterDegree
    0.0f,    // RadicalDegreeBottomRaisePercent
};
static_assert(std::size(FALLBACK) ==
              static_cast<std::size_t>(MathConstant::RadicalDegreeBottomRaisePercent) + 1);

}  // namespace

float math_constant(const FaceSet& faces, MathConstant c, float size) {
  if (!faces.math.has_constants()) return FALLBACK[static_cast<int>(c)] * size;
  return faces.math.constant(c, size);
}

float axis_height(const FaceSet& faces, float size) {
  return math_constant(faces, MathConstant::AxisHeight, size);
}

OpGlyph op_face_glyph(const FaceSet& faces, char32_t c) {
  if (const auto g = faces.math.glyph(c)) return {&faces.math, *g, true};
  if (faces.stix) {
    if (const auto g = faces.stix->glyph(c)) return {&*faces.stix, *g, false};
  }
  return {&faces.math, 0, true};
}

}  // namespace corvane::math
