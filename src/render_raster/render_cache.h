// What the bands of one render share besides outlines: marker stamps and resampled images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/scene.h"
#include "render_raster/raster.h"

namespace corvane::raster {

/// The pre-rendered appearance of one markers node under one device transform.
struct StampTiles {
  std::vector<Pixmap> fill_tiles;    ///< 64 tiles, index phase_x + 8 × phase_y
  std::vector<Pixmap> stroke_tiles;  ///< 0 or 64 tiles: the stroke alone, for per-marker colours
  std::uint32_t tile_w = 0;
  std::uint32_t tile_h = 0;
  float anchor_x = 0.0f;  ///< marker centre in a phase-0 tile, pixels from its left edge
  float anchor_y = 0.0f;  ///< marker centre in a phase-0 tile, pixels from its top edge
};

/// One image at one drawing size. The colour field is part of the identity because two
/// images may share their straight pixels and still colour differently.
struct ImageKey {
  const void* pixels = nullptr;
  const void* field = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const ImageKey&, const ImageKey&) = default;
};

/// A seed drawn once per process, so hash layouts (and their worst cases) cannot be predicted.
std::size_t process_hash_seed();

/// Hashes node identities with the process seed.
struct NodeHash {
  std::size_t operator()(const void* p) const noexcept;
};
/// Hashes image keys with the process seed.
struct ImageKeyHash {
  std::size_t operator()(const ImageKey& k) const noexcept;
};

/// Stamps of every qualifying markers node, by node address.
using StampMap = std::unordered_map<const void*, StampTiles, NodeHash>;
/// Premultiplied pixels of every image node at its drawing size.
using ImageMap = std::unordered_map<ImageKey, Pixmap, ImageKeyHash>;

}  // namespace corvane::raster
