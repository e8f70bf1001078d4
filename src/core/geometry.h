// Shared geometry helpers of the builders: circles, polylines and clip outlines.
#pragma once

#include <span>

#include "core/scene.h"

namespace corvane {

/// Appends a closed circle of radius `r` around (cx, cy) as cubic arcs within `tolerance`:
/// four arcs while |r| / tolerance < 5099.959200326397, more for larger circles. The circle
/// starts at (cx + r, cy) and runs with increasing angle.
void append_circle(Path& path, double cx, double cy, double r, double tolerance);

/// Appends the polyline through `points` as one subpath, closed when `close` is set; nothing for
/// no points.
void append_polyline(Path& path, std::span<const Point> points, bool close);

/// The clip outline of the rectangle (x, y, w, h): its corners from (x, y) through (x + w, y).
ClipPath rect_clip(double x, double y, double w, double h);

/// The clip outline of the circle of radius `r` around (cx, cy), within 0.05 units.
ClipPath circle_clip(double cx, double cy, double r);

}  // namespace corvane
