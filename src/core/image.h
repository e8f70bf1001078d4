// Shared, immutable raster pixels and the colour field they may have been mapped from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace corvane {

class ScaleFn;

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

  /// The caller's pixels `rgba` (rows from the top) as an image of `width` × `height`, its
  /// columns mirrored with `flip_x` and its rows with `flip_y`. A buffer shorter than the image
  /// is kept as given: it has no whole rows to flip.
  static ImageData from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width,
                             std::uint32_t height, bool flip_x, bool flip_y);

  /// A heatmap of `width` × `height` field values (row-major, data row 0 first), each mapped
  /// through `norm` between `vmin` and `vmax` to an entry of the 256-entry RGBA table `lut`,
  /// with the normalised field and the table attached. Data row 0 is the top row with
  /// `origin_upper`, else the bottom one; `flip_x` mirrors the columns; values the norm cannot
  /// map are transparent. Fails with a value error, before anything is built, when `values` or
  /// `lut` (1024 bytes) is too short.
  static ImageData colormapped(std::span<const double> values, std::uint32_t width,
                               std::uint32_t height, std::vector<std::uint8_t> lut,
                               const ScaleFn& norm, double vmin, double vmax, bool origin_upper,
                               bool flip_x);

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

  /// The pixels of `resampled_to(new_width, new_height)` alone (no field is built), straight or,
  /// with `premultiply`, each colour channel multiplied by alpha / 255 and rounded. Nothing
  /// where `resampled_to` would pass `rgba` through unchanged. Rows are computed in parallel.
  std::optional<std::vector<std::uint8_t>> resampled_pixels(std::uint32_t new_width,
                                                            std::uint32_t new_height,
                                                            bool premultiply) const;
};

}  // namespace corvane
