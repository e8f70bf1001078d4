// The round-join stroker against AGG's: with its arc points on the circle it gives AGG's
// outline vertex for vertex; by rotation its arcs stray from the circle as far outside as
// inside, by less than a chord's sagitta.
#include <agg_conv_adaptor_vcgen.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "round_stroke_p.h"

namespace corvane::raster {
namespace {

struct Vertex {
  unsigned cmd;
  double x, y;
};

template <class Source>
std::vector<Vertex> vertices_of(Source& source) {
  std::vector<Vertex> out;
  source.rewind(0);
  double x = 0, y = 0;
  for (unsigned cmd; !agg::is_stop(cmd = source.vertex(&x, &y));) out.push_back({cmd, x, y});
  return out;
}

// Polylines that reach every branch of the stroker: sharp and gentle turns both ways, reversals,
// repeated and nearly repeated points, collinear runs, lone points, closed polygons.
agg::path_storage random_path(std::mt19937& rng) {
  agg::path_storage path;
  std::uniform_real_distribution<double> coord(-20, 20);
  std::uniform_int_distribution<int> kind(0, 9);
  const int subpaths = 1 + static_cast<int>(rng() % 3);
  for (int s = 0; s < subpaths; ++s) {
    double x = coord(rng), y = coord(rng);
    path.move_to(x, y);
    const int n = static_cast<int>(rng() % 12);
    double px = x, py = y;
    for (int i = 0; i < n; ++i) {
      double nx = coord(rng), ny = coord(rng);
      switch (kind(rng)) {
        case 0:  // the same point again
          nx = px, ny = py;
          break;
        case 1:  // straight on
          nx = px + (px - x) * 0.5, ny = py + (py - y) * 0.5;
          break;
        case 2:  // straight back
          nx = x, ny = y;
          break;
        case 3:  // almost the same point
          nx = px + 1e-15, ny = py;
          break;
        case 4:  // a slight bend
          nx = px + (px - x) + 1e-3, ny = py + (py - y);
          break;
        default:
          break;
      }
      path.line_to(nx, ny);
      x = px, y = py;
      px = nx, py = ny;
    }
    if (rng() % 3 == 0) path.close_polygon();
  }
  return path;
}

TEST(raster_round_stroke_test, points_on_the_circle_give_the_stroker_outline) {
  std::mt19937 rng(11);
  const agg::line_cap_e caps[] = {agg::butt_cap, agg::square_cap, agg::round_cap};
  for (int trial = 0; trial < 3000; ++trial) {
    agg::path_storage path = random_path(rng);
    const double width = (trial % 7 == 0 ? -1.0 : 1.0) * std::ldexp(1.0, trial % 9 - 4);
    const double scale = std::ldexp(1.0, trial % 5 - 1);
    const agg::line_cap_e cap = caps[trial % 3];

    agg::conv_stroke<agg::path_storage> theirs(path);
    theirs.width(width);
    theirs.miter_limit(4.0);
    theirs.approximation_scale(scale);
    theirs.line_cap(cap);
    theirs.line_join(agg::round_join);
    theirs.inner_join(agg::inner_jag);

    agg::conv_adaptor_vcgen<agg::path_storage, RoundStroker> ours(path);
    ours.generator().width(width);
    ours.generator().approximation_scale(scale);
    ours.generator().line_cap(cap);
    ours.generator().points_on_circle(true);

    const std::vector<Vertex> a = vertices_of(theirs), b = vertices_of(ours);
    ASSERT_EQ(a.size(), b.size()) << "trial " << trial;
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(a[i].cmd, b[i].cmd) << "trial " << trial << " vertex " << i;
      ASSERT_EQ(a[i].x, b[i].x) << "trial " << trial << " vertex " << i;
      ASSERT_EQ(a[i].y, b[i].y) << "trial " << trial << " vertex " << i;
    }
  }
}

TEST(raster_round_stroke_test, rotated_arcs_stray_as_far_outside_the_circle_as_inside) {
  struct Case {
    double radius, start, turn, step;
  };
  const Case cases[] = {
      {1.0, 0.3, 2.0, 0.59},   {1.0, 0.3, -2.0, 0.59}, {0.5, -1.0, std::numbers::pi, 0.81},
      {3.0, 2.0, 6.2, 0.1},    {1.0, 0.0, 1.0, 0.5},   {1.0, 0.0, 0.9, 1.0},
      {2.0, 1.0, 6.28, 0.001}, {1.0, 4.0, -6.0, 0.7}};
  for (const Case& c : cases) {
    const double dx1 = c.radius * std::cos(c.start), dy1 = c.radius * std::sin(c.start);
    const double end = c.start + c.turn;
    const double dx2 = c.radius * std::cos(end), dy2 = c.radius * std::sin(end);
    RoundStroker::Points p;
    RoundStroker::arc(p, 5, 7, dx1, dy1, dx2, dy2, c.turn, c.step);
    const int inner = static_cast<int>(std::fabs(c.turn) / c.step);
    ASSERT_EQ(p.size(), static_cast<unsigned>(inner + 2)) << c.turn;
    EXPECT_EQ(p[0].x, 5 + dx1);
    EXPECT_EQ(p[0].y, 7 + dy1);
    EXPECT_EQ(p[p.size() - 1].x, 5 + dx2);
    EXPECT_EQ(p[p.size() - 1].y, 7 + dy2);
    const double phi = c.turn / (inner + 1);
    const double sagitta = c.radius * (1 - std::cos(phi / 2));
    for (unsigned i = 1; i + 1 < p.size(); ++i) {
      // Evenly turned, in the direction of the turn.
      const double a = std::atan2(p[i].y - 7, p[i].x - 5);
      EXPECT_NEAR(std::remainder(a - c.start - i * phi, 2 * std::numbers::pi), 0, 1e-9);
      // Outside the circle by as much as the chord to the next inner point dips inside.
      const double out = std::hypot(p[i].x - 5, p[i].y - 7) - c.radius;
      EXPECT_GT(out, 0);
      EXPECT_LT(out, sagitta);
      if (i + 2 < p.size()) {
        const double mx = (p[i].x + p[i + 1].x) / 2 - 5, my = (p[i].y + p[i + 1].y) / 2 - 7;
        EXPECT_NEAR(c.radius - std::hypot(mx, my), out, 1e-12 * c.radius) << c.turn;
      }
    }
  }
}

}  // namespace
}  // namespace corvane::raster
