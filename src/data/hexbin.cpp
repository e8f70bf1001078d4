// Hexagonal binning: two interleaved rectangular lattices of centres, nearest centre wins.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors.h"
#include "data/data.h"

namespace corvane::data {

namespace {

// A degenerate extent is widened by a tenth of its magnitude on each side (or to ±0.1 at 0),
// so a single value still gets a grid around it.
std::pair<double, double> extent(double a, double b) {
  double lo = std::min(a, b), hi = std::max(a, b);
  if (hi > lo) return {lo, hi};
  if (lo == 0.0 && hi == 0.0) return {-0.1, 0.1};
  return {lo - 0.1 * std::abs(lo), hi + 0.1 * std::abs(hi)};
}

// Whether a rounded lattice coordinate names one of the n cells along its axis.
inline bool in_lattice(double c, std::uint64_t n) {
  return c >= 0.0 && c < static_cast<double>(n);
}

}  // namespace

std::vector<std::array<double, 3>> hexbin(std::span<const double> xs, std::span<const double> ys,
                                          std::uint64_t gridsize, double xlo, double xhi,
                                          double ylo, double yhi) {
  const std::uint64_t nx = gridsize == 0 ? 1 : gridsize;
  std::uint64_t ny = static_cast<std::uint64_t>(static_cast<double>(nx) / 1.7320508075688772);
  if (ny == 0) ny = 1;

  // Counts of both lattices plus the result entries (x, y, count) and their Python tuples,
  // checked in floating point before any size below can overflow.
  const double fnx = static_cast<double>(nx), fny = static_cast<double>(ny);
  const double cells = (fnx + 1.0) * (fny + 1.0) + fnx * fny;
  check_alloc("hexbin", std::to_string(nx) + " x " + std::to_string(ny) + " hexagons",
              AllocCount().buffer(cells, 8.0 + 24.0).tuples(cells, 3.0));

  auto [xmin, xmax] = extent(xlo, xhi);
  const auto [ymin, ymax] = extent(ylo, yhi);
  const double pad = 1e-9 * (xmax - xmin);
  xmin -= pad;
  xmax += pad;
  const double sx = (xmax - xmin) / fnx;
  const double sy = (ymax - ymin) / fny;

  const std::uint64_t na = (nx + 1) * (ny + 1);
  std::vector<double> a_counts(na, 0.0);
  std::vector<double> b_counts(nx * ny, 0.0);
  const std::size_t n = std::min(xs.size(), ys.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
    const double u = (xs[i] - xmin) / sx;
    const double v = (ys[i] - ymin) / sy;
    const double a = std::round(u), b = std::round(v);
    const double c = std::floor(u), d = std::floor(v);
    const double da = (u - a) * (u - a) + 3.0 * (v - b) * (v - b);
    const double db = (u - c - 0.5) * (u - c - 0.5) + 3.0 * (v - d - 0.5) * (v - d - 0.5);
    if (db >= da) {
      if (in_lattice(a, nx + 1) && in_lattice(b, ny + 1)) {
        a_counts[static_cast<std::uint64_t>(a) * (ny + 1) + static_cast<std::uint64_t>(b)] += 1.0;
      }
    } else if (in_lattice(c, nx) && in_lattice(d, ny)) {
      b_counts[static_cast<std::uint64_t>(c) * ny + static_cast<std::uint64_t>(d)] += 1.0;
    }
  }

  std::vector<std::array<double, 3>> out;
  out.reserve(na + nx * ny);
  for (std::uint64_t iy = 0; iy <= ny; ++iy) {
    for (std::uint64_t ix = 0; ix <= nx; ++ix) {
      out.push_back({xmin + static_cast<double>(ix) * sx, ymin + static_cast<double>(iy) * sy,
                     a_counts[ix * (ny + 1) + iy]});
    }
  }
  for (std::uint64_t iy = 0; iy < ny; ++iy) {
    for (std::uint64_t ix = 0; ix < nx; ++ix) {
      out.push_back({xmin + (static_cast<double>(ix) + 0.5) * sx,
                     ymin + (static_cast<double>(iy) + 0.5) * sy, b_counts[ix * ny + iy]});
    }
  }
  return out;
}

}  // namespace corvane::data
