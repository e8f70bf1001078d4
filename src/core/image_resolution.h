// The pixel size at which the backends resample an image: the raster drawing size cap and the
// embedding density of the vector writers.
#pragma once

#include <cstdint>

#include "core/image.h"
#include "core/scene.h"

namespace corvane {

/// Pixel dimensions of an embedded image.
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

/// The most pixels an image is resampled to, by any backend.
inline constexpr double IMAGE_MAX_PIXELS = 16'000'000.0;

/// Whole pixel dimensions for a resampling target of `width` × `height` pixels (finite and
/// positive): each side rounded half away from zero, at least 1. Above `IMAGE_MAX_PIXELS` both
/// sides are scaled by the same factor down to the cap and rounded again (at least 1); a side
/// that a one-pixel neighbour would leave beyond the cap is cut to the cap.
PixelSize capped_pixel_size(double width, double height);

/// The size at which `image`, drawn into `width` × `height` points under `transform` (the
/// product of the enclosing groups' transforms), is embedded at `dpi` (200 when not positive
/// and finite): the density the dpi asks for where the image has more pixels than that, or
/// fewer pixels than points; at most 16,000,000 pixels. The image's own size when it has no
/// pixels or the target is unusable.
PixelSize embedded_image_size(const ImageData& image, double width, double height,
                              const AffineMatrix& transform, double dpi);

}  // namespace corvane
