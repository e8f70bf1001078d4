// Finite extents of data series, one variant per way a plot type uses its data.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/pool.h"
#include "core/simd.h"
#include "data/data.h"

#if CORVANE_AVX2_DISPATCH
#include <immintrin.h>
#endif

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
// zero of the scan (see `extent`).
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

// The extent of the values a[i] of [0, n) that are kept: finite, with b[i] finite too when b
// is given, and above zero when `positive`. Empty (lo > hi) when none is. Which of two equal
// zeros it returns is not fixed.
struct Extent {
  double lo = HUGE_VAL, hi = -HUGE_VAL;
};

VECTOR_COPY_BASELINE Extent kept_extent(const double* a, const double* b, std::size_t n,
                                        bool positive) {
  LaneExtent lanes(HUGE_VAL);
  for (std::size_t l = 0; l < LANES; ++l) lanes.hi[l] = -HUGE_VAL;
  auto keep = [&](std::size_t i) {
    return std::isfinite(a[i]) && (!b || std::isfinite(b[i])) && (!positive || a[i] > 0.0);
  };
  std::size_t i = 0;
  for (; i + LANES <= n; i += LANES) {
    for (std::size_t l = 0; l < LANES; ++l) lanes.add(l, keep(i + l), a[i + l]);
  }
  for (; i < n; ++i) lanes.add(0, keep(i), a[i]);
  const Range r = lanes.combine();
  return {r.first, r.second};
}

#if CORVANE_AVX2_DISPATCH
VECTOR_COPY_AVX2 Extent kept_extent(const double* a, const double* b, std::size_t n,
                                    bool positive) {
  const __m256d inf = _mm256_set1_pd(HUGE_VAL), neg_inf = _mm256_set1_pd(-HUGE_VAL);
  const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
  // Two accumulators each way, so consecutive steps do not wait on each other.
  __m256d lo0 = inf, lo1 = inf, hi0 = neg_inf, hi1 = neg_inf;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256d v0 = _mm256_loadu_pd(a + i), v1 = _mm256_loadu_pd(a + i + 4);
    // |v| < inf is false for infinities and NaN.
    __m256d keep0 = _mm256_cmp_pd(_mm256_andnot_pd(sign, v0), inf, _CMP_LT_OQ);
    __m256d keep1 = _mm256_cmp_pd(_mm256_andnot_pd(sign, v1), inf, _CMP_LT_OQ);
    if (b) {
      const __m256d w0 = _mm256_loadu_pd(b + i), w1 = _mm256_loadu_pd(b + i + 4);
      keep0 = _mm256_and_pd(keep0, _mm256_cmp_pd(_mm256_andnot_pd(sign, w0), inf, _CMP_LT_OQ));
      keep1 = _mm256_and_pd(keep1, _mm256_cmp_pd(_mm256_andnot_pd(sign, w1), inf, _CMP_LT_OQ));
    }
    if (positive) {
      keep0 = _mm256_and_pd(keep0, _mm256_cmp_pd(v0, zero, _CMP_GT_OQ));
      keep1 = _mm256_and_pd(keep1, _mm256_cmp_pd(v1, zero, _CMP_GT_OQ));
    }
    lo0 = _mm256_min_pd(lo0, _mm256_blendv_pd(inf, v0, keep0));
    hi0 = _mm256_max_pd(hi0, _mm256_blendv_pd(neg_inf, v0, keep0));
    lo1 = _mm256_min_pd(lo1, _mm256_blendv_pd(inf, v1, keep1));
    hi1 = _mm256_max_pd(hi1, _mm256_blendv_pd(neg_inf, v1, keep1));
  }
  alignas(32) double lo[4], hi[4];
  _mm256_store_pd(lo, _mm256_min_pd(lo0, lo1));
  _mm256_store_pd(hi, _mm256_max_pd(hi0, hi1));
  _mm256_zeroupper();
  Extent e;
  for (int l = 0; l < 4; ++l) {
    e.lo = std::min(e.lo, lo[l]);
    e.hi = std::max(e.hi, hi[l]);
  }
  for (; i < n; ++i) {
    if (std::isfinite(a[i]) && (!b || std::isfinite(b[i])) && (!positive || a[i] > 0.0)) {
      e.lo = std::min(e.lo, a[i]);
      e.hi = std::max(e.hi, a[i]);
    }
  }
  return e;
}
#endif

// Values per task when a long series is scanned on the pool.
constexpr std::size_t CHUNK = std::size_t{1} << 16;

// The extent of the kept values of a[0, n) (see `kept_extent`), long series in chunks on the
// pool. A zero extreme is the series' first kept zero, as one scan in order keeps it.
std::optional<Range> extent(const double* a, const double* b, std::size_t n, bool positive) {
  const std::size_t chunks = (n + CHUNK - 1) / CHUNK;
  Extent e;
  if (chunks > 1) {
    const std::vector<Extent> parts = parallel_map<Extent>(chunks, [&](std::size_t c) {
      const std::size_t from = c * CHUNK;
      return kept_extent(a + from, b ? b + from : nullptr, std::min(CHUNK, n - from), positive);
    });
    for (const Extent& p : parts) {
      e.lo = std::min(e.lo, p.lo);
      e.hi = std::max(e.hi, p.hi);
    }
  } else {
    e = kept_extent(a, b, n, positive);
  }
  if (!(e.lo <= e.hi)) return std::nullopt;
  if (e.lo == 0.0 || e.hi == 0.0) {
    // Of 0.0 and -0.0 the one met first.
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i] == 0.0 && (!b || std::isfinite(b[i]))) {
        if (e.lo == 0.0) e.lo = a[i];
        if (e.hi == 0.0) e.hi = a[i];
        break;
      }
    }
  }
  return Range{e.lo, e.hi};
}

}  // namespace

std::optional<Range> data_range(std::span<const double> values) {
  return extent(values.data(), nullptr, values.size(), false);
}

std::optional<Range> positive_range(std::span<const double> values) {
  return extent(values.data(), nullptr, values.size(), true);
}

std::optional<std::pair<Range, Range>> paired_range(std::span<const double> xs,
                                                    std::span<const double> ys) {
  // A vertex with one unusable coordinate is not drawn, so it must not stretch either axis.
  const std::size_t n = std::min(xs.size(), ys.size());
  const auto rx = extent(xs.data(), ys.data(), n, false);
  if (!rx) return std::nullopt;
  const auto ry = extent(ys.data(), xs.data(), n, false);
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
