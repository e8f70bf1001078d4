// The line simplifier, point by point and in batches that measure many points at a time.
#include "simplify_p.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/series.h"
#include "core/simd.h"

namespace corvane::detail {

// ----------------------------------------------------------------------------
// The rule
// ----------------------------------------------------------------------------

// A stretch runs from its origin o along its direction d. A point p, at v = p − o, ends it
// when it lies behind the origin (s = d · v < 0), or when its squared sideways distance
// max(0, |v|² − s²/|d|²) raises the maximum of its side (the left when d × v >= 0) and the
// maxima of both sides then stray (see `strays`). The arithmetic runs on one double or on a
// vector of doubles (GCC vector extensions) with the very same operations, so the
// point-by-point and the batched forms give the same bits.

namespace {

template <class T>
struct Offset {
  T s;       // d · v
  T across;  // d × v
  T len2;    // |v|²
  T perp2;   // the squared sideways distance; NaN gives 0, as std::max(0.0, NaN) does
};

template <class T>
[[gnu::always_inline]] inline Offset<T> offset(const Stretch& st, T x, T y) {
  const T vx = x - st.origin.x, vy = y - st.origin.y;
  const T s = st.dx * vx + st.dy * vy;
  const T len2 = vx * vx + vy * vy;
  const T diff = len2 - s * s / st.dd;
  const T zero{};
  return {s, st.dx * vy - st.dy * vx, len2, diff > zero ? diff : zero};
}

template <class T>
[[gnu::always_inline]] inline auto on_left(T across) {
  return across >= 0;
}

// Raises the maximum of the point's side to its distance; true when it grew.
inline bool raise_side(double& max_left, double& max_right, double across, double perp2) {
  double& max = on_left(across) ? max_left : max_right;
  if (!(perp2 > max)) return false;
  max = perp2;
  return true;
}

}  // namespace

// The rule for a point that does not lie behind the origin. Maxima that did not grow cannot
// stray: they did not before.
inline bool RunWriter::ends_stretch(double& max_left, double& max_right, double across,
                                    double perp2) const {
  return raise_side(max_left, max_right, across, perp2) && strays(max_left, max_right);
}

// Whether √left + √right > t, the roots and their sum each rounded. The roots are needed
// only near the threshold: √x + √y lies between √(x + y) and √(2 (x + y)), and the margins
// of 2^-36 cover every rounding involved, as long as t² is far from overflow and underflow.
inline bool RunWriter::strays(double left, double right) const {
  if (shortcuts_) {
    const double sum = left + right;
    if (2 * sum <= t2_low_) return false;
    if (sum >= t2_high_) return true;
  }
  return std::sqrt(left) + std::sqrt(right) > t_;
}

// ----------------------------------------------------------------------------
// Sideways distances, many points at a time
// ----------------------------------------------------------------------------

// A batch of points measured against a stretch.
struct BatchMeasure {
  double perp2[LANES];   // the squared sideways distance
  double across[LANES];  // d × v
  // All-ones where the point neither turns back (s is not negative, nor NaN) nor overflows
  // |v|², which also rules out a point that cannot be placed.
  std::int64_t sure[LANES];
  double top_left = 0, top_right = 0;  // the largest distance on either side, or 0
  bool all_sure = true;
};

namespace {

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

// Measures `lanes` points, W at a time.
template <int W>
[[gnu::always_inline]] inline void measure_lanes(const Stretch& st, Mapped pts, std::size_t lanes,
                                                 BatchMeasure& out) {
  using V = typename LaneTypes<W>::V;
  using M = typename LaneTypes<W>::Mask;
  V top_left = {}, top_right = {};
  M sure_all = ~M{};
  for (std::size_t q = 0; q < lanes; q += W) {
    V x, y;
    std::memcpy(&x, pts.x + q, sizeof x);
    std::memcpy(&y, pts.y + q, sizeof y);
    const Offset<V> o = offset(st, x, y);
    const M left = on_left(o.across);
    const M sure = (o.s >= 0) & (o.len2 <= DBL_MAX);  // NaN fails both comparisons
    std::memcpy(out.perp2 + q, &o.perp2, sizeof o.perp2);
    std::memcpy(out.across + q, &o.across, sizeof o.across);
    std::memcpy(out.sure + q, &sure, sizeof sure);
    // Distances are never NaN or negative, so masking one to +0 takes it out of the maximum.
    const V left_perp2 = reinterpret_cast<V>(reinterpret_cast<M>(o.perp2) & left);
    const V right_perp2 = reinterpret_cast<V>(reinterpret_cast<M>(o.perp2) & ~left);
    top_left = left_perp2 > top_left ? left_perp2 : top_left;
    top_right = right_perp2 > top_right ? right_perp2 : top_right;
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

// Four lanes with AVX2; two on the baseline, where comparisons of four doubles would be
// split into scalar ones.
VECTOR_COPY_BASELINE void measure(const Stretch& st, Mapped pts, std::size_t lanes,
                                  BatchMeasure& out) {
  measure_lanes<2>(st, pts, lanes, out);
}
#if CORVANE_AVX2_DISPATCH
VECTOR_COPY_AVX2 void measure(const Stretch& st, Mapped pts, std::size_t lanes, BatchMeasure& out) {
  measure_lanes<4>(st, pts, lanes, out);
}
#endif

}  // namespace

// ----------------------------------------------------------------------------
// Runs of a polyline
// ----------------------------------------------------------------------------

// The members below run per point and are defined inline, so that the loop of
// `add_simplified` keeps its state in registers across them.

RunWriter::RunWriter(Path& path, bool simplify, double t)
    : path_(path),
      simplify_(simplify && t > 0),
      t_(t),
      t2_(t * t),
      t2_low_(t2_ * (1 - 0x1p-36)),
      t2_high_(t2_ * (1 + 0x1p-36)),
      shortcuts_(std::isfinite(t2_high_) && t2_low_ >= 0x1p-1000) {}

void RunWriter::flush() {
  flush(st_);
}

inline void RunWriter::flush(State& st) {
  if (simplify_ && st.count >= 2) {
    if (st.count == 2 || st.last_out.x != st.prev.x || st.last_out.y != st.prev.y) {
      path_.line_to(st.prev);
    }
  }
  st.count = 0;
}

// The stretch takes the direction from its origin to `to` when that lies outside the
// threshold circle of the origin, and has none yet otherwise.
inline void RunWriter::aim(State& st, Point to) const {
  const double dx = to.x - st.stretch.origin.x, dy = to.y - st.stretch.origin.y;
  const double dd = dx * dx + dy * dy;
  st.has_dir = dd > t2_;
  if (st.has_dir) st.stretch = {st.stretch.origin, dx, dy, dd};
}

// Ends the stretch at the point before p and starts the next one there.
inline void RunWriter::turn(State& st, Point p) {
  path_.line_to(st.prev);
  st.last_out = st.stretch.origin = st.prev;
  st.max_left = st.max_right = 0.0;
  aim(st, p);
  st.prev = p;
}

// The exact rule for one point. Returns true when p ended the run or the stretch.
inline bool RunWriter::step(State& st, Point p) {
  if (!AxisMap::usable(p)) {
    flush(st);
    return true;
  }
  if (st.count == 0) {
    path_.move_to(p);
    st.stretch.origin = st.last_out = st.prev = p;
    st.has_dir = false;
    st.max_left = st.max_right = 0.0;
    st.count = 1;
    return false;
  }
  ++st.count;
  if (!st.has_dir) {
    aim(st, p);
    st.prev = p;
    return false;
  }
  const Offset<double> o = offset(st.stretch, p.x, p.y);
  if (!(o.s < 0) && !ends_stretch(st.max_left, st.max_right, o.across, o.perp2)) {
    st.prev = p;
    return false;
  }
  turn(st, p);
  return true;
}

// After a batch of `lanes` points took `taken` of them, the last ending the stretch or run.
inline void RunWriter::resize_batches(State& st, std::size_t taken, std::size_t lanes) {
  if (taken * 4 <= lanes) st.lanes = std::max(MIN_LANES, lanes / 2);
}

// The batch ends the stretch at one of its sure points: the first that ends it by the rule.
// The points before it are absorbed, and it ends the stretch as in `step`.
inline std::size_t RunWriter::end_stretch_in(State& st, Mapped pts, const BatchMeasure& bm) {
  double max_left = st.max_left, max_right = st.max_right;
  std::size_t q = 0;
  while (!ends_stretch(max_left, max_right, bm.across[q], bm.perp2[q])) ++q;
  st.count += q + 1;
  if (q > 0) st.prev = pts[q - 1];
  turn(st, pts[q]);
  return q + 1;
}

// Inside a stretch, a batch of points is measured together against its origin and
// direction. Up to the first point that turns back or cannot be placed, the side maxima only
// grow, so these points end the stretch only if the last of them does, and only the new
// maxima need testing. The point that turns back or cannot be placed then takes the exact
// rule on its own. A batch that runs past the `avail` points left is padded with points that
// cannot be placed, which are never taken. Batches halve while stretches end early in them
// (a noisy line turns at nearly every point) and double again while stretches outlast them.
// Returns the number of points taken.
[[gnu::always_inline]] inline std::size_t RunWriter::take_batch(State& st, Mapped pts,
                                                                std::size_t avail) {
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
  measure(st.stretch, pts, lanes, bm);
  std::size_t n = lanes;
  if (!bm.all_sure) {
    n = 0;
    while (bm.sure[n] != 0) ++n;
    bm.top_left = bm.top_right = 0.0;
    for (std::size_t q = 0; q < n; ++q) {
      raise_side(bm.top_left, bm.top_right, bm.across[q], bm.perp2[q]);
    }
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

// The state lives in locals for the whole block so the loop carries it in registers.
inline void RunWriter::add_simplified(Mapped pts, std::size_t m) {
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

void RunWriter::add(Mapped pts, std::size_t m) {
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

RunWriter::Checkpoint RunWriter::checkpoint() const {
  return {st_, path_.size(), path_.points().size()};
}

bool RunWriter::agrees_with(const Checkpoint& at) const {
  const State& a = st_;
  const State& b = at.state;
  // Between runs, the next usable point sets everything afresh.
  if (a.count == 0 || b.count == 0) return a.count == b.count;
  // The count matters only up to two (a two-point run is written as it is).
  if ((a.count < 3 || b.count < 3) && a.count != b.count) return false;
  const auto same = [](Point p, Point q) { return p.x == q.x && p.y == q.y; };
  if (!same(a.prev, b.prev) || !same(a.last_out, b.last_out) ||
      !same(a.stretch.origin, b.stretch.origin) || a.has_dir != b.has_dir ||
      a.max_left != b.max_left || a.max_right != b.max_right) {
    return false;
  }
  // Without a direction the stretch's old one is never read.
  return !a.has_dir || (a.stretch.dx == b.stretch.dx && a.stretch.dy == b.stretch.dy &&
                        a.stretch.dd == b.stretch.dd);
}

void RunWriter::take_over(const RunWriter& other, const Checkpoint& at) {
  path_.append_tail(other.path_, at.verbs, at.points);
  // Counts of 3 and more behave alike, and the other's count is at least 3 unless it began
  // a run after `at`, where its count is exact.
  st_ = other.st_;
}

}  // namespace corvane::detail
