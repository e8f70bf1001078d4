// One- and two-dimensional histograms over equal bins.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors.h"
#include "data/data.h"

namespace corvane::data {

namespace {

// The bin of the quotient q = (v - lo) / width, truncated toward zero and clamped to the last
// bin. q can be NaN (a zero or infinite width) or far beyond n; both are read the way a
// saturating cast reads them instead of converting out of range. `limit` is n as a double; the
// guards keep n far below 2^53, so every q under it truncates into a signed integer exactly.
inline std::uint64_t bin_of(double q, std::uint64_t n, double limit) {
  if (!(q > 0.0)) return 0;
  if (!(q < limit)) return n - 1;
  const auto k = static_cast<std::uint64_t>(static_cast<std::int64_t>(q));
  return k < n ? k : n - 1;
}

// Up to this many bins a histogram counts in several interleaved tables (cheap to sum).
constexpr std::uint64_t SPLIT_COUNT_LIMIT = 1 << 16;
constexpr std::uint64_t COUNT_LANES = 4;

}  // namespace

// ----------------------------------------------------------------------------
// histogram
// ----------------------------------------------------------------------------

Histogram histogram(std::span<const double> values, std::uint64_t bins,
                    std::optional<std::array<double, 2>> range, bool density) {
  double lo = 0.0, hi = 1.0;
  if (range) {
    lo = (*range)[0];
    hi = (*range)[1];
  } else if (const auto r = data_range(values)) {
    lo = r->first;
    hi = r->second;
  }
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    lo = 0.0;
    hi = 1.0;
  }
  const std::uint64_t n = bins == 0 ? 1 : bins;
  // Edges and counts, the split count tables, and the two result lists.
  const double fn = static_cast<double>(n);
  check_alloc("histogram", std::to_string(n) + " bins",
              AllocCount()
                  .buffer(2.0 * fn + 1.0, sizeof(double))
                  .buffer(n <= SPLIT_COUNT_LIMIT ? COUNT_LANES * fn : 0.0, sizeof(std::uint64_t))
                  .numbers(2.0 * fn + 1.0));
  if (lo == hi) hi = lo + 1.0;
  // Across nearly the whole range of doubles (-1e308 to 1e308) hi - lo overflows. The edges and
  // bins are then computed at half scale, where every difference is finite; halving is exact.
  const bool halved = !std::isfinite(hi - lo);
  const double base = halved ? lo * 0.5 : lo;
  const double width = ((halved ? hi * 0.5 : hi) - base) / static_cast<double>(n);
  const double limit = static_cast<double>(n);

  Histogram out;
  out.edges.resize(n + 1);
  for (std::uint64_t k = 0; k <= n; ++k) {
    const double edge = static_cast<double>(k) * width + base;
    out.edges[k] = halved ? edge * 2.0 : edge;
  }
  out.counts.assign(n, 0.0);

  // The bin comes from the division alone, never from comparing with the stored edges, so the
  // last bin is closed and every other one half-open.
  const std::size_t size = values.size();
  const double* v = values.data();
  auto count = [&](auto quotient) {
    std::uint64_t hits = 0;
    if (n <= SPLIT_COUNT_LIMIT) {
      // Interleaved integer tables, so neighbouring values in one bin do not wait on each other.
      std::vector<std::uint64_t> tables(COUNT_LANES * n, 0);
      std::uint64_t* t = tables.data();
      std::size_t i = 0;
      for (; i + COUNT_LANES <= size; i += COUNT_LANES) {
        for (std::uint64_t lane = 0; lane < COUNT_LANES; ++lane) {
          const double x = v[i + lane];
          if (x >= lo && x <= hi) ++t[lane * n + bin_of(quotient(x), n, limit)];
        }
      }
      for (; i < size; ++i) {
        const double x = v[i];
        if (x >= lo && x <= hi) ++t[bin_of(quotient(x), n, limit)];
      }
      for (std::uint64_t k = 0; k < n; ++k) {
        std::uint64_t c = 0;
        for (std::uint64_t lane = 0; lane < COUNT_LANES; ++lane) c += t[lane * n + k];
        out.counts[k] = static_cast<double>(c);
        hits += c;
      }
    } else {
      double* counts = out.counts.data();
      for (std::size_t i = 0; i < size; ++i) {
        const double x = v[i];
        if (x >= lo && x <= hi) {  // NaN and ±inf fail against the finite bounds
          counts[bin_of(quotient(x), n, limit)] += 1.0;
          ++hits;
        }
      }
    }
    return hits;
  };
  const std::uint64_t hits = halved ? count([&](double x) { return (x * 0.5 - base) / width; })
                                    : count([&](double x) { return (x - lo) / width; });
  const double total = static_cast<double>(hits);
  const double bin_width = halved ? width * 2.0 : width;
  if (density && bin_width * total != 0.0) {
    const double scale = bin_width * total;
    for (double& c : out.counts) c /= scale;
  }
  return out;
}

// ----------------------------------------------------------------------------
// hist2d
// ----------------------------------------------------------------------------

std::vector<double> hist2d(std::span<const double> xs, std::span<const double> ys, std::uint64_t nx,
                           std::uint64_t ny, double xlo, double xhi, double ylo, double yhi) {
  if (nx == 0 || ny == 0) {
    throw_value_error("hist2d needs at least one bin on each axis; got nx=0 or ny=0");
  }
  const double bins = static_cast<double>(nx) * static_cast<double>(ny);
  check_alloc("hist2d", std::to_string(nx) + " x " + std::to_string(ny) + " bins",
              AllocCount().buffer(bins, sizeof(double)).numbers(bins));
  std::vector<double> counts(nx * ny, 0.0);
  // A span that overflows (bounds near ±1e308) is measured at half scale, which is exact.
  const double xscale = std::isfinite(xhi - xlo) ? 1.0 : 0.5;
  const double yscale = std::isfinite(yhi - ylo) ? 1.0 : 0.5;
  const double xbase = xlo * xscale, ybase = ylo * yscale;
  const double xspan = xlo < xhi ? xhi * xscale - xbase : 1.0;
  const double yspan = ylo < yhi ? yhi * yscale - ybase : 1.0;
  const double fx = static_cast<double>(nx);
  const double fy = static_cast<double>(ny);
  const std::size_t n = std::min(xs.size(), ys.size());
  for (std::size_t i = 0; i < n; ++i) {
    const double x = xs[i], y = ys[i];
    // The bounds are compared first; they fail for NaN, and ±inf passes only unbounded ranges.
    if (!(x >= xlo && x <= xhi && y >= ylo && y <= yhi)) continue;
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    const std::uint64_t ix = bin_of((x * xscale - xbase) / xspan * fx, nx, fx);
    const std::uint64_t iy = bin_of((y * yscale - ybase) / yspan * fy, ny, fy);
    counts[ix + nx * iy] += 1.0;
  }
  return counts;
}

}  // namespace corvane::data
