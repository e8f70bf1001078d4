// Marker stamps: tile building, the integer tile compositor and the markers drawing routine.
#include "render_raster/stamp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane::raster {

namespace {

constexpr int PHASES = 8;

AffineMatrix linear_part(const AffineMatrix& t, double e, double f) {
  return {t.a, t.b, t.c, t.d, e, f};
}

// A whole tile as a canvas; its band grid is one band so edges are never cut.
Canvas tile_canvas(Pixmap& tile) {
  Canvas c;
  c.data = tile.pixels.data();
  c.width = tile.width;
  c.row0 = 0;
  c.rows = static_cast<int>(tile.height);
  c.grid_rows = 1u << 20;
  return c;
}

Pixmap blank_tile(std::uint32_t w, std::uint32_t h) {
  Pixmap p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
  return p;
}

// The subpixel phase of a device coordinate: eighths of a pixel, 8 wrapping to 0.
int phase_of(float v) {
  const double d = v;
  const double r = std::round(PHASES * (d - std::floor(d)));
  if (std::isnan(r)) return 0;
  return static_cast<int>(r) % PHASES;
}

void draw_geometry(Painter& painter, const Canvas& canvas, const MarkersNode& node,
                   const AffineMatrix& transform, const Mask* mask) {
  for (std::size_t i = 0; i < node.positions.size(); ++i) {
    const Point& p = node.positions[i];
    const AffineMatrix at = transform * AffineMatrix{1, 0, 0, 1, p.x, p.y};
    std::optional<Color> fill = node.fill;
    if (node.colors)
      fill = i < node.colors->size() ? std::optional((*node.colors)[i]) : std::nullopt;
    if (fill) {
      if (auto o = fill_outline(node.shape, at)) {
        paint(painter, canvas, *o, node.fill_rule, *fill, mask);
      }
    }
    if (node.stroke) {
      if (auto o = stroke_outline(node.shape, *node.stroke, at)) {
        paint(painter, canvas, *o, WindingRule::NonZero, node.stroke->color, mask);
      }
    }
  }
}

}  // namespace

// ----------------------------------------------------------------------------
// Tiles
// ----------------------------------------------------------------------------

std::optional<StampTiles> build_stamp_tiles(const Path& shape, const std::optional<Color>& fill,
                                            const std::optional<StrokeStyle>& stroke,
                                            WindingRule fill_rule, bool has_colors,
                                            const AffineMatrix& transform) {
  const AffineMatrix linear = linear_part(transform, 0, 0);
  double min_x = HUGE_VAL, min_y = HUGE_VAL, max_x = -HUGE_VAL, max_y = -HUGE_VAL;
  for (const Point& p : shape.points()) {
    const Point d = linear.apply(p);
    min_x = std::min(min_x, d.x);
    min_y = std::min(min_y, d.y);
    max_x = std::max(max_x, d.x);
    max_y = std::max(max_y, d.y);
  }
  const double left = std::floor(min_x - 1.5), top = std::floor(min_y - 1.5);
  const double right = std::ceil(max_x + 1.5), bottom = std::ceil(max_y + 1.5);
  const double w = right - left, h = bottom - top;
  // Also false for NaN and for a shape without points.
  if (!(w >= 1 && w <= STAMP_MAX_TILE && h >= 1 && h <= STAMP_MAX_TILE)) return std::nullopt;

  StampTiles tiles;
  tiles.tile_w = static_cast<std::uint32_t>(w);
  tiles.tile_h = static_cast<std::uint32_t>(h);
  tiles.anchor_x = static_cast<float>(-left);
  tiles.anchor_y = static_cast<float>(-top);
  const std::optional<Color> paint_fill =
      has_colors ? std::optional(Color{255, 255, 255, 255}) : fill;
  const bool separate_stroke = has_colors && stroke.has_value();
  tiles.fill_tiles.reserve(PHASES * PHASES);
  if (separate_stroke) tiles.stroke_tiles.reserve(PHASES * PHASES);
  Painter painter;
  for (int py = 0; py < PHASES; ++py) {
    for (int px = 0; px < PHASES; ++px) {
      const AffineMatrix at =
          linear_part(transform, tiles.anchor_x + px / 8.0, tiles.anchor_y + py / 8.0);
      Pixmap tile = blank_tile(tiles.tile_w, tiles.tile_h);
      const Canvas canvas = tile_canvas(tile);
      if (paint_fill) {
        if (auto o = fill_outline(shape, at))
          paint(painter, canvas, *o, fill_rule, *paint_fill, nullptr);
      }
      if (stroke) {
        if (auto o = stroke_outline(shape, *stroke, at)) {
          if (separate_stroke) {
            Pixmap stroke_tile = blank_tile(tiles.tile_w, tiles.tile_h);
            paint(painter, tile_canvas(stroke_tile), *o, WindingRule::NonZero, stroke->color,
                  nullptr);
            tiles.stroke_tiles.push_back(std::move(stroke_tile));
          } else {
            paint(painter, canvas, *o, WindingRule::NonZero, stroke->color, nullptr);
          }
        } else if (separate_stroke) {
          tiles.stroke_tiles.push_back(blank_tile(tiles.tile_w, tiles.tile_h));
        }
      }
      tiles.fill_tiles.push_back(std::move(tile));
    }
  }
  return tiles;
}

// ----------------------------------------------------------------------------
// Compositing
// ----------------------------------------------------------------------------

void blit_tile(const Canvas& canvas, const Pixmap& tile, std::int64_t x, std::int64_t y,
               const Mask* mask, const std::optional<Color>& tint) {
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + tile.width, canvas.width);
  const std::int64_t y0 = std::max<std::int64_t>(y, canvas.row0);
  const std::int64_t y1 = std::min<std::int64_t>(y + tile.height, canvas.row0 + canvas.rows);
  if (x0 >= x1 || y0 >= y1) return;
  const unsigned tr = tint ? tint->r : 0, tg = tint ? tint->g : 0, tb = tint ? tint->b : 0;
  const unsigned ta = tint ? tint->a : 0;
  // The tinted source of an opaque tile pixel is the same for the whole tile.
  std::uint8_t solid[4] = {0, 0, 0, 0};
  if (tint) {
    const unsigned a = (255 * ta + 127) / 255;
    solid[0] = static_cast<std::uint8_t>((a * tr + 127) / 255);
    solid[1] = static_cast<std::uint8_t>((a * tg + 127) / 255);
    solid[2] = static_cast<std::uint8_t>((a * tb + 127) / 255);
    solid[3] = static_cast<std::uint8_t>(a);
  }
  const bool solid_copies = tint && solid[3] == 255;
  for (std::int64_t row = y0; row < y1; ++row) {
    const std::uint8_t* src =
        tile.pixels.data() + (static_cast<std::size_t>(row - y) * tile.width + (x0 - x)) * 4;
    std::uint8_t* dst = canvas.row(static_cast<int>(row)) + static_cast<std::size_t>(x0) * 4;
    const std::uint8_t* m = mask ? mask->row(static_cast<int>(row)) + x0 : nullptr;
    for (std::int64_t col = x0; col < x1; ++col, src += 4, dst += 4) {
      const unsigned tile_a = src[3];
      if (tile_a == 0) continue;
      const unsigned cover = m ? m[col - x0] : 255;
      if (cover == 0) continue;
      unsigned s[4];
      if (solid_copies && tile_a == 255 && cover == 255) {
        // An opaque source over anything is the source.
        std::copy(solid, solid + 4, dst);
        continue;
      }
      if (tint) {
        unsigned a = tile_a * ta;
        if (a < 128) continue;
        a = (a + 127) / 255;
        s[0] = (a * tr + 127) / 255;
        s[1] = (a * tg + 127) / 255;
        s[2] = (a * tb + 127) / 255;
        s[3] = a;
      } else if (tile_a == 255 && cover == 255) {
        std::copy(src, src + 4, dst);
        continue;
      } else {
        s[0] = src[0];
        s[1] = src[1];
        s[2] = src[2];
        s[3] = tile_a;
      }
      if (cover < 255) {
        for (unsigned& c : s) c = (cover * c + 127) / 255;
      }
      const unsigned inv = 255 - s[3];
      const unsigned out_a = std::min(255u, s[3] + (dst[3] * inv + 127) / 255);
      for (int k = 0; k < 3; ++k) {
        dst[k] = static_cast<std::uint8_t>(std::min(out_a, s[k] + (dst[k] * inv + 127) / 255));
      }
      dst[3] = static_cast<std::uint8_t>(out_a);
    }
  }
}

// ----------------------------------------------------------------------------
// Markers
// ----------------------------------------------------------------------------

void render_markers(Painter& painter, const Canvas& canvas, const MarkersNode& node,
                    const AffineMatrix& transform, const Mask* mask, const RenderCache* cache) {
  // A shape that cannot be converted draws nothing, stamped or not.
  if (!fill_outline(node.shape, AffineMatrix{})) return;
  const std::size_t n = node.positions.size();
  std::optional<StampTiles> built;
  const StampTiles* tiles = nullptr;
  if (n >= STAMP_MIN_MARKERS) {
    if (cache) {
      auto it = cache->stamps.find(&node);
      if (it != cache->stamps.end()) tiles = &it->second;
    } else {
      built = build_stamp_tiles(node.shape, node.fill, node.stroke, node.fill_rule,
                                node.colors.has_value(), transform);
      if (built) tiles = &*built;
    }
  }
  if (!tiles) {
    draw_geometry(painter, canvas, node, transform, mask);
    return;
  }
  // Tiles that start this far outside the canvas cannot reach it; the bound also keeps the
  // conversion to integers in range.
  const double limit = 4.0e15;
  const bool stroke = !tiles->stroke_tiles.empty();
  const double row_begin = canvas.row0 - 2.0, row_end = canvas.row0 + canvas.rows + 2.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point& pos = node.positions[i];
    // Most markers of a busy node fall in other bands: the rows a tile can reach are known
    // within a pixel before any rounding.
    const double dy_row = transform.b * pos.x + transform.d * pos.y + transform.f - tiles->anchor_y;
    if (dy_row > row_end || dy_row + tiles->tile_h < row_begin) continue;
    const Point d = transform.apply(pos);
    const float dx = static_cast<float>(d.x), dy = static_cast<float>(d.y);
    const int px = phase_of(dx), py = phase_of(dy);
    const double ox = std::round(static_cast<double>(dx) - tiles->anchor_x - px / 8.0);
    const double oy = std::round(static_cast<double>(dy) - tiles->anchor_y - py / 8.0);
    if (!(std::abs(ox) < limit && std::abs(oy) < limit)) continue;
    const auto x = static_cast<std::int64_t>(ox), y = static_cast<std::int64_t>(oy);
    if (y >= canvas.row0 + canvas.rows || y + tiles->tile_h <= canvas.row0) continue;
    const std::size_t index = static_cast<std::size_t>(px + PHASES * py);
    std::optional<Color> tint;
    if (node.colors) {
      // A marker without a colour has no fill, as when drawn as geometry.
      tint = i < node.colors->size() ? (*node.colors)[i] : Color{0, 0, 0, 0};
    }
    blit_tile(canvas, tiles->fill_tiles[index], x, y, mask, tint);
    if (stroke) blit_tile(canvas, tiles->stroke_tiles[index], x, y, mask, std::nullopt);
  }
}

}  // namespace corvane::raster
