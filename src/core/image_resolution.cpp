// The image resolution rule of the SVG writer, kept in core for every vector writer.
#include "core/image_resolution.h"

#include <cmath>

namespace corvane {

namespace {

constexpr double MAX_PIXELS = 16'000'000.0;
constexpr double MAX_DIM = 4294967295.0;

// Rounds half away from zero, at least 1 (a NaN also gives 1).
double round_at_least_one(double v) {
  const double r = std::round(v);
  return r >= 1.0 ? r : 1.0;
}

// The new length along one axis: the target where the image is denser than the target, or
// where it has fewer pixels than the axis has points; else its own length.
double axis_length(std::uint32_t own, double target, double points) {
  const double n = own;
  if (n > target || (own >= 2 && n < points)) return target;
  return n;
}

}  // namespace

PixelSize embedded_image_size(const ImageData& image, double width, double height,
                              const AffineMatrix& transform, double dpi) {
  const PixelSize own{image.width, image.height};
  if (!(dpi > 0 && std::isfinite(dpi))) dpi = 200.0;
  const double sx = std::hypot(transform.a * width, transform.b * width);
  const double sy = std::hypot(transform.c * height, transform.d * height);
  const double nw = axis_length(image.width, sx * dpi / 72.0, sx);
  const double nh = axis_length(image.height, sy * dpi / 72.0, sy);
  if (image.width == 0 || image.height == 0) return own;
  if (!(nw > 0 && std::isfinite(nw)) || !(nh > 0 && std::isfinite(nh))) return own;

  double w = round_at_least_one(nw);
  double h = round_at_least_one(nh);
  if (w * h > MAX_PIXELS) {
    const double f = std::sqrt(MAX_PIXELS / (w * h));
    w = round_at_least_one(w * f);
    h = round_at_least_one(h * f);
    // A very thin target can scale one side below one pixel; raising it back to one would
    // leave the other side far past the cap (billions of pixels), so that side is capped too.
    if (w == 1.0 && h > MAX_PIXELS) h = MAX_PIXELS;
    if (h == 1.0 && w > MAX_PIXELS) w = MAX_PIXELS;
  }
  w = std::fmin(w, MAX_DIM);
  h = std::fmin(h, MAX_DIM);
  return {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

}  // namespace corvane
