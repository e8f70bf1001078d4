// Style names as the callers spell them: line caps and joins, fill rules and marker codes.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/scene.h"

namespace corvane {

/// The marker shapes, one per marker code.
enum class MarkerShape : std::uint8_t {
  Circle,
  TriangleUp,
  TriangleDown,
  Square,
  Diamond,
  Plus,
  Cross,
};

// Every name is matched exactly and case-sensitively; an unknown name gives the default.

/// Cap by name: "round", "square", anything else butt.
CapStyle cap_from_name(std::string_view name);
/// Join by name: "miter", "bevel", anything else round.
JoinStyle join_from_name(std::string_view name);
/// Fill rule by name: "evenodd", anything else non-zero.
WindingRule fill_rule_from_name(std::string_view name);
/// Marker by code: "^", "v", "s", "D", "+", "x", anything else a circle.
MarkerShape marker_from_name(std::string_view name);

}  // namespace corvane
