// Colour reduction for GIF frames: exact palettes and NeuQuant learning.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace corvane::raster {

/// An indexed frame: palette entries (r, g, b) and one index per pixel.
struct IndexedFrame {
  std::vector<std::array<std::uint8_t, 3>> palette;  ///< 1 to 256 entries
  std::vector<std::uint8_t> indices;
};

/// Converts RGBA pixels (alpha ignored: frames are opaque) to an indexed frame. Up to 256
/// distinct colours keep exactly those colours, in order of first appearance; more are
/// reduced to a 256-colour NeuQuant palette learned with `sample_factor` (1 = every pixel)
/// and each pixel takes its nearest entry.
IndexedFrame quantize_frame(const std::uint8_t* rgba, std::size_t pixels, int sample_factor);

/// The 256-entry palette NeuQuant learns from RGBA pixels sampled every `sample_factor`-th.
std::vector<std::array<std::uint8_t, 3>> neuquant_palette(const std::uint8_t* rgba,
                                                          std::size_t pixels, int sample_factor);

}  // namespace corvane::raster
