// Shared, immutable raster pixels and the colour field they may have been mapped from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

  /// width × height × 4, or nothing when that does not fit in a `size_t`.
  static std::optional<std::size_t> byte_size(std::uint32_t width, std::uint32_t height);

  /// The same pixels with `field` and `table` attached (each moved into a new shared buffer);
  /// a field and table already present are released.
  static ImageData with_field(ImageData image, std::vector<float> field,
                              std::vector<std::uint8_t> table);

  /// The image at `new_width` × `new_height` by area averaging: a colormapped image averages
  /// its field (masked pixels excluded, partial coverage lowering alpha) and colours the result;
  /// other images average premultiplied RGBA. With a zero size or a malformed buffer the
  /// result is an unchanged copy of `rgba` under the requested size. Never fails except for
  /// memory.
  ImageData resampled_to(std::uint32_t new_width, std::uint32_t new_height) const;
};

}  // namespace corvane
