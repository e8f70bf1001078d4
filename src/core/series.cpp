// Lines, bands and marker clouds built in one pass over the caller's arrays.
#include "core/series.h"

#include <algorithm>
#include <cmath>

#include "core/markers.h"

namespace corvane {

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

namespace {

// ----------------------------------------------------------------------------
// Runs of a polyline
// ----------------------------------------------------------------------------

// Receives mapped points a block at a time and writes each run of usable points as a subpath
// straight into the path; an unusable point ends the run. The simplifier needs only the current
// origin, direction and side maxima, so a run is never buffered: the output equals simplifying
// the whole run and then emitting it.
class RunWriter {
 public:
  RunWriter(Path& path, bool simplify, double t)
      : path_(path), simplify_(simplify && t > 0), t_(t), t2_(t * t) {}

  void add(const Point* pts, std::size_t m) {
    if (simplify_) {
      add_simplified(pts, m);
      return;
    }
    for (std::size_t j = 0; j < m; ++j) {
      const Point p = pts[j];
      if (!AxisMap::usable(p)) {
        st_.count = 0;
      } else if (st_.count++ == 0) {
        path_.move_to(p);
      } else {
        path_.line_to(p);
      }
    }
  }

  // Ends the run: the last point is always kept (a two-point run is never simplified).
  void flush() { flush(st_); }

 private:
  struct State {
    std::size_t count = 0;
    Point origin, prev, last_out;
    double dx = 0, dy = 0, dd = 0;
    bool has_dir = false;
    // The running maxima of the sideways distance on either side.
    double root_left = 0, root_right = 0;
  };

  void flush(State& st) {
    if (simplify_ && st.count >= 2) {
      if (st.count == 2 || st.last_out.x != st.prev.x || st.last_out.y != st.prev.y) {
        path_.line_to(st.prev);
      }
    }
    st.count = 0;
  }

  // The state lives in locals for the whole block so the loop carries it in registers.
  void add_simplified(const Point* pts, std::size_t m) {
    State st = st_;
    const double t = t_, t2 = t2_;
    for (std::size_t j = 0; j < m; ++j) {
      const Point p = pts[j];
      if (!AxisMap::usable(p)) {
        flush(st);
        continue;
      }
      if (st.count == 0) {
        path_.move_to(p);
        st.origin = st.last_out = st.prev = p;
        st.has_dir = false;
        st.root_left = st.root_right = 0.0;
        st.count = 1;
        continue;
      }
      ++st.count;
      if (!st.has_dir) {
        const double dx = p.x - st.origin.x, dy = p.y - st.origin.y;
        // Outside the threshold circle of the origin, p sets the direction.
        if (dx * dx + dy * dy > t2) set_direction(st, dx, dy);
        st.prev = p;
        continue;
      }
      const double vx = p.x - st.origin.x, vy = p.y - st.origin.y;
      const double s = st.dx * vx + st.dy * vy;
      const double perp2 = std::max(0.0, vx * vx + vy * vy - s * s / st.dd);
      const double c = st.dx * vy - st.dy * vx;
      // Each side's maximum is kept as its square root only: the root of the larger square is
      // the larger root, so maxima of roots are the roots of maxima. Selects, not branches, as
      // the side of a noisy line is a coin flip.
      const double root = std::sqrt(perp2);
      st.root_left = std::max(st.root_left, c >= 0 ? root : 0.0);
      st.root_right = std::max(st.root_right, c < 0 ? root : 0.0);
      // Absorbed unless the line turns back behind the origin or strays too far sideways.
      if (s < 0 || st.root_left + st.root_right > t) {
        // The point before p is the last one on the current straight stretch.
        path_.line_to(st.prev);
        st.last_out = st.origin = st.prev;
        st.root_left = st.root_right = 0.0;
        const double ex = p.x - st.prev.x, ey = p.y - st.prev.y;
        if (ex * ex + ey * ey > t2) {
          set_direction(st, ex, ey);
        } else {
          st.has_dir = false;
        }
      }
      st.prev = p;
    }
    st_ = st;
  }

  static void set_direction(State& st, double dx, double dy) {
    st.dx = dx;
    st.dy = dy;
    st.dd = dx * dx + dy * dy;
    st.has_dir = true;
  }

  Path& path_;
  const bool simplify_;
  const double t_;
  const double t2_;
  State st_;
};

// ----------------------------------------------------------------------------
// Mapping in blocks
// ----------------------------------------------------------------------------

// Points are mapped a block at a time so the scale functions run over short arrays (where
// the logarithm vectorizes) while everything stays in one pass over the input.
constexpr std::size_t BLOCK = 256;

template <class Fn>
void for_each_mapped(std::span<const double> xs, std::span<const double> ys, std::size_t n,
                     const AxisMap& map, Fn&& fn) {
  double scaled_x[BLOCK], scaled_y[BLOCK];
  Point mapped[BLOCK];
  const bool linear_x = map.fx.kind() == ScaleFn::Kind::Linear;
  const bool linear_y = map.fy.kind() == ScaleFn::Kind::Linear;
  for (std::size_t start = 0; start < n; start += BLOCK) {
    const std::size_t m = std::min(BLOCK, n - start);
    const double* fx = xs.data() + start;
    const double* fy = ys.data() + start;
    if (!linear_x) {
      map.fx.apply(fx, scaled_x, m);
      fx = scaled_x;
    }
    if (!linear_y) {
      map.fy.apply(fy, scaled_y, m);
      fy = scaled_y;
    }
    for (std::size_t j = 0; j < m; ++j) {
      mapped[j] = Point{map.ax * fx[j] + map.bx, map.ay * fy[j] + map.by};
    }
    fn(start, mapped, m);
  }
}

// A copy without the unused capacity, for a path that came out much shorter than reserved.
Path compacted(const Path& path) {
  Path out;
  out.reserve(path.size(), path.points().size());
  path.for_each([&](const PathCommand& cmd) {
    if (cmd.verb == PathVerb::MoveTo) {
      out.move_to(cmd.pts[0]);
    } else {
      out.line_to(cmd.pts[0]);
    }
  });
  return out;
}

// ----------------------------------------------------------------------------
// Markers
// ----------------------------------------------------------------------------

StrokeStyle marker_stroke(Color color, double width) {
  StrokeStyle stroke;
  stroke.color = color;
  stroke.width = width;
  stroke.cap = CapStyle::Round;
  stroke.join = JoinStyle::Round;
  return stroke;
}

MarkersNode marker_node(std::string_view marker, double diameter, std::optional<Color> edge_color,
                        double edge_width) {
  MarkersNode node;
  append_marker(node.shape, marker, diameter * 0.5);
  if (edge_color) node.stroke = marker_stroke(*edge_color, edge_width);
  return node;
}

}  // namespace

// ----------------------------------------------------------------------------
// Builders
// ----------------------------------------------------------------------------

PathNode build_line(std::span<const double> xs, std::span<const double> ys, const AxisMap& map,
                    StrokeStyle stroke, bool simplify, double threshold) {
  const std::size_t n = std::min(xs.size(), ys.size());
  PathNode node;
  // Reserving the most the line can need costs only address space for pages never written.
  node.path.reserve(n, n);
  RunWriter run(node.path, simplify, threshold);
  for_each_mapped(xs, ys, n, map,
                  [&](std::size_t, const Point* pts, std::size_t m) { run.add(pts, m); });
  run.flush();
  if (node.path.points().size() < n / 2) node.path = compacted(node.path);
  if (stroke.dash && stroke.dash->size() < 2) stroke.dash.reset();
  node.stroke = std::move(stroke);
  return node;
}

std::optional<PathNode> build_band(std::span<const double> seq, std::span<const double> lo,
                                   std::span<const double> hi, const AxisMap& map, Color fill,
                                   bool swap_axes) {
  const std::size_t n = std::min({seq.size(), lo.size(), hi.size()});
  if (n < 2) return std::nullopt;
  const auto at = [&](std::size_t k, double w) {
    return swap_axes ? map(w, seq[k]) : map(seq[k], w);
  };
  PathNode node;
  Path& path = node.path;
  path.reserve(2 * n + 1, 2 * n);
  std::size_t count = 0;
  const auto add = [&](Point p) {
    if (!AxisMap::usable(p)) return;
    if (count++ == 0) {
      path.move_to(p);
    } else {
      path.line_to(p);
    }
  };
  for (std::size_t k = 0; k < n; ++k) add(at(k, lo[k]));
  for (std::size_t k = n; k-- > 0;) add(at(k, hi[k]));
  if (count < 3) return std::nullopt;
  path.close();
  node.fill = fill;
  return node;
}

MarkersNode build_markers(std::span<const double> xs, std::span<const double> ys,
                          const AxisMap& map, std::string_view marker, double diameter, Color fill,
                          std::optional<Color> edge_color, double edge_width) {
  MarkersNode node;
  append_marker(node.shape, marker, diameter * 0.5);
  if (is_open_marker(marker)) {
    // An open outline has no inside, so it is drawn with its colour as a visible stroke.
    node.stroke = marker_stroke(edge_color.value_or(fill), std::fmax(edge_width, 1.0));
  } else {
    node.fill = fill;
    if (edge_color) node.stroke = marker_stroke(*edge_color, edge_width);
  }
  const std::size_t n = std::min(xs.size(), ys.size());
  node.positions.reserve(n);
  for_each_mapped(xs, ys, n, map, [&](std::size_t, const Point* pts, std::size_t m) {
    for (std::size_t j = 0; j < m; ++j) {
      if (AxisMap::usable(pts[j])) node.positions.push_back(pts[j]);
    }
  });
  if (node.positions.size() < n / 2) node.positions.shrink_to_fit();
  return node;
}

MarkersNode build_markers_colored(std::span<const double> xs, std::span<const double> ys,
                                  std::span<const Color> colors, const AxisMap& map,
                                  std::string_view marker, double diameter,
                                  std::optional<Color> edge_color, double edge_width) {
  MarkersNode node = marker_node(marker, diameter, edge_color, edge_width);
  const std::size_t n = std::min({xs.size(), ys.size(), colors.size()});
  node.positions.reserve(n);
  std::vector<Color> kept;
  kept.reserve(n);
  for_each_mapped(xs, ys, n, map, [&](std::size_t start, const Point* pts, std::size_t m) {
    for (std::size_t j = 0; j < m; ++j) {
      if (!AxisMap::usable(pts[j])) continue;
      node.positions.push_back(pts[j]);
      kept.push_back(colors[start + j]);
    }
  });
  if (node.positions.size() < n / 2) {
    node.positions.shrink_to_fit();
    kept.shrink_to_fit();
  }
  if (!kept.empty()) node.fill = kept.front();
  node.colors = std::move(kept);
  return node;
}

}  // namespace corvane
