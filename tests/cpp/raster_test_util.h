// Helpers shared by the raster GoogleTest files.
#pragma once

#include <cstdint>
#include <vector>

#include "render_raster/raster.h"

namespace corvane::test {

/// The pixels of `scene` rendered at `scale` with the given band mode; a render error throws.
inline std::vector<std::uint8_t> pixels(const Scene& scene, double scale, raster::Banding banding,
                                        bool transparent = false) {
  return raster::render_pixmap(scene, transparent, scale, banding).pixels;
}

}  // namespace corvane::test
