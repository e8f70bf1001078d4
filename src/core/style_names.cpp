// Style names: the one place each name is read.
#include "core/style_names.h"

namespace corvane {

// Names are compared by exact equality, with no trimming or case folding, so "Round" or " round"
// falls through to butt.
CapStyle cap_from_name(std::string_view name) {
  if (name == "round") return CapStyle::Round;
  if (name == "square") return CapStyle::Square;
  return CapStyle::Butt;
}

JoinStyle join_from_name(std::string_view name) {
  if (name == "miter") return JoinStyle::Miter;
  if (name == "bevel") return JoinStyle::Bevel;
  return JoinStyle::Round;
}

// Only the exact spelling "evenodd" selects even-odd; "even-odd" or "EvenOdd" give non-zero.
WindingRule fill_rule_from_name(std::string_view name) {
  return name == "evenodd" ? WindingRule::EvenOdd : WindingRule::NonZero;
}

MarkerShape marker_from_name(std::string_view name) {
  // Each code is compared as a whole string, so "^^" or "S" match nothing and fall through to a
  // circle.
  if (name == "^") return MarkerShape::TriangleUp;
  if (name == "v") return MarkerShape::TriangleDown;
  if (name == "s") return MarkerShape::Square;
  if (name == "D") return MarkerShape::Diamond;
  if (name == "+") return MarkerShape::Plus;
  if (name == "x") return MarkerShape::Cross;
  return MarkerShape::Circle;
}

}  // namespace corvane
