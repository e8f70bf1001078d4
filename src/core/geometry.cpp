// Circle approximation by cubic arcs, polylines and clip outlines.
#include "core/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {
constexpr double MAX_ARCS = 1024.0;
// Clip circles are large and seen edge-on, so they are flattened finely.
constexpr double CLIP_CIRCLE_TOLERANCE = 0.05;
}  // namespace

void append_circle(Path& path, double cx, double cy, double r, double tolerance) {
  const double s = std::fabs(r) / tolerance;
  int n = 4;
  double k = 0.551915024494;
  if (!(s < 5099.959200326397)) {
    // The error of n arcs shrinks as n^-6, which gives this arc count for the tolerance.
    const double arcs = std::ceil(std::pow(1.1163 * s, 1.0 / 6.0));
    // A NaN or infinite radius would ask for unbounded arcs, so it keeps the four-arc form.
    // Past MAX_ARCS (radii beyond 10^16 points) the count is capped: an absurd radius must not
    // turn into an absurd allocation.
    if (std::isfinite(arcs)) {
      n = static_cast<int>(std::min(arcs, MAX_ARCS));
      k = (4.0 / 3.0) * std::tan(std::numbers::pi / (2.0 * n));
    }
  }
  path.reserve(path.size() + n + 2, path.points().size() + 3 * n + 1);
  path.move_to({cx + r, cy});
  for (int i = 1; i <= n; ++i) {
    const double t0 = 2.0 * std::numbers::pi * (i - 1) / n;
    const double t1 = i == n ? 0.0 : 2.0 * std::numbers::pi * i / n;
    const double c0 = std::cos(t0), s0 = std::sin(t0);
    const double c1 = std::cos(t1), s1 = std::sin(t1);
    path.cubic_to({cx + r * (c0 - k * s0), cy + r * (s0 + k * c0)},
                  {cx + r * (c1 + k * s1), cy + r * (s1 - k * c1)}, {cx + r * c1, cy + r * s1});
  }
  path.close();
}

void append_polyline(Path& path, std::span<const Point> points, bool close) {
  if (points.empty()) return;
  path.reserve(path.size() + points.size() + 1, path.points().size() + points.size());
  path.move_to(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) path.line_to(points[i]);
  if (close) path.close();
}

ClipPath rect_clip(double x, double y, double w, double h) {
  const Point corners[] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  ClipPath clip;
  append_polyline(clip.path, corners, true);
  return clip;
}

ClipPath circle_clip(double cx, double cy, double r) {
  ClipPath clip;
  append_circle(clip.path, cx, cy, r, CLIP_CIRCLE_TOLERANCE);
  return clip;
}

}  // namespace corvane
