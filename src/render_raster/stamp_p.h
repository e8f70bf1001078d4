// Markers: pre-rendered tiles at 64 subpixel phases, stamped by integer compositing.
#pragma once

#include <optional>

#include "core/scene.h"

#include "raster_p.h"

namespace corvane::raster {

/// Nodes with fewer markers than this are drawn as geometry.
inline constexpr std::size_t STAMP_MIN_MARKERS = 64;
/// The largest tile side in pixels; larger shapes are drawn as geometry.
inline constexpr std::uint32_t STAMP_MAX_TILE = 96;

/// The 64 phase tiles of `shape` (and the separate stroke tiles when `has_colors` and a
/// stroke) under the linear part of `transform`; nothing when a tile would not be 1 to 96
/// pixels on a side. With `has_colors` the fill is opaque white, to be tinted per marker.
std::optional<StampTiles> build_stamp_tiles(const Path& shape, const std::optional<Color>& fill,
                                            const std::optional<StrokeStyle>& stroke,
                                            WindingRule fill_rule, bool has_colors,
                                            const AffineMatrix& transform);

/// Composites the premultiplied `tile` onto `canvas` with its top-left pixel at page (x, y),
/// clipped to the canvas rows and width, through `mask` if given and tinted by the straight
/// colour `tint` if given, in exact integer arithmetic.
void blit_tile(const Canvas& canvas, const Pixmap& tile, std::int64_t x, std::int64_t y,
               const Mask* mask, const std::optional<Color>& tint);

/// Fills `tiles.buckets` with the placement of every marker of `node` under `transform` that
/// can reach a page of `width` × `height` pixels, grouped by bands of `grid_rows` rows.
void place_markers(StampTiles& tiles, const MarkersNode& node, const AffineMatrix& transform,
                   std::uint32_t grid_rows, std::uint32_t width, std::uint32_t height);

/// Draws every marker of `node`: stamped from `cache` (or from tiles built now when there is
/// no cache) for 64 markers or more, else as geometry.
void render_markers(Painter& painter, const Canvas& canvas, const MarkersNode& node,
                    const AffineMatrix& transform, const Mask* mask, const RenderCache* cache);

}  // namespace corvane::raster
