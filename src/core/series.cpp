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

// Receives the usable points of one run at a time and writes the run's subpath straight into
// the path. The simplifier needs only the current origin, direction and side maxima, so a run
// is never buffered: the output equals simplifying the whole run and then emitting it.
class RunWriter {
 public:
  RunWriter(Path& path, bool simplify, double t)
      : path_(path), simplify_(simplify && t > 0), t_(t), t2_(t * t) {}

  void add(Point p) {
    if (count_ == 0) {
      path_.move_to(p);
      origin_ = last_out_ = prev_ = p;
      has_dir_ = false;
      max_left_ = max_right_ = root_left_ = root_right_ = 0.0;
      count_ = 1;
      return;
    }
    ++count_;
    if (simplify_) {
      step(p);
    } else {
      path_.line_to(p);
    }
    prev_ = p;
  }

  // Ends the run: the last point is always kept (a two-point run is never simplified).
  void flush() {
    if (simplify_ && count_ >= 2) {
      if (count_ == 2 || last_out_.x != prev_.x || last_out_.y != prev_.y) path_.line_to(prev_);
    }
    count_ = 0;
  }

 private:
  void step(Point p) {
    if (!has_dir_) {
      const double dx = p.x - origin_.x, dy = p.y - origin_.y;
      if (dx * dx + dy * dy <= t2_) return;  // inside the threshold circle of the origin
      set_direction(dx, dy);
      return;
    }
    const double vx = p.x - origin_.x, vy = p.y - origin_.y;
    const double s = dx_ * vx + dy_ * vy;
    const double perp2 = std::max(0.0, vx * vx + vy * vy - s * s / dd_);
    const double c = dx_ * vy - dy_ * vx;
    if (c >= 0 && perp2 > max_left_) {
      max_left_ = perp2;
      root_left_ = std::sqrt(perp2);
    }
    if (!(s < 0)) {
      if (c < 0 && perp2 > max_right_) {
        max_right_ = perp2;
        root_right_ = std::sqrt(perp2);
      }
      if (!(root_left_ + root_right_ > t_)) return;  // absorbed
    }
    // The point before p is the last one on the current straight stretch.
    path_.line_to(prev_);
    last_out_ = origin_ = prev_;
    max_left_ = max_right_ = root_left_ = root_right_ = 0.0;
    const double ex = p.x - prev_.x, ey = p.y - prev_.y;
    if (ex * ex + ey * ey > t2_) {
      set_direction(ex, ey);
    } else {
      has_dir_ = false;
    }
  }

  void set_direction(double dx, double dy) {
    dx_ = dx;
    dy_ = dy;
    dd_ = dx * dx + dy * dy;
    has_dir_ = true;
  }

  Path& path_;
  const bool simplify_;
  const double t_;
  const double t2_;
  std::size_t count_ = 0;
  Point origin_, prev_, last_out_;
  double dx_ = 0, dy_ = 0, dd_ = 0;
  bool has_dir_ = false;
  // The running maxima of squared distance on either side, and their square roots.
  double max_left_ = 0, max_right_ = 0, root_left_ = 0, root_right_ = 0;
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
      fn(start + j, Point{map.ax * fx[j] + map.bx, map.ay * fy[j] + map.by});
    }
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
  for_each_mapped(xs, ys, n, map, [&](std::size_t, Point p) {
    if (AxisMap::usable(p)) {
      run.add(p);
    } else {
      run.flush();
    }
  });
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
  for_each_mapped(xs, ys, n, map, [&](std::size_t, Point p) {
    if (AxisMap::usable(p)) node.positions.push_back(p);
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
  for_each_mapped(xs, ys, n, map, [&](std::size_t i, Point p) {
    if (!AxisMap::usable(p)) return;
    node.positions.push_back(p);
    kept.push_back(colors[i]);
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
