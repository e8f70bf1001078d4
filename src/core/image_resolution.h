// The pixel size at which the vector backends embed an image.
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

/// The size at which `image`, drawn into `width` × `height` points under `transform` (the
/// product of the enclosing groups' transforms), is embedded at `dpi` (200 when not positive
/// and finite): the density the dpi asks for where the image has more pixels than that, or
/// fewer pixels than points; at most 16,000,000 pixels. The image's own size when it has no
/// pixels or the target is unusable.
PixelSize embedded_image_size(const ImageData& image, double width, double height,
                              const AffineMatrix& transform, double dpi);

}  // namespace corvane
