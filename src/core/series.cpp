// Lines, bands and marker clouds built in one pass over the caller's arrays.
#include "core/series.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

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

namespace {

// Long lines are simplified in segments of this many points side by side.
constexpr std::size_t SEGMENT = std::size_t{1} << 17;

// Points [from, to) mapped a block at a time, blocks counted from `from`.
template <class Fn>
void map_blocks(std::span<const double> xs, std::span<const double> ys, std::size_t from,
                std::size_t to, const AxisMap& map, Fn&& fn) {
  double mapped_x[detail::BLOCK], mapped_y[detail::BLOCK];
  for (std::size_t start = from; start < to; start += detail::BLOCK) {
    const std::size_t m = std::min(detail::BLOCK, to - start);
    detail::map_block(xs, ys, start, m, map, mapped_x, mapped_y);
    if (!fn(Mapped{mapped_x, mapped_y}, m)) return;
  }
}

// Simplifies the first n points into `run` with the segments after the first simplified on
// the pool at the same time, each from a fresh start. The simplifier forgets its past at every
// turn, so once the writer coming from the first segment stands where a segment's own writer
// stood with the same state, that writer's output from there on is the line's: the writer
// takes it over and goes on to the next segment. Where the states never meet, it simplifies
// the segment itself. The path is the one simplifying point after point writes.
void simplify_in_segments(std::span<const double> xs, std::span<const double> ys, std::size_t n,
                          const AxisMap& map, double threshold, RunWriter& run) {
  const std::size_t segments = (n + SEGMENT - 1) / SEGMENT;
  struct Guess {
    Path path;
    std::optional<RunWriter> writer;
    std::vector<RunWriter::Checkpoint> marks;  // after each block
  };
  std::vector<Guess> guesses(segments);
  parallel_for(segments, [&](std::size_t k) {
    const std::size_t from = k * SEGMENT, to = std::min(n, from + SEGMENT);
    if (k == 0) {
      map_blocks(xs, ys, from, to, map, [&](Mapped pts, std::size_t m) {
        run.add(pts, m);
        return true;
      });
      return;
    }
    Guess& g = guesses[k];
    g.writer.emplace(g.path, true, threshold);
    map_blocks(xs, ys, from, to, map, [&](Mapped pts, std::size_t m) {
      g.writer->add(pts, m);
      g.marks.push_back(g.writer->checkpoint());
      return true;
    });
  });
  for (std::size_t k = 1; k < segments; ++k) {
    const Guess& g = guesses[k];
    std::size_t block = 0;
    const std::size_t from = k * SEGMENT, to = std::min(n, from + SEGMENT);
    map_blocks(xs, ys, from, to, map, [&](Mapped pts, std::size_t m) {
      run.add(pts, m);
      const RunWriter::Checkpoint& mark = g.marks[block++];
      if (!run.agrees_with(mark)) return true;
      run.take_over(*g.writer, mark);
      return false;
    });
  }
}

}  // namespace

PathNode build_line(std::span<const double> xs, std::span<const double> ys, const AxisMap& map,
                    StrokeStyle stroke, bool simplify, double threshold) {
  const std::size_t n = std::min(xs.size(), ys.size());
  PathNode node;
  // Reserving the most the line can need costs only address space for pages never written.
  node.path.reserve(n, n);
  RunWriter run(node.path, simplify, threshold);
  if (simplify && threshold > 0 && n >= 2 * SEGMENT) {
    simplify_in_segments(xs, ys, n, map, threshold, run);
  } else {
    for_each_mapped(xs, ys, n, map,
                    [&](std::size_t, Mapped pts, std::size_t m) { run.add(pts, m); });
  }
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
