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

}  // namespace

std::optional<Range> data_range(std::span<const double> values) {
  Tracker t;
  for (const double v : values) {
    if (std::isfinite(v)) t.add(v);
  }
  return t.result();
}

std::optional<Range> positive_range(std::span<const double> values) {
  Tracker t;
  for (const double v : values) {
    if (std::isfinite(v) && v > 0.0) t.add(v);
  }
  return t.result();
}

std::optional<std::pair<Range, Range>> paired_range(std::span<const double> xs,
                                                    std::span<const double> ys) {
  // A vertex with one unusable coordinate is not drawn, so it must not stretch either axis.
  Tracker tx, ty;
  const std::size_t n = std::min(xs.size(), ys.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isfinite(xs[i]) && std::isfinite(ys[i])) {
      tx.add(xs[i]);
      ty.add(ys[i]);
    }
  }
  if (!tx.any) return std::nullopt;
  return std::pair{*tx.result(), *ty.result()};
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
