// Parsed atoms and the parse context with its size rules.
#include "math/atoms.h"

#include <algorithm>

namespace corvane::math {

namespace {

// No script is set below this size, however deep.
constexpr float MIN_SCRIPT_SIZE = 4.0f;

}  // namespace

ParseContext ParseContext::nested() const {
  ParseContext out = *this;
  // Depth stops at MAX_NESTING instead of growing, so too_deep stays true however much deeper the
  // parse goes.
  out.depth = std::min(depth + 1, MAX_NESTING);
  return out;
}

std::pair<float, float> script_scales(const MathFont& math) {
  const float sd_raw = math.constant(MathConstant::ScriptPercentScaleDown, 0.0f);
  const float ssd_raw = math.constant(MathConstant::ScriptScriptPercentScaleDown, 0.0f);
  // A font value of 70 gives 0.7; a missing or non-positive value falls back to the default.
  const float sd = sd_raw > 0 ? sd_raw / 100.0f : 0.7f;
  const float ssd = ssd_raw > 0 ? ssd_raw / 100.0f : 0.5f;
  return {sd, ssd};
}

ParseContext child_context(const MathFont& math, const ParseContext& ctx) {
  const auto [sd, ssd] = script_scales(math);
  // The factor is relative to the current level, so sizes compound: 10 pt with sd 0.7 and ssd 0.5
  // gives 7 at level 1 and 5 at level 2, and level 2 keeps 5.
  const float f = ctx.level <= 0 ? sd : ctx.level == 1 ? ssd / sd : 1.0f;
  ParseContext out = ctx.nested();
  out.level = std::min(ctx.level + 1, 2);
  out.size = std::max(ctx.size * f, MIN_SCRIPT_SIZE);
  out.display = false;
  return out;
}

std::pair<int, float> script_child(const MathFont& math, int level, float size) {
  const auto [sd, ssd] = script_scales(math);
  // Level 0 maps to factor 1 here, unlike child_context.
  const float f = level == 1 ? ssd / sd : 1.0f;
  return {std::min(level + 1, 2), std::max(size * f, MIN_SCRIPT_SIZE)};
}

Item space_item(float width) {
  Item item;
  // Only the width is set. is_space makes assemble reset the previous class, so no automatic space
  // goes around it.
  item.layout.width = width;
  item.is_space = true;
  return item;
}

}  // namespace corvane::math
