// Data reduction: finite ranges, histograms, hexagonal binning, density estimates, contours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/scene.h"

namespace corvane::data {

// ----------------------------------------------------------------------------
// Allocation guard
// ----------------------------------------------------------------------------

// `check_alloc` (core/errors.h) guards every buffer that grows with the arguments.

// ----------------------------------------------------------------------------
// Finite ranges
// ----------------------------------------------------------------------------

/// A (min, max) pair.
using Range = std::pair<double, double>;

/// (min, max) of the finite values, or nothing when none is finite.
std::optional<Range> data_range(std::span<const double> values);
/// (min, max) of the finite values above zero, or nothing.
std::optional<Range> positive_range(std::span<const double> values);
/// The x and y extents of the vertices whose two coordinates are both finite, or nothing.
std::optional<std::pair<Range, Range>> paired_range(std::span<const double> xs,
                                                    std::span<const double> ys);
/// (min, max) over the finite values[i] + offsets[i] (and values[i] - offsets[i] when
/// `two_sided`), or nothing.
std::optional<Range> offset_range(std::span<const double> values, std::span<const double> offsets,
                                  bool two_sided);

// ----------------------------------------------------------------------------
// Histograms
// ----------------------------------------------------------------------------

/// Bin edges (bins + 1) and counts (bins) of a one-dimensional histogram.
struct Histogram {
  std::vector<double> edges;
  std::vector<double> counts;
};

/// Counts the finite values into `bins` equal bins (1 when 0) over `range`, or over the data's
/// finite extent when absent; with `density` the counts are scaled to integrate to 1.
Histogram histogram(std::span<const double> values, std::uint64_t bins,
                    std::optional<std::array<double, 2>> range, bool density);

/// Counts points into nx x ny cells over [xlo, xhi] x [ylo, yhi]; cell (ix, iy) is at
/// ix + nx * iy. Throws a value error for a zero bin count and a memory error above the guard.
std::vector<double> hist2d(std::span<const double> xs, std::span<const double> ys, std::uint64_t nx,
                           std::uint64_t ny, double xlo, double xhi, double ylo, double yhi);

/// Counts points into the hexagons of two interleaved lattices over the given extent. Returns
/// (x, y, count) per hexagon centre, every centre included, the first lattice first.
std::vector<std::array<double, 3>> hexbin(std::span<const double> xs, std::span<const double> ys,
                                          std::uint64_t gridsize, double xlo, double xhi,
                                          double ylo, double yhi);

// ----------------------------------------------------------------------------
// Kernel density estimate
// ----------------------------------------------------------------------------

/// Gaussian kernel density of `samples` at each grid value, with bandwidth `bandwidth` when it
/// is above zero and Scott's rule otherwise.
std::vector<double> gaussian_kde(std::span<const double> samples, std::span<const double> grid,
                                 double bandwidth);

// ----------------------------------------------------------------------------
// Contouring
// ----------------------------------------------------------------------------

/// Throws a value error "<name>: grid shape ..." or "<name>: grid is ..." unless `len` values
/// can hold a w x h grid.
void check_grid(const char* name, std::uint64_t w, std::uint64_t h, std::size_t len);

/// One iso-line, in grid index coordinates; a closed line does not repeat its first point.
struct ContourLine {
  std::size_t level_index = 0;
  bool closed = false;
  std::vector<Point> points;
};

/// Iso-lines of the row-major w x h field at each level, all lines of level 0 first.
std::vector<ContourLine> contour_lines(std::span<const double> values, std::uint64_t w,
                                       std::uint64_t h, std::span<const double> levels);

/// A straight-alpha RGBA raster, rows from the top.
struct BandImage {
  std::vector<std::uint8_t> rgba;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

/// Filled contour bands of the bilinearly sampled field, `upsample` pixels per grid step,
/// band k colored with bytes 4k..4k+3 of `band_lut`; grid row 0 is the bottom image row.
BandImage contourf_image(std::span<const double> values, std::uint64_t w, std::uint64_t h,
                         std::span<const double> edges, std::span<const std::uint8_t> band_lut,
                         std::uint64_t upsample);

}  // namespace corvane::data
