// Series builders over many chunks: one thread and several give the same nodes, point by point.
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/pool.h"
#include "core/series.h"

namespace corvane {
namespace {

// A noisy walk over positive x with gaps: NaN in y, x outside the log domain, and a stretch
// where every point is unusable, long enough to leave whole chunks without a point.
struct Walk {
  std::vector<double> xs, ys;
};

Walk make_walk(std::size_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> step(0, 0.02);
  Walk w;
  double y = 0;
  for (std::size_t i = 0; i < n; ++i) {
    y += step(rng);
    w.xs.push_back(std::pow(10.0, -2 + 5.0 * static_cast<double>(i) / static_cast<double>(n)));
    w.ys.push_back(i % 997 == 5 ? NAN : y);
  }
  for (std::size_t i = 0; i < n; i += 1201) w.xs[i] = -1.0;
  for (std::size_t i = n / 3; i < n / 3 + 5000; ++i) w.ys[i] = NAN;
  return w;
}

AxisMap log_x_map() {
  return {ScaleFn::parse("log"), ScaleFn::parse("symlog"), 80.0, 50.0, -120.0, 400.0};
}

struct Built {
  std::vector<Point> line_points, plain_points, markers, colored;
  std::vector<PathVerb> line_verbs, plain_verbs;
  std::vector<Color> colors;
};

Built build_all(const Walk& w, const std::vector<Color>& colors) {
  const AxisMap map = log_x_map();
  Built b;
  const PathNode line = build_line(w.xs, w.ys, map, StrokeStyle{}, true, 0.1);
  b.line_points = line.path.points();
  b.line_verbs = line.path.verbs();
  const PathNode plain = build_line(w.xs, w.ys, map, StrokeStyle{}, false, 0.1);
  b.plain_points = plain.path.points();
  b.plain_verbs = plain.path.verbs();
  b.markers = build_markers(w.xs, w.ys, map, "o", 3.0, Color{}, std::nullopt, 1.0).positions;
  MarkersNode colored = build_markers_colored(w.xs, w.ys, colors, map, "s", 3.0, std::nullopt, 1.0);
  b.colored = colored.positions;
  b.colors = colored.colors.value_or(std::vector<Color>{});
  return b;
}

bool same_bits(const std::vector<Point>& a, const std::vector<Point>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof(Point)) != 0) return false;
  }
  return true;
}

TEST(series_test, one_thread_and_several_build_the_same_nodes) {
  for (const std::size_t n : {std::size_t{4097}, std::size_t{60000}, std::size_t{200003}}) {
    const Walk w = make_walk(n, static_cast<unsigned>(n));
    std::vector<Color> colors(n);
    for (std::size_t i = 0; i < n; ++i) colors[i].r = static_cast<std::uint8_t>(i);
    set_pool_thread_limit(1);
    const Built one = build_all(w, colors);
    set_pool_thread_limit(0);
    const Built many = build_all(w, colors);
    SCOPED_TRACE(n);
    EXPECT_TRUE(same_bits(one.line_points, many.line_points));
    EXPECT_EQ(one.line_verbs, many.line_verbs);
    EXPECT_TRUE(same_bits(one.plain_points, many.plain_points));
    EXPECT_EQ(one.plain_verbs, many.plain_verbs);
    EXPECT_TRUE(same_bits(one.markers, many.markers));
    EXPECT_TRUE(same_bits(one.colored, many.colored));
    ASSERT_EQ(one.colors.size(), many.colors.size());
    for (std::size_t i = 0; i < one.colors.size(); ++i)
      EXPECT_EQ(one.colors[i].r, many.colors[i].r);
  }
}

// Busy threads beside the builder get its helpers descheduled in the middle of a chunk, which
// the builder then maps again on its own.
TEST(series_test, crowded_machine_builds_the_same_nodes) {
  const Walk w = make_walk(300000, 11);
  const std::vector<Color> colors(w.xs.size());
  set_pool_thread_limit(1);
  const Built one = build_all(w, colors);
  set_pool_thread_limit(0);
  std::atomic<bool> stop{false};
  std::vector<std::thread> crowd;
  for (unsigned i = 0; i < 2 * std::thread::hardware_concurrency(); ++i) {
    crowd.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  }
  for (int round = 0; round < 5; ++round) {
    const Built many = build_all(w, colors);
    EXPECT_TRUE(same_bits(one.line_points, many.line_points));
    EXPECT_TRUE(same_bits(one.plain_points, many.plain_points));
    EXPECT_TRUE(same_bits(one.markers, many.markers));
    EXPECT_TRUE(same_bits(one.colored, many.colored));
  }
  stop = true;
  for (auto& t : crowd) t.join();
}

TEST(series_test, bulk_mapping_equals_mapping_each_point) {
  const Walk w = make_walk(100000, 7);
  const AxisMap map = log_x_map();
  std::vector<Point> expected;
  std::vector<PathVerb> verbs;
  bool in_run = false;
  for (std::size_t i = 0; i < w.xs.size(); ++i) {
    const Point p = map(w.xs[i], w.ys[i]);
    if (!AxisMap::usable(p)) {
      in_run = false;
      continue;
    }
    expected.push_back(p);
    verbs.push_back(in_run ? PathVerb::LineTo : PathVerb::MoveTo);
    in_run = true;
  }
  const PathNode plain = build_line(w.xs, w.ys, map, StrokeStyle{}, false, 0.1);
  EXPECT_TRUE(same_bits(plain.path.points(), expected));
  EXPECT_EQ(plain.path.verbs(), verbs);
  const MarkersNode markers = build_markers(w.xs, w.ys, map, "o", 3.0, Color{}, std::nullopt, 1.0);
  EXPECT_TRUE(same_bits(markers.positions, expected));
}

}  // namespace
}  // namespace corvane
