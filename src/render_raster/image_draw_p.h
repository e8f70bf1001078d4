// Raster images: the drawing size, premultiplied pixels and nearest-neighbour drawing.
#pragma once

#include <optional>

#include "core/image_resolution.h"
#include "core/scene.h"

#include "raster_p.h"

namespace corvane::raster {

/// The size `node` is resampled to under `transform`: the device extent of each edge, or the
/// image's own size on an axis enlarged more than 8 times; capped by `capped_pixel_size`. The
/// image's own size when it has no pixels or the extent is unusable.
PixelSize image_target_size(const ImageNode& node, const AffineMatrix& transform);

/// The image at `width` × `height` (resampled unless that is its own size), premultiplied;
/// nothing when there is nothing to draw.
std::optional<Pixmap> image_pixmap(const ImageData& image, std::uint32_t width,
                                   std::uint32_t height);

/// The cache key of an image drawn at `size`.
ImageKey image_key(const ImageData& image, PixelSize size);

/// Draws `node` into its rectangle, nearest-neighbour, source-over, through `mask`; the pixels
/// come from `cache` when it holds them.
void draw_image(Painter& painter, const Canvas& canvas, const ImageNode& node,
                const AffineMatrix& transform, const Mask* mask, const RenderCache* cache);

}  // namespace corvane::raster
