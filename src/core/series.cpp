// Lines, bands and marker clouds built in one pass over the caller's arrays.
#include "core/series.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

#include "core/markers.h"
#include "core/pool.h"
#include "core/simd.h"

namespace corvane {

namespace {

// Mapped points as two arrays, x and y (the batched arithmetic loads each as it is).
struct Mapped {
  const double* x;
  const double* y;

  Point operator[](std::size_t i) const { return {x[i], y[i]}; }
  Mapped operator+(std::size_t k) const { return {x + k, y + k}; }
};

// ----------------------------------------------------------------------------
// Sideways distances, many points at a time
// ----------------------------------------------------------------------------

// A stretch of the simplifier, as far as measuring points against it goes.
struct Stretch {
  Point origin;
  double dx, dy, dd;
};

// Batches hold MIN_LANES to LANES points, a multiple of four.
constexpr std::size_t LANES = 16;
constexpr std::size_t MIN_LANES = 4;

// A batch of points measured against a stretch, with the very operations of the
// point-by-point rule, so with the same bits.
struct BatchMeasure {
  double perp2[LANES];   // the squared sideways distance
  double across[LANES];  // the cross product d × v; the point is on the left when it is >= 0
  // All-ones where the point neither turns back (s = d · v is not negative, nor NaN) nor
  // overflows |v|², which also rules out a point that cannot be placed.
  std::int64_t sure[LANES];
  double top_left = 0, top_right = 0;  // the largest distance on either side, or 0
  bool all_sure = true;

  bool left(std::size_t q) const { return across[q] >= 0; }
};

// The same arithmetic on W doubles at a time, as GCC vector extensions.
template <int W>
struct LaneTypes;
template <>
struct LaneTypes<2> {
  using V = double __attribute__((vector_size(16)));
  using Mask = std::int64_t __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<4> {
  using V = double __attribute__((vector_size(32)));
  using Mask = std::int64_t __attribute__((vector_size(32)));
};

template <int W>
[[gnu::always_inline]] inline void measure_lanes(const Stretch& st, Mapped pts, std::size_t lanes,
                                                 BatchMeasure& out) {
  using V = typename LaneTypes<W>::V;
  using M = typename LaneTypes<W>::Mask;
  const double ox = st.origin.x, oy = st.origin.y, dx = st.dx, dy = st.dy, dd = st.dd;
  const V zero = {};
  V top_left = {}, top_right = {};
  M sure_all = ~M{};
  for (std::size_t q = 0; q < lanes; q += W) {
    V x, y;
    std::memcpy(&x, pts.x + q, sizeof x);
    std::memcpy(&y, pts.y + q, sizeof y);
    const V vx = x - ox, vy = y - oy;
    const V s = dx * vx + dy * vy;
    const V c = dx * vy - dy * vx;
    const V a = vx * vx + vy * vy;
    const V diff = a - s * s / dd;
    const V perp2 = diff > zero ? diff : zero;  // NaN gives 0, as std::max(0.0, NaN) does
    const M left = c >= 0;
    const M sure = (s >= 0) & (a <= DBL_MAX);  // NaN fails both comparisons
    std::memcpy(out.perp2 + q, &perp2, sizeof perp2);
    std::memcpy(out.across + q, &c, sizeof c);
    std::memcpy(out.sure + q, &sure, sizeof sure);
    // Distances are never NaN or negative, so masking one to +0 takes it out of the maximum.
    const V on_left = reinterpret_cast<V>(reinterpret_cast<M>(perp2) & left);
    const V on_right = reinterpret_cast<V>(reinterpret_cast<M>(perp2) & ~left);
    top_left = on_left > top_left ? on_left : top_left;
    top_right = on_right > top_right ? on_right : top_right;
    sure_all &= sure;
  }
  std::int64_t all = sure_all[0];
  for (int j = 1; j < W; ++j) all &= sure_all[j];
  out.all_sure = all != 0;
  for (int j = 0; j < W; ++j) {
    out.top_left = std::max(out.top_left, top_left[j]);
    out.top_right = std::max(out.top_right, top_right[j]);
  }
}

#if CORVANE_AVX2_DISPATCH
__attribute__((target("avx2"))) void measure_avx2(const Stretch& st, Mapped pts, std::size_t lanes,
                                                  BatchMeasure& out) {
  measure_lanes<4>(st, pts, lanes, out);
}
void measure_sse2(const Stretch& st, Mapped pts, std::size_t lanes, BatchMeasure& out) {
  measure_lanes<2>(st, pts, lanes, out);
}
void measure(const Stretch& st, Mapped pts, std::size_t lanes, BatchMeasure& out) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    measure_avx2(st, pts, lanes, out);
  } else {
    measure_sse2(st, pts, lanes, out);
  }
}
#else
void measure(const Stretch& st, Mapped pts, std::size_t lanes, BatchMeasure& out) {
  measure_lanes<2>(st, pts, lanes, out);
}
#endif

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
      : path_(path),
        simplify_(simplify && t > 0),
        t_(t),
        t2_(t * t),
        t2_low_(t2_ * (1 - 0x1p-36)),
        t2_high_(t2_ * (1 + 0x1p-36)),
        shortcuts_(std::isfinite(t2_high_) && t2_low_ >= 0x1p-1000) {}

  void add(Mapped pts, std::size_t m) {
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
    // The running maxima of the squared sideways distance on either side.
    double max_left = 0, max_right = 0;
    std::size_t lanes = LANES;  // points per batch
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
  void add_simplified(Mapped pts, std::size_t m) {
    State st = st_;
    std::size_t j = 0;
    while (j < m) {
      if (st.count > 0 && st.has_dir && m - j >= MIN_LANES) {
        j += take_batch(st, pts + j, m - j);
      } else {
        step(st, pts[j]);
        ++j;
      }
    }
    st_ = st;
  }

  // The exact rule for one point. Returns true when p ended the run or the stretch.
  bool step(State& st, Point p) {
    if (!AxisMap::usable(p)) {
      flush(st);
      return true;
    }
    if (st.count == 0) {
      path_.move_to(p);
      st.origin = st.last_out = st.prev = p;
      st.has_dir = false;
      st.max_left = st.max_right = 0.0;
      st.count = 1;
      return false;
    }
    ++st.count;
    if (!st.has_dir) {
      const double dx = p.x - st.origin.x, dy = p.y - st.origin.y;
      // Outside the threshold circle of the origin, p sets the direction.
      if (dx * dx + dy * dy > t2_) set_direction(st, dx, dy);
      st.prev = p;
      return false;
    }
    const double vx = p.x - st.origin.x, vy = p.y - st.origin.y;
    const double s = st.dx * vx + st.dy * vy;
    // Behind the origin along the direction, p ends the stretch.
    if (!(s < 0)) {
      const double perp2 = std::max(0.0, vx * vx + vy * vy - s * s / st.dd);
      double& max = st.dx * vy - st.dy * vx >= 0 ? st.max_left : st.max_right;
      max = std::max(max, perp2);
      if (!strays(st.max_left, st.max_right)) {
        st.prev = p;
        return false;
      }
    }
    turn(st, p);
    return true;
  }

  // Whether √left + √right > t, the roots and their sum each rounded. The roots are needed
  // only near the threshold: √x + √y lies between √(x + y) and √(2 (x + y)), and the margins
  // of 2^-36 cover every rounding involved, as long as t² is far from overflow and underflow.
  bool strays(double left, double right) const {
    if (shortcuts_) {
      const double sum = left + right;
      if (2 * sum <= t2_low_) return false;
      if (sum >= t2_high_) return true;
    }
    return std::sqrt(left) + std::sqrt(right) > t_;
  }

  // Ends the stretch at the point before p and starts the next one there.
  void turn(State& st, Point p) {
    path_.line_to(st.prev);
    st.last_out = st.origin = st.prev;
    st.max_left = st.max_right = 0.0;
    const double ex = p.x - st.prev.x, ey = p.y - st.prev.y;
    if (ex * ex + ey * ey > t2_) {
      set_direction(st, ex, ey);
    } else {
      st.has_dir = false;
    }
    st.prev = p;
  }

  // Inside a stretch, a batch of points is measured together against its origin and
  // direction. Up to the first point that turns back or cannot be placed, the side maxima only
  // grow, so these points end the stretch only if the last of them does, and only the new
  // maxima need testing. The point that turns back or cannot be placed then takes the exact
  // rule on its own. A batch that runs past the `avail` points left is padded with points that
  // cannot be placed, which are never taken. Batches halve while stretches end early in them
  // (a noisy line turns at nearly every point) and double again while stretches outlast them.
  // Returns the number of points taken.
  [[gnu::always_inline]] std::size_t take_batch(State& st, Mapped pts, std::size_t avail) {
    const std::size_t lanes = st.lanes;
    double padded_x[LANES], padded_y[LANES];
    if (avail < lanes) {
      std::copy(pts.x, pts.x + avail, padded_x);
      std::copy(pts.y, pts.y + avail, padded_y);
      std::fill(padded_x + avail, padded_x + lanes, NAN);
      std::fill(padded_y + avail, padded_y + lanes, NAN);
      pts = {padded_x, padded_y};
    }
    BatchMeasure bm;
    measure(Stretch{st.origin, st.dx, st.dy, st.dd}, pts, lanes, bm);
    std::size_t n = lanes;
    if (!bm.all_sure) {
      n = 0;
      while (bm.sure[n] != 0) ++n;
      double top_left = 0.0, top_right = 0.0;
      for (std::size_t q = 0; q < n; ++q) {
        const bool left = bm.left(q);
        top_left = std::max(top_left, left ? bm.perp2[q] : 0.0);
        top_right = std::max(top_right, left ? 0.0 : bm.perp2[q]);
      }
      bm.top_left = top_left;
      bm.top_right = top_right;
    }
    if (n > 0) {
      const double max_left = std::max(st.max_left, bm.top_left);
      const double max_right = std::max(st.max_right, bm.top_right);
      if ((max_left == st.max_left && max_right == st.max_right) || !strays(max_left, max_right)) {
        st.max_left = max_left;
        st.max_right = max_right;
        st.count += n;
        st.prev = pts[n - 1];
      } else {
        n = end_stretch_in(st, pts, bm);
        resize_batches(st, n, lanes);
        return n;
      }
    }
    if (n == lanes) {
      st.lanes = std::min(LANES, 2 * lanes);
      return n;
    }
    if (n >= avail) return avail;
    step(st, pts[n]);
    resize_batches(st, n + 1, lanes);
    return n + 1;
  }

  // After a batch of `lanes` points took `taken` of them, the last ending the stretch or run.
  static void resize_batches(State& st, std::size_t taken, std::size_t lanes) {
    if (taken * 4 <= lanes) st.lanes = std::max(MIN_LANES, lanes / 2);
  }

  // The batch ends the stretch at one of its sure points: the first whose running maxima stray.
  // The points before it are absorbed, and it ends the stretch as in `step`.
  std::size_t end_stretch_in(State& st, Mapped pts, const BatchMeasure& bm) {
    double max_left = st.max_left, max_right = st.max_right;
    std::size_t q = 0;
    for (;; ++q) {
      double& max = bm.left(q) ? max_left : max_right;
      if (bm.perp2[q] > max) {
        max = bm.perp2[q];
        if (strays(max_left, max_right)) break;
      }
    }
    st.count += q + 1;
    if (q > 0) st.prev = pts[q - 1];
    turn(st, pts[q]);
    return q + 1;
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
  const double t2_low_, t2_high_;  // t² with the margins of `strays`
  const bool shortcuts_;
  State st_;
};

// ----------------------------------------------------------------------------
// Mapping in blocks
// ----------------------------------------------------------------------------

// Points are mapped a block at a time so the scale functions run over short arrays (where
// the logarithm vectorizes) while everything stays in one pass over the input.
constexpr std::size_t BLOCK = 256;

// out = a · in + b, element by element; `in` may be `out`.
VECTOR_CLONES void affine(const double* in, double* out, std::size_t m, double a, double b) {
  for (std::size_t j = 0; j < m; ++j) out[j] = a * in[j] + b;
}

// Maps points [start, start + m) into `out_x` and `out_y`, m <= BLOCK.
void map_block(std::span<const double> xs, std::span<const double> ys, std::size_t start,
               std::size_t m, const AxisMap& map, double* out_x, double* out_y) {
  const double* fx = xs.data() + start;
  const double* fy = ys.data() + start;
  if (map.fx.kind() != ScaleFn::Kind::Linear) {
    map.fx.apply(fx, out_x, m);
    fx = out_x;
  }
  if (map.fy.kind() != ScaleFn::Kind::Linear) {
    map.fy.apply(fy, out_y, m);
    fy = out_y;
  }
  affine(fx, out_x, m, map.ax, map.bx);
  affine(fy, out_y, m, map.ay, map.by);
}

// With a scale to apply, mapping costs as much as what the builders do with the points, so
// other threads map chunks ahead into a small ring while the calling thread consumes them in
// order. Whoever needs a chunk nobody has claimed maps it, so one thread alone finishes too.
constexpr std::size_t CHUNK = 8 * BLOCK;
constexpr std::size_t SLOTS = 8;

class MappingRing {
 public:
  MappingRing(std::span<const double> xs, std::span<const double> ys, std::size_t n,
              const AxisMap& map)
      : xs_(xs),
        ys_(ys),
        n_(n),
        chunks_((n + CHUNK - 1) / CHUNK),
        map_(map),
        xs_mapped_(SLOTS * CHUNK),
        ys_mapped_(SLOTS * CHUNK) {}

  // Maps chunks ahead of the consumer until none is left or the consumer has stopped. Returns
  // rather than waits while the ring is full and the consumer has not started, in case it is
  // to run later on this very thread.
  void help() {
    for (;;) {
      if (consumer_done_.load(std::memory_order_acquire)) return;
      switch (try_produce()) {
        case Claim::Mapped:
          break;
        case Claim::Full:
          if (!consumer_started_.load(std::memory_order_acquire)) return;
          std::this_thread::yield();
          break;
        case Claim::None:
          return;
      }
    }
  }

  // Hands every chunk to `fn(start, points, m)` in order. While the chunk it needs is not
  // ready, the consumer maps the next one nobody has claimed (the one it needs, if unclaimed),
  // so it never idles while there is mapping to do. When the chunk stays out of reach for
  // longer than mapping it takes (its mapper was descheduled, say), the consumer maps it
  // again into a buffer of its own rather than wait; the slot stays taken until the first
  // mapper is done with it.
  template <class Fn>
  void consume(Fn&& fn) {
    consumer_started_.store(true, std::memory_order_release);
    struct Done {
      std::atomic<bool>& flag;
      ~Done() { flag.store(true, std::memory_order_release); }
    } done{consumer_done_};
    std::vector<double> own_x, own_y;
    for (std::size_t c = 0; c < chunks_; ++c) {
      const std::size_t slot = c % SLOTS;
      Mapped points{xs_mapped_.data() + slot * CHUNK, ys_mapped_.data() + slot * CHUNK};
      std::optional<std::chrono::steady_clock::time_point> since;
      while (ready_[slot].load(std::memory_order_acquire) != c + 1) {
        if (try_produce() == Claim::Mapped) continue;
        const auto now = std::chrono::steady_clock::now();
        if (!since) since = now;
        if (now - *since > PATIENCE) {
          own_x.resize(CHUNK);
          own_y.resize(CHUNK);
          map_chunk(c, own_x.data(), own_y.data());
          points = {own_x.data(), own_y.data()};
          break;
        }
        // Spins rather than yields: yielding would hand the core to whatever else is
        // runnable, for far longer than the chunk takes.
      }
      const std::size_t start = c * CHUNK;
      fn(start, points, std::min(CHUNK, n_ - start));
      consumed_.store(c + 1, std::memory_order_release);
    }
  }

 private:
  enum class Claim { Mapped, Full, None };

  // Several times the time a chunk takes to map.
  static constexpr std::chrono::microseconds PATIENCE{40};

  // Claims and maps the next chunk, if its slot is free: `Full` when the ring is, `None` when
  // every chunk is claimed.
  Claim try_produce() {
    std::size_t c = next_.load(std::memory_order_relaxed);
    for (;;) {
      if (c >= chunks_) return Claim::None;
      if (c >= consumed_.load(std::memory_order_acquire) + SLOTS) return Claim::Full;
      // The chunk that held the slot before may still be being mapped after the consumer
      // stopped waiting for it.
      if (c >= SLOTS && ready_[c % SLOTS].load(std::memory_order_acquire) != c - SLOTS + 1) {
        return Claim::Full;
      }
      if (next_.compare_exchange_weak(c, c + 1, std::memory_order_relaxed)) break;
    }
    const std::size_t slot = c % SLOTS;
    map_chunk(c, xs_mapped_.data() + slot * CHUNK, ys_mapped_.data() + slot * CHUNK);
    ready_[slot].store(c + 1, std::memory_order_release);
    return Claim::Mapped;
  }

  void map_chunk(std::size_t c, double* out_x, double* out_y) const {
    const std::size_t end = std::min(n_, (c + 1) * CHUNK);
    for (std::size_t start = c * CHUNK; start < end; start += BLOCK) {
      const std::size_t at = start - c * CHUNK;
      map_block(xs_, ys_, start, std::min(BLOCK, end - start), map_, out_x + at, out_y + at);
    }
  }

  std::span<const double> xs_, ys_;
  const std::size_t n_, chunks_;
  const AxisMap& map_;
  std::vector<double> xs_mapped_, ys_mapped_;
  std::atomic<std::size_t> next_{0};                     // the first chunk nobody has claimed
  std::atomic<std::size_t> consumed_{0};                 // chunks the consumer is done with
  std::array<std::atomic<std::size_t>, SLOTS> ready_{};  // 1 + the chunk each slot holds
  std::atomic<bool> consumer_started_{false}, consumer_done_{false};
};

// Calls `fn(start, points, m)` for consecutive blocks of mapped points, in order and from one
// thread at a time (not necessarily the calling one).
template <class Fn>
void for_each_mapped(std::span<const double> xs, std::span<const double> ys, std::size_t n,
                     const AxisMap& map, Fn&& fn) {
  const bool scaled =
      map.fx.kind() != ScaleFn::Kind::Linear || map.fy.kind() != ScaleFn::Kind::Linear;
  // One thread consumes and the others map, no more threads than cores: the pool has a
  // worker per core besides the caller.
  const std::size_t threads =
      std::min<std::size_t>(pool_parallelism(), std::thread::hardware_concurrency());
  if (scaled && threads > 1 && n > 2 * CHUNK) {
    MappingRing ring(xs, ys, n, map);
    parallel_for(threads, [&](std::size_t i) {
      if (i == 0) {
        ring.consume(fn);
      } else {
        ring.help();
      }
    });
    return;
  }
  double mapped_x[BLOCK], mapped_y[BLOCK];
  for (std::size_t start = 0; start < n; start += BLOCK) {
    const std::size_t m = std::min(BLOCK, n - start);
    map_block(xs, ys, start, m, map, mapped_x, mapped_y);
    fn(start, Mapped{mapped_x, mapped_y}, m);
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
