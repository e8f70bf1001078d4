// What the bands of one render share besides outlines: marker stamps and resampled images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/scene.h"
#include "render_raster/raster.h"

namespace corvane::raster {

/// Where one marker's tile goes on the page.
struct Placement {
  std::int32_t x = 0;  ///< tile's left column
  std::int32_t y = 0;  ///< tile's top row
  std::uint32_t marker = 0;
  std::uint32_t tile = 0;  ///< phase_x + 8 × phase_y
};

/// The pre-rendered appearance of one markers node under one device transform.
struct StampTiles {
  std::vector<Pixmap> fill_tiles;    ///< 64 tiles, index phase_x + 8 × phase_y
  std::vector<Pixmap> stroke_tiles;  ///< 0 or 64 tiles: the stroke alone, for per-marker colours
  std::uint32_t tile_w = 0;
  std::uint32_t tile_h = 0;
  float anchor_x = 0.0f;  ///< marker centre in a phase-0 tile, pixels from its left edge
  float anchor_y = 0.0f;  ///< marker centre in a phase-0 tile, pixels from its top edge
  /// Per tile and row: first inked column, the first opaque run [start, end), one past the last
  /// inked column. Blits skip the margins and copy the opaque run.
  std::vector<std::uint8_t> fill_rows;
  std::vector<std::uint8_t> stroke_rows;  ///< the same for the stroke tiles
  /// With a render cache: the placements of the markers, in marker order, grouped by the
  /// page's bands of `bucket_rows` rows (a placement is listed in every band its tile meets).
  std::uint32_t bucket_rows = 0;
  std::vector<std::vector<Placement>> buckets;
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
