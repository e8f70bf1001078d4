// Which strokes overlap themselves enough to be drawn on sub-pixel cells.
//
// Summing the signed coverage of an outline within a pixel before the non-zero rule counts a
// pixel where two pieces of one stroke overlap partly as covered twice. That is invisible where
// a stroke merely crosses itself, but a line that folds at every corner (dense noisy data, sharp
// V shapes) or runs back over itself comes out visibly too heavy. Such strokes are found here,
// from their centre line in device space, before they are stroked.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "raster_p.h"

namespace corvane::raster {

namespace {

// A stroke overlaps itself when its outline folds at one corner in this many or more: dense
// noisy lines fold at nearly every corner, a random walk of long steps at a few.
constexpr std::size_t FOLD_SHARE = 4;
// ... or when at least this share of its centre line runs alongside an earlier part of it: a
// line drawn back over itself comes to nearly a half, a random walk of long steps to about a
// tenth, a smooth curve to none.
constexpr double RETRACED_SHARE = 0.3;
// Alongside means within one grid cell (a stroke width), at least this many cells further
// along the line, and at most about 37 degrees from parallel either way.
constexpr double RETRACE_GAP_CELLS = 3.0;
constexpr double RETRACE_MIN_COS = 0.8;
// Bounds on the grid the centre line is walked through, and on the points sampled along it.
constexpr double GRID_CELLS_ACROSS = 512.0;
constexpr double MAX_SAMPLES = 4e6;

// The centre line: subpaths of device points, consecutive duplicates removed.
struct Run {
  std::vector<Point> points;
  bool closed = false;
};

std::vector<Run> centre_line(const Path& path, const AffineMatrix& transform) {
  std::vector<Run> runs;
  Run run;
  const auto flush = [&] {
    // A closed run that came back to its start has that point twice.
    std::vector<Point>& p = run.points;
    if (run.closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) {
      p.pop_back();
    }
    if (p.size() > 1) runs.push_back(std::move(run));
    run = Run{};
  };
  std::size_t point = 0;
  for (const PathVerb verb : path.verbs()) {
    if (verb == PathVerb::ClosePath) {
      run.closed = true;
      continue;
    }
    if (verb == PathVerb::MoveTo || run.closed) flush();
    // Curves count with their control points.
    for (int i = 0; i < PATH_VERB_POINTS[static_cast<int>(verb)]; ++i) {
      const Point p = transform.apply(path.points()[point++]);
      if (run.points.empty() || p.x != run.points.back().x || p.y != run.points.back().y) {
        run.points.push_back(p);
      }
    }
  }
  flush();
  return runs;
}

// Whether the outline folds at FOLD_SHARE of the corners or more. Where the inner offset lines
// of a turn would meet beyond the shorter of its two segments, the stroker joins them through
// the corner point instead, and the outline overlaps itself there.
bool folds_often(const std::vector<Run>& runs, double half_width) {
  const double h2 = half_width * half_width;
  std::size_t corners = 0, folds = 0;
  const auto corner = [&](Point a, Point b, Point c) {
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    const double l1 = ux * ux + uy * uy, l2 = vx * vx + vy * vy;
    const double cos_turn = (ux * vx + uy * vy) / std::sqrt(l1 * l2);
    // The inner lines meet half_width · tan(turn / 2) from the corner.
    ++corners;
    if (h2 * (1 - cos_turn) > std::min(l1, l2) * (1 + cos_turn)) ++folds;
  };
  for (const Run& run : runs) {
    const std::vector<Point>& p = run.points;
    const std::size_t n = p.size();
    for (std::size_t i = 1; i + 1 < n; ++i) corner(p[i - 1], p[i], p[i + 1]);
    if (run.closed && n > 2) {
      corner(p[n - 2], p[n - 1], p[0]);
      corner(p[n - 1], p[0], p[1]);
    }
  }
  return folds > 0 && folds * FOLD_SHARE >= corners;
}

// Whether RETRACED_SHARE of the centre line or more runs alongside earlier parts of it. The line
// is sampled every cell of a grid about a stroke width fine; each cell remembers where
// along the line, and in which direction, it was last visited.
bool retraces_often(const std::vector<Run>& runs, double width) {
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL, length = 0;
  for (const Run& run : runs) {
    for (std::size_t i = 0; i < run.points.size(); ++i) {
      const Point p = run.points[i];
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
      if (i > 0) {
        const double dx = p.x - run.points[i - 1].x, dy = p.y - run.points[i - 1].y;
        length += std::sqrt(dx * dx + dy * dy);
      }
    }
  }
  const double extent = std::max(x1 - x0, y1 - y0);
  if (!std::isfinite(extent) || !std::isfinite(length) || length <= 0) return false;
  const double cell = std::max({width, 1.0, extent / GRID_CELLS_ACROSS, length / MAX_SAMPLES});
  const auto cols = static_cast<std::size_t>((x1 - x0) / cell) + 1;
  const auto rows = static_cast<std::size_t>((y1 - y0) / cell) + 1;
  // Reused across calls on a thread; a cell stamped by an earlier call counts as unvisited.
  struct Visit {
    float along = 0, dx = 0, dy = 0;
    std::uint32_t stamp = 0;
  };
  thread_local std::vector<Visit> grid;
  thread_local std::uint32_t stamp = 0;
  if (++stamp == 0) {
    grid.clear();
    stamp = 1;
  }
  if (grid.size() < cols * rows) grid.resize(cols * rows);
  const double gap = RETRACE_GAP_CELLS * cell;
  const double per_cell = 1.0 / cell;
  double along = 0, samples = 0, retraced = 0;
  for (const Run& run : runs) {
    const std::size_t n = run.points.size();
    const std::size_t segments = run.closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
      const Point a = run.points[i], b = run.points[(i + 1) % n];
      const double len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
      const double dx = (b.x - a.x) / len, dy = (b.y - a.y) / len;
      const auto steps = static_cast<std::size_t>(std::ceil(len * per_cell));
      const double step = 1.0 / static_cast<double>(steps);
      for (std::size_t k = 0; k < steps; ++k) {
        const double t = static_cast<double>(k) * step;
        const double x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
        const auto c = std::min(static_cast<std::size_t>((x - x0) * per_cell), cols - 1);
        const auto r = std::min(static_cast<std::size_t>((y - y0) * per_cell), rows - 1);
        Visit& v = grid[r * cols + c];
        const double here = along + len * t;
        samples += 1;
        if (v.stamp == stamp && here - v.along > gap &&
            std::fabs(dx * v.dx + dy * v.dy) > RETRACE_MIN_COS) {
          retraced += 1;
        }
        v = {static_cast<float>(here), static_cast<float>(dx), static_cast<float>(dy), stamp};
      }
      along += len;
    }
    along += 2 * gap;  // a new subpath never runs alongside the end of the last one
  }
  return samples > 0 && retraced >= RETRACED_SHARE * samples;
}

}  // namespace

Overlap stroke_overlap(const Path& path, const StrokeStyle& style, const AffineMatrix& transform) {
  const double width = std::fabs(static_cast<float>(style.width)) *
                       std::sqrt(std::fabs(transform.a * transform.d - transform.b * transform.c));
  if (!std::isfinite(width) || width <= 0) return Overlap::None;
  const std::vector<Run> runs = centre_line(path, transform);
  std::size_t points = 0;
  for (const Run& run : runs) points += run.points.size();
  // A piece needs three points to overlap itself.
  if (points < 3) return Overlap::None;
  if (folds_often(runs, 0.5 * width)) return Overlap::Folds;
  return retraces_often(runs, width) ? Overlap::Retraces : Overlap::None;
}

std::optional<Path> without_repeated_segments(const Path& path) {
  // Segments as the stroker reads them, narrowed to f32, either way round.
  struct Key {
    float x0, y0, x1, y1;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      const auto bits = [](float v) {
        return static_cast<std::size_t>(std::bit_cast<std::uint32_t>(v));
      };
      std::size_t h = bits(k.x0);
      for (float v : {k.y0, k.x1, k.y1}) h = h * 0x9E3779B97F4A7C15ull + bits(v);
      return h ^ (h >> 29);
    }
  };
  for (PathVerb v : path.verbs()) {
    if (v == PathVerb::ClosePath) return std::nullopt;
  }
  std::unordered_set<Key, KeyHash> seen;
  seen.reserve(path.points().size());
  Path out;
  out.reserve(path.size(), path.points().size());
  Point pen{0, 0};
  bool moved = false;  // the pen has moved past a dropped segment
  bool dropped = false;
  path.for_each([&](PathCommand cmd) {
    const int n = PATH_VERB_POINTS[static_cast<int>(cmd.verb)];
    const Point end = cmd.pts[n - 1];
    if (cmd.verb == PathVerb::LineTo) {
      const Key key{static_cast<float>(pen.x), static_cast<float>(pen.y), static_cast<float>(end.x),
                    static_cast<float>(end.y)};
      const Key back{key.x1, key.y1, key.x0, key.y0};
      if (seen.count(key) || seen.count(back)) {
        pen = end;
        moved = dropped = true;
        return;
      }
      seen.insert(key);
    }
    if (moved && cmd.verb != PathVerb::MoveTo) out.move_to(pen);
    moved = false;
    switch (cmd.verb) {
      case PathVerb::MoveTo:
        out.move_to(end);
        break;
      case PathVerb::LineTo:
        out.line_to(end);
        break;
      case PathVerb::QuadTo:
        out.quad_to(cmd.pts[0], end);
        break;
      default:
        out.cubic_to(cmd.pts[0], cmd.pts[1], end);
        break;
    }
    pen = end;
  });
  if (!dropped) return std::nullopt;
  return out;
}

}  // namespace corvane::raster
