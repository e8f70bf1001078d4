// Shared fixtures of the math tests: face sets from built-in faces, probe boxes, and the MATH
// facts of the two math faces read with fontTools (tools/math_font_facts.py fira|stix CHAR...).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>
#include <vector>

#include "math/box.h"
#include "math/symbols.h"
#include "text/text.h"

namespace math_test {

inline corvane::FontData builtin_body(bool bold, bool italic) {
  return corvane::text::resolve_from_host({}, bold, italic).font;
}

/// The faces of a segment with the built-in body faces, so that no host font takes part; the
/// math face is STIX Two Math for the "stix" set and Fira Math for "sans", unless `math` is
/// given.
inline corvane::math::FaceSet faces_for(bool stix_set, bool bold = false, bool italic = false,
                                        const corvane::FontData* math = nullptr) {
  corvane::text::MathFaces f;
  f.upright = builtin_body(false, false);
  f.italic_face = builtin_body(false, true);
  f.bold_face = builtin_body(true, false);
  f.bold_italic_face = builtin_body(true, true);
  f.fallbacks = &corvane::text::fallback_faces();
  f.symbol = corvane::text::math_symbol_font();
  if (!stix_set) f.stix = corvane::text::stix_math_font();
  f.math = math       ? *math
           : stix_set ? corvane::text::stix_math_font()
                      : corvane::text::fira_math_font();
  f.bold = bold;
  f.italic = italic;
  f.stix_set = stix_set;
  return std::move(*corvane::math::FaceSet::prepare(f));
}

/// A box of the given metrics whose one drawing (an empty glyph run) shows where it was placed.
inline corvane::math::Layout probe(float width, float ascent, float descent, float italic = 0) {
  corvane::math::Layout box;
  box.width = width;
  box.ascent = ascent;
  box.descent = descent;
  box.italic = italic;
  box.draws.push_back({corvane::math::GlyphsDraw{}, std::nullopt});
  return box;
}

/// The offset of the glyph drawing `index` of a box.
inline std::pair<float, float> offset_of(const corvane::math::Layout& box, std::size_t index) {
  const auto& g = std::get<corvane::math::GlyphsDraw>(box.draws.at(index).shape);
  return {g.dx, g.dy};
}

/// The bounds (x0, y0, x1, y1) of every point of a path.
inline std::array<double, 4> path_bounds(const corvane::Path& path) {
  std::array<double, 4> b{1e300, 1e300, -1e300, -1e300};
  for (const corvane::Point& p : path.points()) {
    b[0] = std::min(b[0], p.x), b[1] = std::min(b[1], p.y);
    b[2] = std::max(b[2], p.x), b[3] = std::max(b[3], p.y);
  }
  return b;
}

/// One vertical variant: glyph id, advance measurement, advance width and y bounds.
struct Variant {
  std::uint16_t gid;
  float measure, advance, y_min, y_max;
};

/// The first variant whose measure at `size` (1000 units per em) reaches `height`, else the last.
inline Variant pick(const std::vector<Variant>& variants, float size, float height) {
  for (const Variant& v : variants) {
    if (v.measure * size / 1000.0f >= height) return v;
  }
  return variants.back();
}

/// The MATH constants of one face (font units, 1000 per em; percentages as percent).
struct Facts {
  const char* name;
  bool stix_set;
  float sd, ssd, display_op_min, axis;
  float sub_shift_down, sub_top_max, sub_drop_min, sup_shift_up, sup_bottom_min, sup_drop_max,
      sub_sup_gap_min, sup_bottom_max_with_sub, space_after_script;
  float upper_gap_min, upper_rise_min, lower_gap_min, lower_drop_min;
  float num_shift_up, den_shift_down, num_gap_min, rule, den_gap_min;
  float rad_gap, rad_rule, rad_extra, rad_kern_before, rad_kern_after, rad_raise;
  std::vector<Variant> paren_left, paren_right, radical, sum;
};

/// FiraMath-Regular.otf and STIXTwoMath-Regular.ttf. Variant lists are cut after the entries
/// the tests reach, and end with the largest variant.
inline const std::vector<Facts>& both_faces() {
  // clang-format off
  static const std::vector<Facts> facts = {
      {"fira",
       false,
       72, 58, 1500, 280,
       350, 527, 250, 400, 130, 360, 200, 527, 41,
       150, 150, 150, 600,
       450, 480, 80, 76, 80,
       96, 76, 76, 276, -400, 64,
       {{9, 991, 324, -215, 775}, {1574, 1320, 342, -380, 939}, {1575, 1648, 360, -544, 1103},
        {1576, 1976, 379, -708, 1267}, {1577, 2304, 397, -872, 1431},
        {1578, 2632, 415, -1036, 1595}, {1588, 5913, 599, -2676, 3236}},
       {{10, 991, 324, -215, 775}, {1589, 1320, 342, -380, 939}, {1590, 1648, 360, -544, 1103},
        {1591, 1976, 379, -708, 1267}, {1592, 2304, 397, -872, 1431},
        {1593, 2632, 415, -1036, 1595}, {1603, 5913, 599, -2676, 3236}},
       {{760, 1153, 649, -200, 952}, {1529, 1471, 667, -294, 1176},
        {1530, 1788, 686, -387, 1400}, {1531, 2105, 705, -480, 1624}},
       {{753, 863, 685, -151, 711}, {1521, 1528, 1280, -355, 1172}}},
      {"stix",
       true,
       70, 55, 1800, 258,
       210, 368, 160, 360, 120, 230, 150, 380, 40,
       135, 300, 135, 670,
       585, 585, 68, 68, 68,
       85, 68, 78, 65, -335, 55,
       {{1064, 933, 357, -196, 736}, {1301, 1187, 381, -323, 863}, {1302, 1427, 404, -443, 983},
        {1303, 1667, 427, -563, 1103}, {1304, 1907, 450, -683, 1223},
        {1305, 2145, 473, -802, 1342}, {1306, 2385, 496, -922, 1462},
        {1312, 3821, 633, -1640, 2180}},
       {{1065, 933, 357, -196, 736}, {1313, 1187, 381, -323, 863}, {1314, 1427, 404, -443, 983},
        {1315, 1667, 427, -563, 1103}, {1316, 1907, 450, -683, 1223},
        {1317, 2145, 473, -802, 1342}, {1318, 2385, 496, -922, 1462},
        {1324, 3821, 633, -1640, 2180}},
       {{1657, 1188, 794, -265, 922}, {1658, 1855, 1041, -265, 1589},
        {1659, 2371, 1177, -265, 2105}, {1660, 2892, 1170, -265, 2626}},
       {{1646, 1031, 936, -248, 782}, {1647, 1326, 1112, -406, 919}}},
  };
  // clang-format on
  return facts;
}

}  // namespace math_test
