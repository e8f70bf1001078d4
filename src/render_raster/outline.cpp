// Device-space outlines of paths (flatten, dash, stroke, transform) and their rasterization.
#include <agg_conv_adaptor_vcgen.h>
#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_pixfmt_rgba.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/pixel.h"
#include "core/pool.h"
#include "lanes_p.h"
#include "raster_p.h"
#include "round_stroke_p.h"

// ----------------------------------------------------------------------------
// Cell sorting
// ----------------------------------------------------------------------------

template <>
void agg::qsort_cells<agg::cell_aa>(agg::cell_aa** start, unsigned num) {
  if (num < 24) {
    // Insertion sort: short rows are the common case and are nearly sorted.
    for (unsigned i = 1; i < num; ++i) {
      agg::cell_aa* c = start[i];
      unsigned j = i;
      for (; j > 0 && start[j - 1]->x > c->x; --j) start[j] = start[j - 1];
      start[j] = c;
    }
    return;
  }
  thread_local std::vector<std::pair<int, agg::cell_aa*>> keyed;
  keyed.resize(num);
  for (unsigned i = 0; i < num; ++i) keyed[i] = {start[i]->x, start[i]};
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (unsigned i = 0; i < num; ++i) start[i] = keyed[i].second;
}

namespace corvane::raster {

namespace {

// The rasterizer keeps coordinates as 24.8 fixed point in int; clipping to at most this many
// pixels leaves room for its products.
constexpr double COORD_LIMIT = 4194304.0;
// Dash patterns that would cut a path into more pieces than this are drawn solid rather than
// exhausting memory.
constexpr double MAX_DASH_PIECES = 1e7;
// Lines of twice this many commands or more, with round caps and joins, are stroked in pieces
// of this many commands in parallel.
constexpr std::size_t STROKE_PIECE_COMMANDS = 2048;
// The rasterizer's dasher keeps this many entries (dash and gap lengths) and ignores the rest.
constexpr std::size_t DASH_ENTRIES_KEPT = 32;

// ----------------------------------------------------------------------------
// Path source
// ----------------------------------------------------------------------------

// Feeds a `Path` to the rasterizer's pipeline with coordinates narrowed to f32.
class PathSource {
 public:
  explicit PathSource(const Path& path) : path_(path) {}

  void rewind(unsigned) {
    verb_ = 0;
    sub_ = 0;
    point_ = 0;
  }

  unsigned vertex(double* x, double* y) {
    const std::vector<PathVerb>& verbs = path_.verbs();
    if (verb_ >= verbs.size()) return agg::path_cmd_stop;
    const PathVerb verb = verbs[verb_];
    if (verb == PathVerb::ClosePath) {
      ++verb_;
      return agg::path_cmd_end_poly | agg::path_flags_close;
    }
    const Point& p = path_.points()[point_++];
    *x = static_cast<float>(p.x);
    *y = static_cast<float>(p.y);
    unsigned cmd = agg::path_cmd_line_to;
    switch (verb) {
      case PathVerb::MoveTo:
        cmd = agg::path_cmd_move_to;
        break;
      case PathVerb::QuadTo:
        cmd = agg::path_cmd_curve3;
        break;
      case PathVerb::CubicTo:
        cmd = agg::path_cmd_curve4;
        break;
      default:
        break;
    }
    if (++sub_ == PATH_VERB_POINTS[static_cast<int>(verb)]) {
      sub_ = 0;
      ++verb_;
    }
    return cmd;
  }

 private:
  const Path& path_;
  std::size_t verb_ = 0;
  int sub_ = 0;
  std::size_t point_ = 0;
};

// A path converts when it draws something and all its coordinates are finite as f32.
bool convertible(const Path& path) {
  bool draws = false;
  for (PathVerb v : path.verbs())
    draws = draws || (v != PathVerb::MoveTo && v != PathVerb::ClosePath);
  if (!draws) return false;
  for (const Point& p : path.points()) {
    if (!std::isfinite(static_cast<float>(p.x)) || !std::isfinite(static_cast<float>(p.y))) {
      return false;
    }
  }
  return true;
}

agg::trans_affine to_agg(const AffineMatrix& m) {
  return agg::trans_affine(static_cast<float>(m.a), static_cast<float>(m.b),
                           static_cast<float>(m.c), static_cast<float>(m.d),
                           static_cast<float>(m.e), static_cast<float>(m.f));
}

// Curve and round-join tolerance in path units: the device scale of the transform.
double approximation_scale(const AffineMatrix& m) {
  const double s = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
  if (!std::isfinite(s)) return 1e6;
  return std::clamp(s, 1e-3, 1e6);
}

// ----------------------------------------------------------------------------
// Outline building
// ----------------------------------------------------------------------------

void finish_polygon(Outline& o) {
  const std::uint32_t start = o.starts.back();
  const std::uint32_t count = static_cast<std::uint32_t>(o.xy.size() / 2) - start;
  // A lone vertex has no edges.
  if (count < 2) {
    o.xy.resize(static_cast<std::size_t>(start) * 2);
    o.starts.pop_back();
  }
}

// The row range of the chunks of edges [c0, c1) of `o`.
void index_chunk_range(Outline& o, std::size_t c0, std::size_t c1) {
  const std::uint32_t n = o.starts.back();
  const auto k0 = static_cast<std::uint32_t>(c0 * OUTLINE_CHUNK);
  const auto k1 = static_cast<std::uint32_t>(std::min<std::size_t>(n, c1 * OUTLINE_CHUNK));
  if (k0 >= k1) return;
  // Edge k joins vertex k to the next one of its polygon.
  std::size_t poly = std::upper_bound(o.starts.begin(), o.starts.end(), k0) - o.starts.begin() - 1;
  for (std::uint32_t k = k0; k < k1; ++k) {
    while (k >= o.starts[poly + 1]) ++poly;
    const std::uint32_t next = k + 1 < o.starts[poly + 1] ? k + 1 : o.starts[poly];
    const double y0 = o.xy[2 * k + 1], y1 = o.xy[2 * next + 1];
    const std::size_t c = k / OUTLINE_CHUNK;
    o.chunk_lo[c] = std::min({o.chunk_lo[c], y0, y1});
    o.chunk_hi[c] = std::max({o.chunk_hi[c], y0, y1});
  }
}

// The row range of every chunk of edges of `o`, and of all of them; a long outline's chunks
// on the pool.
void index_chunks(Outline& o) {
  const std::uint32_t n = o.starts.back();
  const std::size_t chunks = (n + OUTLINE_CHUNK - 1) / OUTLINE_CHUNK;
  o.chunk_lo.assign(chunks, HUGE_VAL);
  o.chunk_hi.assign(chunks, -HUGE_VAL);
  const std::size_t tasks = (chunks + OUTLINE_TASK_CHUNKS - 1) / OUTLINE_TASK_CHUNKS;
  if (tasks > 1) {
    parallel_for(tasks, [&](std::size_t t) {
      index_chunk_range(o, t * OUTLINE_TASK_CHUNKS, (t + 1) * OUTLINE_TASK_CHUNKS);
    });
  } else {
    index_chunk_range(o, 0, chunks);
  }
  o.y_lo = HUGE_VAL;
  o.y_hi = -HUGE_VAL;
  for (std::size_t c = 0; c < chunks; ++c) {
    o.y_lo = std::min(o.y_lo, o.chunk_lo[c]);
    o.y_hi = std::max(o.y_hi, o.chunk_hi[c]);
  }
}

// Collects the polygons of a vertex source, not yet indexed (see `indexed`); nothing when a
// vertex is not finite.
template <class Source>
std::optional<Outline> collect(Source& source) {
  Outline o;
  bool open = false;
  double x = 0, y = 0;
  source.rewind(0);
  for (unsigned cmd; !agg::is_stop(cmd = source.vertex(&x, &y));) {
    if (!agg::is_vertex(cmd)) continue;  // end_poly: polygons close implicitly
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    if (agg::is_move_to(cmd) || !open) {
      if (open) finish_polygon(o);
      o.starts.push_back(static_cast<std::uint32_t>(o.xy.size() / 2));
      open = true;
    }
    o.xy.push_back(x);
    o.xy.push_back(y);
  }
  if (open) finish_polygon(o);
  o.starts.push_back(static_cast<std::uint32_t>(o.xy.size() / 2));
  return o;
}

// A finished outline: its chunks indexed and, when `fine`, marked for the sub-pixel cells. Done
// once on the whole outline, also when it was built in pieces.
std::optional<Outline> indexed(std::optional<Outline> o, bool fine) {
  if (o) {
    index_chunks(*o);
    if (fine) mark_fine(*o);
  }
  return o;
}

// The dash list the rasterizer draws: a drawable pattern that does not cut the path into too
// many pieces. Anything else strokes solid.
bool usable_dash(const Path& path, const std::vector<float>& dash) {
  // The pattern repeats over the entries the dasher keeps; a long list of tiny entries past
  // them must not make the period look long.
  if (!dash_is_drawable(dash, DASH_ENTRIES_KEPT)) return false;
  double sum = 0;
  for (std::size_t i = 0; i < std::min(dash.size(), DASH_ENTRIES_KEPT); ++i) sum += dash[i];
  const double dashes_per_period =
      static_cast<double>(std::min(dash.size(), DASH_ENTRIES_KEPT) / 2);
  // The control polygon is at least as long as the path it shapes.
  double length = 0;
  const std::vector<Point>& pts = path.points();
  for (std::size_t i = 1; i < pts.size(); ++i) {
    length += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  }
  return length / sum * dashes_per_period <= MAX_DASH_PIECES;
}

template <class Stroke>
std::optional<Outline> collect_stroke(Stroke& stroke, const AffineMatrix& transform) {
  agg::trans_affine mtx = to_agg(transform);
  agg::conv_transform<Stroke> device(stroke, mtx);
  return collect(device);
}

template <class Source>
std::optional<Outline> stroke_transformed(Source& source, const StrokeStyle& style,
                                          const AffineMatrix& transform) {
  const double arc_scale = round_arc_scale(approximation_scale(transform), style.width);
  const agg::line_cap_e cap = style.cap == CapStyle::Round    ? agg::round_cap
                              : style.cap == CapStyle::Square ? agg::square_cap
                                                              : agg::butt_cap;
  if (style.join != JoinStyle::Miter && style.join != JoinStyle::Bevel) {
    agg::conv_adaptor_vcgen<Source, RoundStroker> stroke(source);
    RoundStroker& g = stroke.generator();
    g.width(static_cast<float>(style.width));
    g.approximation_scale(arc_scale);
    g.line_cap(cap);
    return collect_stroke(stroke, transform);
  }
  agg::conv_stroke<Source> stroke(source);
  stroke.width(static_cast<float>(style.width));
  stroke.miter_limit(4.0);
  // Where the inner side of a turn reaches past a segment shorter than half the width, the
  // outline goes through the vertex: an inner miter point there would leave part of the
  // segments' ground out of the outline.
  stroke.inner_join(agg::inner_jag);
  stroke.approximation_scale(arc_scale);
  stroke.line_cap(cap);
  // Past the miter limit the corner is bevelled, as PDF and SVG viewers draw it.
  stroke.line_join(style.join == JoinStyle::Miter ? agg::miter_join_revert : agg::bevel_join);
  return collect_stroke(stroke, transform);
}

// ----------------------------------------------------------------------------
// Zero-length pieces
// ----------------------------------------------------------------------------

// A zero-length subpath or dash has no direction, and the stroker drops it whole, while SVG and
// PDF viewers draw its round or square cap: a dot, or a square along the dashed path (along the
// x axis of the path's space for a lone subpath). Such pieces are stroked as pieces this long
// instead, in stroke widths: the stroker then gives them their caps, and the added length
// stays far below a pixel.
constexpr double ZERO_PIECE_LENGTH = 1e-3;

// The length a zero-length piece is stroked with; 0 when its caps draw nothing.
double zero_piece_length(const StrokeStyle& style) {
  if (style.cap != CapStyle::Round && style.cap != CapStyle::Square) return 0;
  const double w = static_cast<float>(style.width);
  return std::isfinite(w) && w > 0 ? w * ZERO_PIECE_LENGTH : 0;
}

// The subpaths of a vertex source (numbered from 0 at each move) whose vertices all coincide,
// or nothing when there are none. A lone move is no subpath that draws.
template <class Source>
std::vector<bool> zero_length_subpaths(Source& source) {
  std::vector<bool> zero;
  bool any = false, started = false, drawn = false, same = true;
  double sx = 0, sy = 0, x = 0, y = 0;
  const auto finish = [&] {
    if (!started) return;
    zero.push_back(drawn && same);
    any = any || (drawn && same);
  };
  source.rewind(0);
  for (unsigned cmd; !agg::is_stop(cmd = source.vertex(&x, &y));) {
    if (!agg::is_vertex(cmd)) continue;
    if (agg::is_move_to(cmd) || !started) {
      finish();
      started = true;
      drawn = false;
      same = true;
      sx = x, sy = y;
      continue;
    }
    drawn = true;
    same = same && x == sx && y == sy;
  }
  finish();
  if (!any) zero.clear();
  return zero;
}

// Passes a vertex source through, moving every vertex but the first of each zero-length
// subpath by `dx` along x, so that the subpath becomes a piece of that length.
template <class Source>
class ZeroLengthAsShort {
 public:
  ZeroLengthAsShort(Source& source, std::vector<bool> zero, double dx)
      : source_(source), zero_(std::move(zero)), dx_(dx) {}

  void rewind(unsigned id) {
    source_.rewind(id);
    sub_ = -1;
  }

  unsigned vertex(double* x, double* y) {
    const unsigned cmd = source_.vertex(x, y);
    if (!agg::is_vertex(cmd)) return cmd;
    if (agg::is_move_to(cmd) || sub_ < 0) {
      ++sub_;
    } else if (static_cast<std::size_t>(sub_) < zero_.size() && zero_[sub_]) {
      *x += dx_;
    }
    return cmd;
  }

 private:
  Source& source_;
  std::vector<bool> zero_;
  double dx_;
  std::ptrdiff_t sub_ = -1;
};

// The dash list with every zero-length dash made a piece of `length`, taken from the gap after
// it so the pattern keeps its period; a dash followed by no gap stays as it is.
std::vector<float> dashes_with_zero_pieces(const std::vector<float>& dash, double length) {
  std::vector<float> out = dash;
  if (!(length > 0)) return out;
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
    if (out[i] != 0 || !(out[i + 1] > 0)) continue;
    const auto piece = static_cast<float>(std::min<double>(length, out[i + 1] / 2));
    out[i] = piece;
    out[i + 1] -= piece;
  }
  return out;
}

// ----------------------------------------------------------------------------
// Rasterization
// ----------------------------------------------------------------------------

// Rasterizes the edges of `o` that can reach the canvas rows and calls
// `span(y, x, len, covers)` for every covered run inside the canvas.
// Feeds the part of edge a -> b that lies in rows [lo, hi]; the direction is kept for the
// winding. The cut points depend only on the edge and the row, never on who draws them.
inline void edge_between(Painter& p, double ax, double ay, double bx, double by, double lo,
                         double hi) {
  const bool down = ay < by;
  const double y_min = down ? ay : by, y_max = down ? by : ay;
  const double top = std::max(y_min, lo), bottom = std::min(y_max, hi);
  if (!(top < bottom)) return;  // horizontal, or only touching these rows
  const double slope = (bx - ax) / (by - ay);
  const double x_top = top == ay ? ax : top == by ? bx : ax + (top - ay) * slope;
  const double x_bottom = bottom == ay ? ax : bottom == by ? bx : ax + (bottom - ay) * slope;
  if (down) {
    p.ras.edge_d(x_top, top, x_bottom, bottom);
  } else {
    p.ras.edge_d(x_bottom, bottom, x_top, top);
  }
}

// Rasterizes `o` in the canvas rows and calls `span(y, x, len, covers, solid)` for every
// covered run; a solid run has the single cover value covers[0].
// Every edge is cut at the rows of the page's band grid and each band gets only its pieces, so
// a page drawn in one band and the same page drawn band by band rasterize identical pieces.
template <class SpanFn>
void sweep(Painter& p, const Canvas& canvas, const Outline& o, WindingRule rule, SpanFn&& span) {
  const int r0 = canvas.row0;
  const int r1 = static_cast<int>(std::min<double>(canvas.row0 + canvas.rows, COORD_LIMIT));
  if (o.starts.size() < 2 || r0 >= r1 || o.y_hi < r0 || o.y_lo > r1) return;
  if (o.fine && rule == WindingRule::NonZero && canvas.width <= FINE_MAX_WIDTH) {
    fine_sweep(canvas, o, [&](int y, int x, int len, const std::uint8_t* covers, bool solid) {
      span(y, x, len, covers, solid);
    });
    return;
  }
  auto& ras = p.ras;
  ras.reset();
  ras.filling_rule(rule == WindingRule::EvenOdd ? agg::fill_even_odd : agg::fill_non_zero);
  ras.clip_box(0, r0, std::min<double>(canvas.width, COORD_LIMIT), r1);
  const double grid = canvas.grid_rows;
  const double* xy = o.xy.data();
  for (std::size_t i = 0; i + 1 < o.starts.size(); ++i) {
    const std::uint32_t s = o.starts[i], e = o.starts[i + 1];
    for (std::uint32_t k = s; k < e;) {
      const std::size_t c = k / OUTLINE_CHUNK;
      const std::uint32_t chunk_end =
          std::min<std::uint32_t>(e, static_cast<std::uint32_t>((c + 1) * OUTLINE_CHUNK));
      if (o.chunk_hi[c] <= r0 || o.chunk_lo[c] >= r1) {
        k = chunk_end;
        continue;
      }
      for (; k < chunk_end; ++k) {
        const std::uint32_t n = k + 1 < e ? k + 1 : s;
        const double ax = xy[2 * k], ay = xy[2 * k + 1], bx = xy[2 * n], by = xy[2 * n + 1];
        const double y_min = std::max<double>(std::min(ay, by), r0);
        const double y_max = std::min<double>(std::max(ay, by), r1);
        if (!(y_min < y_max)) continue;
        const double g_first = std::floor(y_min / grid), g_last = std::floor(y_max / grid);
        if (g_first == g_last) {
          edge_between(p, ax, ay, bx, by, g_first * grid, g_first * grid + grid);
          continue;
        }
        for (double g = g_first; g <= g_last; ++g) {
          edge_between(p, ax, ay, bx, by, g * grid, g * grid + grid);
        }
      }
    }
  }
  if (!ras.rewind_scanlines()) return;
  const int y0 = std::max(ras.min_y(), r0);
  if (y0 > ras.max_y() || !ras.navigate_scanline(y0)) return;
  p.sl.reset(ras.min_x(), ras.max_x());
  const int width = static_cast<int>(std::min<std::uint32_t>(canvas.width, 0x7FFFFFFF));
  while (ras.sweep_scanline(p.sl)) {
    const int y = p.sl.y();
    if (y >= r1) break;
    if (y < r0) continue;
    auto it = p.sl.begin();
    for (unsigned n = p.sl.num_spans(); n > 0; --n, ++it) {
      int x = it->x;
      // A negative length marks a solid run: one cover value for all its pixels.
      const bool solid = it->len < 0;
      int len = solid ? -it->len : it->len;
      const std::uint8_t* covers = it->covers;
      if (x < 0) {
        if (!solid) covers -= x;
        len += x;
        x = 0;
      }
      len = std::min(len, width - x);
      if (len > 0) span(y, x, len, covers, solid);
    }
  }
}

// ----------------------------------------------------------------------------
// Geometry beyond the raster
// ----------------------------------------------------------------------------

// How far outside its path a stroke can reach, in device pixels: a miter of the limit 4 (or a
// square cap) within twice the width, under the largest stretch of the transform.
double stroke_reach(const StrokeStyle& style, const AffineMatrix& t) {
  const double stretch = std::sqrt(t.a * t.a + t.b * t.b + t.c * t.c + t.d * t.d);
  return 2.0 * std::fabs(style.width) * stretch;
}

std::optional<Outline> fill_beyond_reach(const Path& path, agg::trans_affine& mtx) {
  agg::path_storage near = reachable_path(path, mtx, COORD_LIMIT, 0.0);
  agg::conv_transform<agg::path_storage> device(near, mtx);
  agg::conv_curve<agg::conv_transform<agg::path_storage>> flat(device);
  return collect(flat);
}

// Dashes (when the pattern is usable) and strokes the flattened path `flat`.
template <class Curves>
std::optional<Outline> dash_and_stroke(Curves& flat, const Path& path, const StrokeStyle& style,
                                       const AffineMatrix& transform, double piece) {
  if (style.dash && usable_dash(path, *style.dash)) {
    agg::conv_dash<Curves> dashed(flat);
    const std::vector<float> d = dashes_with_zero_pieces(*style.dash, piece);
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) dashed.add_dash(d[i], d[i + 1]);
    dashed.dash_start(0.0);
    return stroke_transformed(dashed, style, transform);
  }
  return stroke_transformed(flat, style, transform);
}

std::optional<Outline> stroke_beyond_reach(const Path& path, const StrokeStyle& style,
                                           const AffineMatrix& transform, double margin) {
  agg::path_storage near = reachable_path(path, to_agg(transform), COORD_LIMIT, margin);
  agg::conv_curve<agg::path_storage> flat(near);
  flat.approximation_scale(approximation_scale(transform));
  return dash_and_stroke(flat, path, style, transform, zero_piece_length(style));
}

std::optional<Outline> stroke_path(const Path& path, const StrokeStyle& style,
                                   const AffineMatrix& transform) {
  const double margin = stroke_reach(style, transform);
  if (!within_reach(path, to_agg(transform), COORD_LIMIT, margin)) {
    return stroke_beyond_reach(path, style, transform, margin);
  }
  // Zero-length dashes and subpaths become pieces this short, so their caps are drawn.
  PathSource plain(path);
  const double piece = zero_piece_length(style);
  using Source = ZeroLengthAsShort<PathSource>;
  Source source(plain, piece > 0 ? zero_length_subpaths(plain) : std::vector<bool>(), piece);
  agg::conv_curve<Source> flat(source);
  flat.approximation_scale(approximation_scale(transform));
  return dash_and_stroke(flat, path, style, transform, piece);
}

// ----------------------------------------------------------------------------
// Long lines in pieces
// ----------------------------------------------------------------------------

// `path` cut after every STROKE_PIECE_COMMANDS commands, each piece after the first starting
// where the last one ended; nothing when the path has a closed subpath (a piece could not close
// it). The cuts depend on the path alone.
std::optional<std::vector<Path>> cut_into_pieces(const Path& path) {
  std::vector<Path> pieces;
  Point pen{0, 0};
  std::size_t in_piece = 0;
  bool failed = false;
  path.for_each([&](PathCommand cmd) {
    if (cmd.verb == PathVerb::ClosePath) {
      failed = true;
      return;
    }
    if (pieces.empty() || in_piece == STROKE_PIECE_COMMANDS) {
      pieces.emplace_back();
      in_piece = 0;
      if (cmd.verb != PathVerb::MoveTo) pieces.back().move_to(pen);
    }
    Path& piece = pieces.back();
    const int n = PATH_VERB_POINTS[static_cast<int>(cmd.verb)];
    switch (cmd.verb) {
      case PathVerb::MoveTo:
        piece.move_to(cmd.pts[0]);
        break;
      case PathVerb::LineTo:
        piece.line_to(cmd.pts[0]);
        break;
      case PathVerb::QuadTo:
        piece.quad_to(cmd.pts[0], cmd.pts[1]);
        break;
      default:
        piece.cubic_to(cmd.pts[0], cmd.pts[1], cmd.pts[2]);
        break;
    }
    pen = cmd.pts[n - 1];
    ++in_piece;
  });
  if (failed) return std::nullopt;
  return pieces;
}

// Strokes the pieces of a line with round caps and joins on the worker pool and joins their
// outlines in order. The round caps where two pieces meet are the round join there, so the
// pieces cover the ground of the whole line.
std::optional<Outline> stroke_pieces(const std::vector<Path>& pieces, const StrokeStyle& style,
                                     const AffineMatrix& transform) {
  std::vector<std::optional<Outline>> parts = parallel_map<std::optional<Outline>>(
      pieces.size(), [&](std::size_t i) { return stroke_path(pieces[i], style, transform); });
  Outline o;
  std::vector<std::size_t> at;  // where each part's coordinates go
  std::size_t size = 0;
  for (const std::optional<Outline>& part : parts) {
    if (!part) return std::nullopt;  // a vertex that is not finite, as for the whole line
    const auto offset = static_cast<std::uint32_t>(size / 2);
    for (std::size_t i = 0; i + 1 < part->starts.size(); ++i)
      o.starts.push_back(part->starts[i] + offset);
    at.push_back(size);
    size += part->xy.size();
  }
  o.starts.push_back(static_cast<std::uint32_t>(size / 2));
  o.xy.resize(size);
  parallel_for(parts.size(), [&](std::size_t i) {
    std::copy(parts[i]->xy.begin(), parts[i]->xy.end(), o.xy.begin() + at[i]);
  });
  return o;
}

}  // namespace

std::optional<Outline> fill_outline(const Path& path, const AffineMatrix& transform) {
  if (!convertible(path)) return std::nullopt;
  agg::trans_affine mtx = to_agg(transform);
  if (!within_reach(path, mtx, COORD_LIMIT, 0.0))
    return indexed(fill_beyond_reach(path, mtx), false);
  PathSource source(path);
  // Curves are flattened after the transform, so the tolerance is in device pixels.
  agg::conv_transform<PathSource> device(source, mtx);
  agg::conv_curve<agg::conv_transform<PathSource>> flat(device);
  return indexed(collect(flat), false);
}

std::optional<Outline> stroke_outline(const Path& path, const StrokeStyle& style,
                                      const AffineMatrix& transform) {
  if (!convertible(path)) return std::nullopt;
  const Overlap overlap = stroke_overlap(path, style, transform);
  const bool round = style.cap == CapStyle::Round && style.join == JoinStyle::Round && !style.dash;
  // A line drawn back over itself with round caps and joins covers the same ground without its
  // repeated segments, whose edges would lie exactly on the first ones.
  std::optional<Path> once;
  if (overlap == Overlap::Retraces && round) once = without_repeated_segments(path);
  const Path& line = once ? *once : path;
  const bool fine = overlap != Overlap::None;
  if (round && line.size() >= 2 * STROKE_PIECE_COMMANDS) {
    if (std::optional<std::vector<Path>> pieces = cut_into_pieces(line)) {
      return indexed(stroke_pieces(*pieces, style, transform), fine);
    }
  }
  return indexed(stroke_path(line, style, transform), fine);
}

void blend_covers(std::uint8_t* px, const std::uint8_t* covers, int len, const agg::rgba8& c) {
  using Blender = agg::blender_rgba_pre<agg::rgba8, agg::order_rgba>;
  int i = 0;
#if defined(__SSE2__)
  // Four pixels at a time in 16-bit lanes, with the same rounding.
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_setr_epi16(c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a);
  auto two = [&](__m128i p, __m128i cover) {
    const __m128i q = lanes::mul_255(colour, cover);
    return _mm_sub_epi16(_mm_add_epi16(p, q), lanes::mul_255(p, lanes::spread_alpha(q)));
  };
  for (; i + 4 <= len; i += 4, px += 16) {
    __m128i c_lo, c_hi;
    lanes::spread_bytes(covers + i, c_lo, c_hi);
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128i lo = two(_mm_unpacklo_epi8(p, zero), c_lo);
    const __m128i hi = two(_mm_unpackhi_epi8(p, zero), c_hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < len; ++i, px += 4) {
    const std::uint8_t cv = covers[i];
    if (cv == 0) continue;
    if (cv == 255 && c.a == 255) {
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
      px[3] = 255;
    } else {
      Blender::blend_pix(px, c.r, c.g, c.b, c.a, cv);
    }
  }
}

namespace {

// Sets `len` pixels at `px` to the opaque colour `c`, sixteen bytes at a time (a figure's
// background and every solid run of a fill).
void fill_opaque(std::uint8_t* px, int len, const agg::rgba8& c) {
  const std::uint8_t pixel[4] = {c.r, c.g, c.b, 255};
  std::uint8_t four[16];
  for (int k = 0; k < 4; ++k) std::memcpy(four + 4 * k, pixel, 4);
  int i = 0;
  for (; i + 4 <= len; i += 4, px += 16) std::memcpy(px, four, 16);
  for (; i < len; ++i, px += 4) std::memcpy(px, pixel, 4);
}

}  // namespace

void paint(Painter& painter, const Canvas& canvas, const Outline& outline, WindingRule rule,
           Color color, const Mask* mask) {
  if (color.a == 0) return;
  agg::rgba8 c(color.r, color.g, color.b, color.a);
  c.premultiply();
  using Blender = agg::blender_rgba_pre<agg::rgba8, agg::order_rgba>;
  sweep(painter, canvas, outline, rule,
        [&](int y, int x, int len, const std::uint8_t* covers, bool solid) {
          std::uint8_t* px = canvas.row(y) + static_cast<std::size_t>(x) * 4;
          if (mask) {
            painter.covers.resize(static_cast<std::size_t>(len));
            const std::uint8_t* m = mask->row(y) + x;
            for (int i = 0; i < len; ++i)
              painter.covers[i] =
                  static_cast<std::uint8_t>(mul_div_255(covers[solid ? 0 : i], m[i]));
            covers = painter.covers.data();
          } else if (solid) {
            const std::uint8_t cv = covers[0];
            if (cv == 255 && c.a == 255) {
              fill_opaque(px, len, c);
            } else if (cv == 255) {
              for (int i = 0; i < len; ++i, px += 4) Blender::blend_pix(px, c.r, c.g, c.b, c.a);
            } else {
              for (int i = 0; i < len; ++i, px += 4) Blender::blend_pix(px, c.r, c.g, c.b, c.a, cv);
            }
            return;
          }
          blend_covers(px, covers, len, c);
        });
}

void for_each_span(Painter& painter, const Canvas& canvas, const Outline& outline, WindingRule rule,
                   const SpanSink& sink) {
  sweep(painter, canvas, outline, rule, sink);
}

void cover(Painter& painter, const Canvas& canvas, const Outline& outline, WindingRule rule,
           Mask& mask) {
  sweep(painter, canvas, outline, rule,
        [&](int y, int x, int len, const std::uint8_t* covers, bool solid) {
          std::uint8_t* m = mask.row(y) + x;
          if (solid) {
            std::fill(m, m + len, covers[0]);
          } else {
            std::copy(covers, covers + len, m);
          }
        });
}

}  // namespace corvane::raster
