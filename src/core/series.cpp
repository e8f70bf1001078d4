// Lines, bands and marker clouds built in one pass over the caller's arrays.
#include "core/series.h"

#include <algorithm>
#include <cmath>

#include "core/markers.h"
#include "mapping_ring_p.h"
#include "simplify_p.h"

namespace corvane {

using detail::for_each_mapped;
using detail::Mapped;
using detail::RunWriter;

namespace {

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
  for_each_mapped(xs, ys, n, map, [&](std::size_t, Mapped pts, std::size_t m) { run.add(pts, m); });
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
  for_each_mapped(xs, ys, n, map, [&](std::size_t, Mapped pts, std::size_t m) {
    for (std::size_t j = 0; j < m; ++j) {
      const Point p = pts[j];
      if (AxisMap::usable(p)) node.positions.push_back(p);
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
  for_each_mapped(xs, ys, n, map, [&](std::size_t start, Mapped pts, std::size_t m) {
    for (std::size_t j = 0; j < m; ++j) {
      const Point p = pts[j];
      if (!AxisMap::usable(p)) continue;
      node.positions.push_back(p);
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
