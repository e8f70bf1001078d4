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

// The simplifier point by point, written plainly: squared maxima, a root of each per test.
std::vector<Point> reference_simplify(const std::vector<Point>& run, double t) {
  if (run.size() < 3 || !(t > 0)) return run;
  std::vector<Point> out{run[0]};
  Point o = run[0];
  bool has_dir = false;
  double dx = 0, dy = 0, dd = 0, ml = 0, mr = 0;
  const double t2 = t * t;
  for (std::size_t i = 1; i < run.size(); ++i) {
    const Point p = run[i], q = run[i - 1];
    if (!has_dir) {
      const double ex = p.x - o.x, ey = p.y - o.y;
      if (ex * ex + ey * ey > t2) {
        dx = ex, dy = ey, dd = ex * ex + ey * ey, has_dir = true;
      }
      continue;
    }
    const double vx = p.x - o.x, vy = p.y - o.y;
    const double s = dx * vx + dy * vy;
    const double perp2 = std::max(0.0, vx * vx + vy * vy - s * s / dd);
    const double c = dx * vy - dy * vx;
    if (c >= 0) ml = std::max(ml, perp2);
    bool emit = s < 0;
    if (!emit) {
      if (c < 0) mr = std::max(mr, perp2);
      emit = std::sqrt(ml) + std::sqrt(mr) > t;
    }
    if (!emit) continue;
    out.push_back(q);
    o = q;
    ml = mr = 0;
    const double ex = p.x - q.x, ey = p.y - q.y;
    has_dir = ex * ex + ey * ey > t2;
    if (has_dir) dx = ex, dy = ey, dd = ex * ex + ey * ey;
  }
  if (out.back().x != run.back().x || out.back().y != run.back().y) out.push_back(run.back());
  return out;
}

struct Line {
  std::vector<Point> points;
  std::vector<PathVerb> verbs;
};

Line reference_line(const std::vector<double>& xs, const std::vector<double>& ys, double t) {
  Line line;
  std::vector<Point> run;
  const auto flush = [&] {
    const std::vector<Point> kept = reference_simplify(run, t);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      line.points.push_back(kept[i]);
      line.verbs.push_back(i == 0 ? PathVerb::MoveTo : PathVerb::LineTo);
    }
    run.clear();
  };
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const Point p{xs[i], ys[i]};
    if (AxisMap::usable(p)) {
      run.push_back(p);
    } else {
      flush();
    }
  }
  flush();
  return line;
}

// Point sets that put the simplifier's decisions on their edges: distances exactly at the
// threshold or tied between points, both sides at half the threshold, turns right at the
// origin, values near overflow and underflow, and gaps anywhere in a batch.
struct SimplifyCase {
  const char* name;
  double t;
  std::vector<double> xs, ys;
};

std::vector<SimplifyCase> simplify_cases() {
  std::vector<SimplifyCase> cases;
  std::mt19937_64 rng(5);
  std::normal_distribution<double> normal(0, 1);
  std::uniform_int_distribution<int> pick(0, 15);
  const auto add = [&](const char* name, double t, std::size_t n, auto&& fn) {
    SimplifyCase c{name, t, {}, {}};
    for (std::size_t i = 0; i < n; ++i) {
      const Point p = fn(i);
      c.xs.push_back(p.x);
      c.ys.push_back(p.y);
    }
    cases.push_back(std::move(c));
  };
  for (const double t : {0.1, 0.5, 3.0}) {
    double y = 0;
    add("walk", t, 50000, [&](std::size_t i) {
      y += normal(rng) * 0.3;
      return Point{static_cast<double>(i) * 0.01, y};
    });
  }
  // Drifting sideways: every point raises its side's maximum.
  add("drift", 0.1, 50000, [&](std::size_t i) {
    const double k = static_cast<double>(i % 300);
    return Point{k * 0.001, k + 1e-3 * normal(rng)};
  });
  // Short runs along x whose points lie within a few units in the last place of the threshold
  // away on one side, or of half of it on both: the sum of the roots lands on either side of t.
  for (const double t : {0.1, 0.3, 1.0 / 3}) {
    std::uniform_int_distribution<int> ulps(-3, 3);
    std::size_t k = 0;
    bool both = false;
    add("at threshold", t, 40000, [&](std::size_t) {
      const std::size_t j = k++ % 21;
      if (j == 20) {
        both = !both;
        return Point{NAN, 0.0};
      }
      if (j < 2) return Point{static_cast<double>(j), 0.0};
      double y = both ? t / 2 : t;
      for (int u = ulps(rng); u != 0; u += u > 0 ? -1 : 1) y = std::nextafter(y, u > 0 ? 1.0 : 0.0);
      // Straight beside the origin (s = 0) the squared distance is exactly y².
      const double x = j % 3 == 0 ? 0.0 : static_cast<double>(j);
      return Point{x, both && pick(rng) < 8 ? -y : y};
    });
  }
  add("ties", 0.25, 20000, [&](std::size_t i) {
    return Point{static_cast<double>(i) * 0.5, (i / 16) % 2 ? 0.2 : -0.2};
  });
  add("back and forth", 0.1, 20000, [&](std::size_t i) {
    const double k = static_cast<double>(i % 23);
    return Point{k < 12 ? k : 23 - k, 0.0};
  });
  add("huge", 1e150, 20000, [&](std::size_t i) {
    return Point{static_cast<double>(i) * 1e152, normal(rng) * 1e151};
  });
  // Runs near the top of the range: a direction whose squared length is close to overflow,
  // points beside the origin about 0.6 t away on either side, and points whose |v|² overflows.
  std::size_t k = 0;
  add("near overflow", 1.3e154, 20000, [&](std::size_t) {
    const std::size_t j = k++ % 21;
    if (j == 20) return Point{NAN, 0.0};
    if (j < 2) return Point{static_cast<double>(j) * 1.31e154, 0.0};
    const double side = std::uniform_real_distribution<double>(0.5, 0.7)(rng) * 1.3e154;
    return Point{j % 4 == 0 ? 1.31e154 : 0.0, pick(rng) < 8 ? side : -side};
  });
  add("tiny", 1e-160, 20000, [&](std::size_t i) {
    return Point{static_cast<double>(i) * 1e-158, normal(rng) * 1e-159};
  });
  add("subnormal", 1e-320, 20000, [&](std::size_t i) {
    return Point{static_cast<double>(i) * 1e-318, normal(rng) * 1e-319};
  });
  add("huge threshold", 1e200, 5000, [&](std::size_t i) {
    return Point{normal(rng) * 1e300, normal(rng) * 1e300};
  });
  add("gaps", 0.1, 50000, [&](std::size_t i) {
    const double bad = pick(rng) == 0 ? (pick(rng) < 8 ? NAN : INFINITY) : 0.0;
    return Point{static_cast<double>(i) * 0.02 + bad, std::sin(static_cast<double>(i) * 0.01)};
  });
  add("smooth", 0.1, 200000, [&](std::size_t i) {
    const double u = static_cast<double>(i) * 2e-5;
    return Point{400 * u, 120 * std::sin(3 * u) + 1e-4 * normal(rng)};
  });
  // Lines long enough to be simplified in segments side by side: where the writers' states
  // meet soon, late or never, and gaps on and around the segments' borders.
  constexpr std::size_t SEG = std::size_t{1} << 17;
  {
    double y = 0;
    add("long noisy walk", 0.1, 4 * SEG + 777, [&](std::size_t i) {
      y += normal(rng) * 0.3;
      return Point{static_cast<double>(i) * 0.001, y};
    });
  }
  add("long smooth", 0.1, 3 * SEG + 5, [&](std::size_t i) {
    const double u = static_cast<double>(i) * 1e-6;
    return Point{400 * u, 120 * std::sin(3 * u)};
  });
  add("long straight", 0.5, 2 * SEG + 1, [&](std::size_t i) {
    return Point{static_cast<double>(i), 2.0 * static_cast<double>(i)};
  });
  add("long standing still", 0.5, 2 * SEG + 3, [&](std::size_t) { return Point{7, 7}; });
  {
    double y = 0;
    const std::size_t gaps[] = {SEG - 1, SEG, 2 * SEG + 1, 2 * SEG + 2, 3 * SEG - 2, 3 * SEG + 40};
    add("long walk with gaps", 0.5, 3 * SEG + 100, [&](std::size_t i) {
      y += normal(rng) * 0.2;
      for (std::size_t g : gaps) {
        if (i == g) return Point{NAN, y};
      }
      return Point{static_cast<double>(i) * 0.01, pick(rng) == 0 ? y + 5 : y};
    });
  }
  return cases;
}

TEST(series_test, simplified_lines_match_the_rule_point_by_point) {
  const AxisMap identity{ScaleFn::parse("linear"), ScaleFn::parse("linear"), 1, 0, 1, 0};
  for (const SimplifyCase& c : simplify_cases()) {
    SCOPED_TRACE(c.name);
    const Line expected = reference_line(c.xs, c.ys, c.t);
    for (const std::size_t threads : {std::size_t{1}, std::size_t{0}}) {
      set_pool_thread_limit(threads);
      const PathNode line = build_line(c.xs, c.ys, identity, StrokeStyle{}, true, c.t);
      EXPECT_TRUE(same_bits(line.path.points(), expected.points));
      EXPECT_EQ(line.path.verbs(), expected.verbs);
    }
    set_pool_thread_limit(0);
  }
}

}  // namespace
}  // namespace corvane
