// The PDF path builder's rules, command by command.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/scene.h"
#include "pdf_renderer_p.h"

namespace corvane::pdf {
namespace {

// The built path as text: one letter per element and its points.
std::string describe(const std::optional<WriterPath>& path) {
  // A rejected path prints as "absent", so rejections compare as one string.
  if (!path) return "absent";
  std::string out;
  std::size_t k = 0;
  // ops and xy run in parallel: k advances two coordinates per point, with M and L taking one
  // point, C three and Z none. NAME and POINTS are indexed by the enum value.
  for (WriterPath::Op op : path->ops) {
    static constexpr const char* NAME[] = {"M", "L", "C", "Z"};
    static constexpr int POINTS[] = {1, 1, 3, 0};
    out += NAME[static_cast<int>(op)];
    for (int i = 0; i < POINTS[static_cast<int>(op)]; ++i, k += 2) {
      // Coordinates are truncated to int; every case's expected points are whole numbers.
      out += ' ' + std::to_string(static_cast<int>(path->xy[k])) + ',' +
             std::to_string(static_cast<int>(path->xy[k + 1]));
    }
    // Every element ends with a space, hence the trailing space in each expected string.
    out += ' ';
  }
  return out;
}

// build is a plain function pointer, which the captureless lambdas below convert to.
struct Case {
  const char* name;
  void (*build)(Path&);
  const char* expected;
};

const Case CASES[] = {
    {"move after move replaces it",
     [](Path& p) {
       p.move_to({1, 2}), p.move_to({3, 4}), p.line_to({5, 6});
     },
     "M 3,4 L 5,6 "},
    {"segment at the start moves to the origin",
     [](Path& p) {
       p.line_to({1, 1});
     },
     "M 0,0 L 1,1 "},
    {"segment after a close starts at the closed contour's start",
     [](Path& p) {
       // The segment after the close first restarts at the closed contour's start (1,1).
       p.move_to({1, 1}), p.line_to({2, 2}), p.close(), p.line_to({3, 3});
     },
     "M 1,1 L 2,2 Z M 1,1 L 3,3 "},
    {"closes at the start and after a close are dropped",
     [](Path& p) {
       p.close(), p.move_to({1, 1}), p.line_to({2, 2}), p.close(), p.close();
     },
     "M 1,1 L 2,2 Z "},
    {"quadratic raised to a cubic",
     [](Path& p) {
       // Raising the quadratic to a cubic uses P0 + 2/3(Q−P0) = (2,2) and P2 + 2/3(Q−P2) = (6,0) +
       // (−2,2) = (4,2).
       p.move_to({0, 0}), p.quad_to({3, 3}, {6, 0});
     },
     "M 0,0 C 2,2 4,2 6,0 "},
    {"quadratic after a close starts from the contour's start",
     [](Path& p) {
       p.move_to({0, 0}), p.line_to({9, 9}), p.close(), p.quad_to({3, 3}, {6, 0});
     },
     "M 0,0 L 9,9 Z M 0,0 C 2,2 4,2 6,0 "},
    {"a lone move is too short",
     [](Path& p) {
       // A path needs at least one drawing element after its move.
       p.move_to({1, 1});
     },
     "absent"},
    {"two moves are one element",
     [](Path& p) {
       p.move_to({1, 1}), p.move_to({2, 2});
     },
     "absent"},
    {"NaN coordinate",
     [](Path& p) {
       // One NaN anywhere rejects the whole path, not just the segment.
       p.move_to({1, 1}), p.line_to({NAN, 1});
     },
     "absent"},
    {"NaN control point",
     [](Path& p) {
       p.move_to({1, 1}), p.quad_to({1, NAN}, {2, 2});
     },
     "absent"},
    {"beyond single precision",
     [](Path& p) {
       // 1e300 narrows to infinity in single precision, so the path is rejected.
       p.move_to({1, 1}), p.line_to({1e300, 1});
     },
     "absent"},
    {"empty path", [](Path&) {}, "absent"},
};

TEST(render_pdf_test, path_builder_rules) {
  for (const Case& c : CASES) {
    Path path;
    c.build(path);
    EXPECT_EQ(describe(to_pdf_path(path)), c.expected) << c.name;
  }
}

TEST(render_pdf_test, single_precision_narrowing_is_defined_everywhere) {
  // Out-of-range doubles give a signed infinity, NaN stays NaN, and the largest float passes
  // through exactly.
  EXPECT_EQ(to_f32(1e300), INFINITY);
  EXPECT_EQ(to_f32(-1e300), -INFINITY);
  EXPECT_TRUE(std::isnan(to_f32(NAN)));
  EXPECT_EQ(to_f32(3.5), 3.5f);
  EXPECT_EQ(to_f32(3.4028234663852886e38), 3.4028234663852886e38f);
}

TEST(render_pdf_test, stroke_widths_and_dashes) {
  StrokeStyle style;
  style.width = 1e300;
  // A width that narrows to infinity, or a zero width, yields no stroke at all.
  EXPECT_FALSE(to_pdf_stroke(style));
  style.width = 0;
  EXPECT_FALSE(to_pdf_stroke(style));
  style.width = -2;
  // A negative width is used by its magnitude. With the other fields at their defaults, the miter
  // limit comes out as 10.
  ASSERT_TRUE(to_pdf_stroke(style));
  EXPECT_EQ(to_pdf_stroke(style)->width, 2.0f);
  EXPECT_EQ(to_pdf_stroke(style)->miter_limit, 10.0f);
  // A dash pattern is dropped but the stroke is kept when the pattern has an odd count, a negative
  // or infinite entry, or all zeros. A zero dash with a positive gap stays.
  for (const auto& [dash, kept] :
       std::vector<std::pair<std::vector<float>, bool>>{{{3, 1}, true},
                                                        {{0, 10}, true},
                                                        {{0, 0}, false},
                                                        {{3, -1}, false},
                                                        {{1, 2, 3}, false},
                                                        {{INFINITY, 1}, false}}) {
    style.dash = dash;
    // Every case has at least two entries, so the message may read dash[1].
    EXPECT_EQ(!to_pdf_stroke(style)->dash.empty(), kept) << dash[0] << ' ' << dash[1];
  }
}

}  // namespace
}  // namespace corvane::pdf
