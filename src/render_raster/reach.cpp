// Geometry far beyond any raster: curve pieces that cannot reach the drawable area become chords
// before flattening, and huge round joins and caps get a bounded number of points.
#include <agg_path_storage.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "raster_p.h"

namespace corvane::raster {

namespace {

// Splits of one curve; each halves it, so 64 take any finite curve to below a pixel.
constexpr int MAX_SPLITS = 64;
// Points of a full turn of a round join or cap, at most; the rasterizer's own tolerance asks
// for more only for arcs wider than any raster (about 7 million pixels).
constexpr double MAX_TURN_POINTS = 16384.0;

struct Xy {
  double x = 0;
  double y = 0;
};

Xy mid(Xy a, Xy b) {
  return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}

// Where the device-space bounding box of `pts` lies against the reach box.
enum class Side { Inside, Outside, Across };

class Reach {
 public:
  Reach(const agg::trans_affine& to_device, double lo, double hi)
      : to_device_(to_device), lo_(lo), hi_(hi) {}

  template <std::size_t N>
  Side side(const std::array<Xy, N>& pts) const {
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (Xy p : pts) {
      to_device_.transform(&p.x, &p.y);
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    if (x0 >= lo_ && x1 <= hi_ && y0 >= lo_ && y1 <= hi_) return Side::Inside;
    if (x1 < lo_ || x0 > hi_ || y1 < lo_ || y0 > hi_) return Side::Outside;
    return Side::Across;
  }

  bool inside(Xy p) const { return side(std::array<Xy, 1>{p}) == Side::Inside; }

 private:
  agg::trans_affine to_device_;
  double lo_, hi_;
};

// A curve and its chord both lie in the hull of the control points, so where that hull misses
// the reach box, the chord changes no winding number inside it.
void add_quad(agg::path_storage& out, const Reach& reach, std::array<Xy, 3> p, int splits) {
  const Side side = reach.side(p);
  if (side == Side::Inside) {
    out.curve3(p[1].x, p[1].y, p[2].x, p[2].y);
  } else if (side == Side::Outside || splits == MAX_SPLITS) {
    out.line_to(p[2].x, p[2].y);
  } else {
    const Xy a = mid(p[0], p[1]), b = mid(p[1], p[2]), m = mid(a, b);
    add_quad(out, reach, {p[0], a, m}, splits + 1);
    add_quad(out, reach, {m, b, p[2]}, splits + 1);
  }
}

void add_cubic(agg::path_storage& out, const Reach& reach, std::array<Xy, 4> p, int splits) {
  const Side side = reach.side(p);
  if (side == Side::Inside) {
    out.curve4(p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
  } else if (side == Side::Outside || splits == MAX_SPLITS) {
    out.line_to(p[3].x, p[3].y);
  } else {
    const Xy a = mid(p[0], p[1]), b = mid(p[1], p[2]), c = mid(p[2], p[3]);
    const Xy ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
    add_cubic(out, reach, {p[0], a, ab, m}, splits + 1);
    add_cubic(out, reach, {m, bc, c, p[3]}, splits + 1);
  }
}

Reach reach_of(const agg::trans_affine& to_device, double limit, double margin) {
  // A few pixels of slack beyond the margin for rounding in the flattener and the transform.
  const double pad = margin + 16.0;
  return Reach(to_device, -pad, limit + pad);
}

// The path's points as the rasterizer pipeline reads them (narrowed to f32).
Xy point_at(const Path& path, std::size_t i) {
  const Point& p = path.points()[i];
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

}  // namespace

bool within_reach(const Path& path, const agg::trans_affine& to_device, double limit,
                  double margin) {
  const Reach reach = reach_of(to_device, limit, margin);
  for (std::size_t i = 0; i < path.points().size(); ++i) {
    const Xy p = point_at(path, i);
    // Non-finite points are refused later, by the usual pipeline.
    if (!reach.inside(p) && std::isfinite(p.x) && std::isfinite(p.y)) return false;
  }
  return true;
}

agg::path_storage reachable_path(const Path& path, const agg::trans_affine& to_device, double limit,
                                 double margin) {
  const Reach reach = reach_of(to_device, limit, margin);
  agg::path_storage out;
  // A curve starts where the flattener's previous vertex was (the origin before any).
  Xy last;
  std::size_t point = 0;
  for (const PathVerb verb : path.verbs()) {
    switch (verb) {
      case PathVerb::MoveTo:
        last = point_at(path, point++);
        out.move_to(last.x, last.y);
        break;
      case PathVerb::LineTo:
        last = point_at(path, point++);
        out.line_to(last.x, last.y);
        break;
      case PathVerb::QuadTo: {
        const std::array<Xy, 3> p{last, point_at(path, point), point_at(path, point + 1)};
        point += 2;
        add_quad(out, reach, p, 0);
        last = p[2];
        break;
      }
      case PathVerb::CubicTo: {
        const std::array<Xy, 4> p{last, point_at(path, point), point_at(path, point + 1),
                                  point_at(path, point + 2)};
        point += 3;
        add_cubic(out, reach, p, 0);
        last = p[3];
        break;
      }
      case PathVerb::ClosePath:
        out.close_polygon();
        break;
    }
  }
  return out;
}

double round_arc_scale(double scale, double width) {
  // The stroker steps round arcs by 2 acos(r / (r + 0.125 / scale)) for half width r; this is
  // the largest scale whose step still makes at most MAX_TURN_POINTS a turn.
  const double r = std::fabs(width) * 0.5;
  const double slack = 1.0 / std::cos(std::numbers::pi / MAX_TURN_POINTS) - 1.0;
  const double limit = 0.125 / (r * slack);
  return std::isfinite(limit) && limit < scale ? limit : scale;
}

}  // namespace corvane::raster
