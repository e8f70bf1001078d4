// Figure services: the one-pass grid layout solver and the nice tick locator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::layout {

// ----------------------------------------------------------------------------
// Layout solver
// ----------------------------------------------------------------------------

/// An axis-aligned rectangle in page points (y down).
struct Rect {
  double x = 0.0;  ///< left edge
  double y = 0.0;  ///< top edge
  double w = 0.0;  ///< width
  double h = 0.0;  ///< height

  /// The right edge.
  double x1() const { return x + w; }
  /// The bottom edge.
  double y1() const { return y + h; }
};

/// The band sizes one axes cell reserves around its plot, in points.
struct CellSpec {
  double title_h = 0.0;       ///< axes title band, at the top of the cell
  double xlabel_h = 0.0;      ///< x label band, below the x tick labels
  double ylabel_w = 0.0;      ///< y label band, at the cell's left edge
  double x_tick_h = 0.0;      ///< x tick-label strip, directly below the plot
  double y_tick_w = 0.0;      ///< y tick-label strip, right of the y label band
  double cbar_w = 0.0;        ///< vertical colorbar band at the cell's right edge
  double cbar_h = 0.0;        ///< horizontal colorbar band; > 0 selects it over the vertical one
  double y_tick_min_w = 0.0;  ///< minimum gutter between the y label band and the plot
  double right_pad = 0.0;     ///< room kept free right of the plot
};

/// The grid cells one axes covers: top-left cell and how many rows and columns.
struct Span {
  std::uint64_t row = 0;
  std::uint64_t col = 0;
  std::uint64_t rowspan = 1;
  std::uint64_t colspan = 1;
};

/// The solver's input.
struct FigureSpec {
  double width = 0.0;   ///< page width
  double height = 0.0;  ///< page height
  std::uint64_t nrows = 1;
  std::uint64_t ncols = 1;
  std::vector<CellSpec> cells;  ///< per axes; missing cells count as all zero
  double outer_margin = 5.0;
  double hspace = 0.0;                     ///< gap between rows
  double wspace = 0.0;                     ///< gap between columns
  double suptitle_h = 0.0;                 ///< figure title band at the top
  double legend_w = 0.0;                   ///< figure legend band at the right
  std::optional<std::vector<Span>> spans;  ///< absent: one axes per grid cell, row-major
  std::optional<std::vector<double>> width_ratios;
  std::optional<std::vector<double>> height_ratios;
};

/// Every rectangle reserved for one axes.
struct AxesLayout {
  Rect cell;    ///< the whole grid area of the axes, gaps between spanned tracks included
  Rect plot;    ///< the data area
  Rect title;   ///< the axes title band
  Rect xlabel;  ///< the x label band
  Rect ylabel;  ///< the y label band
  Rect x_tick;  ///< the x tick-label strip
  Rect y_tick;  ///< the y tick-label strip
  Rect cbar;    ///< the colorbar band, vertical or horizontal
};

/// The solved figure.
struct Layout {
  std::vector<AxesLayout> axes;  ///< one per placement, in placement order
  Rect suptitle;                 ///< the figure title band
  Rect legend;                   ///< the figure legend band beside the grid
};

/// Track sizes and start offsets (relative to the first track's start).
struct Tracks {
  std::vector<double> size;
  std::vector<double> start;
};

/// Splits `avail` into `n` (>= 1) tracks separated by `gap`, weighted by `ratios` when there are
/// exactly n of them, all finite and positive, and equally otherwise.
Tracks tracks(std::size_t n, const std::optional<std::vector<double>>& ratios, double avail,
              double gap);

/// Places every axes of the grid in one pass.
Layout solve_layout(const FigureSpec& spec);

// ----------------------------------------------------------------------------
// Tick locator
// ----------------------------------------------------------------------------

/// The nice step (1, 2, 2.5 or 5 times a power of ten) for a positive `length` and at most
/// `n` ticks.
double nice_step(double length, double n);

/// The tick values for the interval between `vmin` and `vmax` (either order), at most about
/// `max_ticks` + 1 of them (max_ticks below 2 counts as 2).
std::vector<double> tick_values(double vmin, double vmax, std::uint64_t max_ticks);

/// The number of decimals every label of the interval shows, from its nice step.
int label_decimals(double vmin, double vmax, std::uint64_t max_ticks);

/// `v` in fixed notation with `decimals` digits, correctly rounded, never with an exponent and
/// never as a negative zero; NaN and infinities as "NaN", "inf", "-inf".
std::string tick_label(double v, int decimals);

/// The ticks of the interval as (label, value) pairs in increasing order. When every label
/// would read the same (a step far below 17 decimals), the labels are the values with an
/// exponent, to twelve significant digits.
std::vector<std::pair<std::string, double>> nice_ticks(double vmin, double vmax,
                                                       std::uint64_t max_ticks);

}  // namespace corvane::layout
