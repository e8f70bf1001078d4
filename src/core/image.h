// Shared, immutable raster pixels and the colour field they may have been mapped from.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

/// Straight-alpha RGBA8 pixels, rows from the top; buffers are shared and never changed.
struct ImageData {
  std::shared_ptr<const std::vector<std::uint8_t>>
      rgba;                                         ///< width × height × 4 bytes when well formed
  std::shared_ptr<const std::vector<float>> field;  ///< colormapped images: t per pixel, NaN masked
  std::shared_ptr<const std::vector<std::uint8_t>> lut;  ///< 1024-byte table, present with `field`
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace corvane
