// Finite extents of data series, one variant per way a plot type uses its data.
#include <algorithm>
#include <cmath>

#include "data/data.h"

namespace corvane::data {

namespace {

// Min and max with strict comparisons: of equal values (0.0 and -0.0 too) the first one stays.
struct Tracker {
  double lo = 0.0;
  double hi = 0.0;
  bool any = false;

  void add(double v) {
    if (!any) {
      lo = hi = v;
      any = true;
      return;
    }
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  std::optional<Range> result() const {
    if (!any) return std::nullopt;
    return Range{lo, hi};
  }
};

// The same extent kept in several independent lanes, so the compare-and-select chains of
// consecutive values overlap. Lanes see equal values in another order than one scan would, and
// among equal doubles only 0.0 and -0.0 differ: a zero result is therefore replaced by the first
// zero of the scan (see `first_zero`).
constexpr std::size_t LANES = 4;

struct LaneExtent {
  double lo[LANES];
  double hi[LANES];

  explicit LaneExtent(double v) {
    for (std::size_t l = 0; l < LANES; ++l) lo[l] = hi[l] = v;
  }
  void add(std::size_t l, bool keep, double v) {
    lo[l] = keep && v < lo[l] ? v : lo[l];
    hi[l] = keep && v > hi[l] ? v : hi[l];
  }
  Range combine() const {
    Range r{lo[0], hi[0]};
    for (std::size_t l = 1; l < LANES; ++l) {
      if (lo[l] < r.first) r.first = lo[l];
      if (hi[l] > r.second) r.second = hi[l];
    }
    return r;
  }
};

// Scans values[start..] for kept indices; `keep(i)` says whether index i takes part and
// `value(i)` is what it contributes.
template <class Keep, class Value>
std::optional<Range> lane_extent(std::size_t start, std::size_t n, Keep keep, Value value) {
  std::size_t i = start;
  while (i < n && !keep(i)) ++i;
  if (i == n) return std::nullopt;
  const std::size_t first = i;
  LaneExtent lanes(value(i));
  for (++i; i + LANES <= n; i += LANES) {
    for (std::size_t l = 0; l < LANES; ++l) lanes.add(l, keep(i + l), value(i + l));
  }
  for (; i < n; ++i) lanes.add(0, keep(i), value(i));
  Range r = lanes.combine();
  auto first_zero = [&] {
    for (std::size_t j = first;; ++j) {
      if (keep(j) && value(j) == 0.0) return value(j);
    }
  };
  if (r.first == 0.0) r.first = first_zero();
  if (r.second == 0.0) r.second = first_zero();
  return r;
}

}  // namespace

std::optional<Range> data_range(std::span<const double> values) {
  const double* v = values.data();
  return lane_extent(
      0, values.size(), [v](std::size_t i) { return std::isfinite(v[i]); },
      [v](std::size_t i) { return v[i]; });
}

std::optional<Range> positive_range(std::span<const double> values) {
  const double* v = values.data();
  return lane_extent(
      0, values.size(), [v](std::size_t i) { return std::isfinite(v[i]) && v[i] > 0.0; },
      [v](std::size_t i) { return v[i]; });
}

std::optional<std::pair<Range, Range>> paired_range(std::span<const double> xs,
                                                    std::span<const double> ys) {
  // A vertex with one unusable coordinate is not drawn, so it must not stretch either axis.
  const double* x = xs.data();
  const double* y = ys.data();
  const std::size_t n = std::min(xs.size(), ys.size());
  auto keep = [x, y](std::size_t i) { return std::isfinite(x[i]) && std::isfinite(y[i]); };
  const auto rx = lane_extent(0, n, keep, [x](std::size_t i) { return x[i]; });
  if (!rx) return std::nullopt;
  const auto ry = lane_extent(0, n, keep, [y](std::size_t i) { return y[i]; });
  return std::pair{*rx, *ry};
}

std::optional<Range> offset_range(std::span<const double> values, std::span<const double> offsets,
                                  bool two_sided) {
  Tracker t;
  const std::size_t n = std::min(values.size(), offsets.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (two_sided) {
      const double low = values[i] - offsets[i];
      if (std::isfinite(low)) t.add(low);
    }
    const double high = values[i] + offsets[i];
    if (std::isfinite(high)) t.add(high);
  }
  return t.result();
}

}  // namespace corvane::data
