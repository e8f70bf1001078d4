// Node builders for large data series: lines, filled bands and marker clouds.
#pragma once

#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/scale.h"
#include "core/scene.h"

namespace corvane {

/// Data-to-scene mapping of one call: an axis scale per axis, then a per-axis affine map.
struct AxisMap {
  ScaleFn fx;
  ScaleFn fy;
  double ax = 1.0, bx = 0.0, ay = 1.0, by = 0.0;

  /// Maps one data point; usable only when `usable` holds for the result.
  Point operator()(double x, double y) const { return {ax * fx(x) + bx, ay * fy(y) + by}; }
  /// A mapped point can be placed when both coordinates are finite.
  static bool usable(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
};

/// A stroked polyline over the first min(|xs|, |ys|) points, split into subpaths at unusable
/// points. With `simplify` and `threshold` > 0, each run of 3 or more points keeps its end points
/// and an inner point only where the line turns back behind the current origin or strays
/// sideways from the current direction by more than `threshold`.
PathNode build_line(std::span<const double> xs, std::span<const double> ys, const AxisMap& map,
                    StrokeStyle stroke, bool simplify, double threshold);

/// The filled polygon between `lo` and `hi` along `seq` (`seq` along y when `swap_axes`);
/// nothing when fewer than 2 samples or fewer than 3 usable points.
std::optional<PathNode> build_band(std::span<const double> seq, std::span<const double> lo,
                                   std::span<const double> hi, const AxisMap& map, Color fill,
                                   bool swap_axes);

/// One marker shape at every usable point, filled with `fill`; "+" and "x" are stroked only.
MarkersNode build_markers(std::span<const double> xs, std::span<const double> ys,
                          const AxisMap& map, std::string_view marker, double diameter, Color fill,
                          std::optional<Color> edge_color, double edge_width);

/// One marker shape at every usable point, each filled with its own entry of `colors`.
MarkersNode build_markers_colored(std::span<const double> xs, std::span<const double> ys,
                                  std::span<const Color> colors, const AxisMap& map,
                                  std::string_view marker, double diameter,
                                  std::optional<Color> edge_color, double edge_width);

}  // namespace corvane
