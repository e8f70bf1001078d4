// Marker stamps: tile building, the integer tile compositor and the markers drawing routine.
#include "stamp_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/pixel.h"
#include "core/pool.h"
#include "lanes_p.h"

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

// Four columns per row of every tile, appended to `out`: the first inked one, the first and
// one-past-last of its first opaque run (equal when there is none), one past the last inked.
void ink_rows(const std::vector<Pixmap>& tiles, std::vector<std::uint8_t>& out) {
  for (const Pixmap& t : tiles) {
    for (std::uint32_t y = 0; y < t.height; ++y) {
      const std::uint8_t* row = t.pixels.data() + static_cast<std::size_t>(y) * t.width * 4;
      std::uint32_t lo = 0, hi = t.width;
      while (lo < hi && row[lo * 4 + 3] == 0) ++lo;
      while (hi > lo && row[(hi - 1) * 4 + 3] == 0) --hi;
      std::uint32_t solid_lo = lo;
      while (solid_lo < hi && row[solid_lo * 4 + 3] != 255) ++solid_lo;
      std::uint32_t solid_hi = solid_lo;
      while (solid_hi < hi && row[solid_hi * 4 + 3] == 255) ++solid_hi;
      if (solid_lo == solid_hi) solid_lo = solid_hi = hi;
      for (std::uint32_t v : {lo, solid_lo, solid_hi, hi})
        out.push_back(static_cast<std::uint8_t>(v));
    }
  }
}

// Tiles whose origin is this far out cannot reach a page; the bound also keeps the conversion
// to integers in range.
constexpr double ORIGIN_LIMIT = 1073741824.0;

// The tile origin and index of the marker at `pos`; false when it cannot reach any pixel.
bool place(const StampTiles& tiles, const AffineMatrix& t, const Point& pos, std::int32_t& x,
           std::int32_t& y, std::uint32_t& index) {
  const Point d = t.apply(pos);
  const float dx = static_cast<float>(d.x), dy = static_cast<float>(d.y);
  const int px = phase_of(dx), py = phase_of(dy);
  const double ox = std::round(static_cast<double>(dx) - tiles.anchor_x - px / 8.0);
  const double oy = std::round(static_cast<double>(dy) - tiles.anchor_y - py / 8.0);
  if (!(std::abs(ox) < ORIGIN_LIMIT && std::abs(oy) < ORIGIN_LIMIT)) return false;
  x = static_cast<std::int32_t>(ox);
  y = static_cast<std::int32_t>(oy);
  index = static_cast<std::uint32_t>(px + PHASES * py);
  return true;
}

// blit_tile, optionally skipping each row's uninked margins (`rows`: two bytes per tile row).
void blit(const Canvas& canvas, const Pixmap& tile, std::int64_t x, std::int64_t y,
          const Mask* mask, const std::optional<Color>& tint, const std::uint8_t* rows);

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
  ink_rows(tiles.fill_tiles, tiles.fill_rows);
  ink_rows(tiles.stroke_tiles, tiles.stroke_rows);
  return tiles;
}

// ----------------------------------------------------------------------------
// Compositing
// ----------------------------------------------------------------------------

void blit_tile(const Canvas& canvas, const Pixmap& tile, std::int64_t x, std::int64_t y,
               const Mask* mask, const std::optional<Color>& tint) {
  blit(canvas, tile, x, y, mask, tint, nullptr);
}

namespace {

// Source-over of the premultiplied source `s` onto `dst`, scaled by `cover` first.
inline void composite(std::uint8_t* dst, unsigned (&s)[4], unsigned cover) {
  if (cover < 255) {
    for (unsigned& c : s) c = mul_div_255(cover, c);
  }
  const unsigned inv = 255 - s[3];
  // The destination's four d·inv/255 in two words of two 16-bit lanes: the same rounding as
  // mul_div_255, two channels per multiply.
  std::uint32_t d;
  std::memcpy(&d, dst, 4);
  const std::uint32_t kept =
      mul_div_255_lanes(d & 0x00FF00FFu, inv) | mul_div_255_lanes((d >> 8) & 0x00FF00FFu, inv) << 8;
  // Each kept byte is at most inv, so alpha never passes 255.
  const unsigned out_a = s[3] + (kept >> 24);
  const unsigned r = s[0] + (kept & 0xFF), g = s[1] + (kept >> 8 & 0xFF),
                 b = s[2] + (kept >> 16 & 0xFF);
  dst[0] = static_cast<std::uint8_t>(std::min(out_a, r));
  dst[1] = static_cast<std::uint8_t>(std::min(out_a, g));
  dst[2] = static_cast<std::uint8_t>(std::min(out_a, b));
  dst[3] = static_cast<std::uint8_t>(out_a);
}

#if defined(__SSE2__)
// Four pixels at a time in 16-bit lanes, two pixels to a register: the same arithmetic as
// `composite` and the tint below, lane for lane, and the pixels the loop below skips (no tile
// ink, no cover, no tinted alpha) are kept as they were.

using lanes::mul_255;
using lanes::spread_alpha;

// Premultiplied `s` over `d`, colour channels kept at most the alpha.
inline __m128i over(__m128i s, __m128i d) {
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), spread_alpha(s));
  const __m128i out = _mm_add_epi16(s, mul_255(d, inv));
  return _mm_min_epi16(out, spread_alpha(out));
}

// Two tile pixels in 16-bit lanes composited over two page pixels: the source tinted, or the
// tile's own premultiplied colour, scaled by the covers; a pixel left alone where the tile has
// no ink, the cover is zero or the tinted alpha is.
template <bool MASKED, bool TINTED>
inline __m128i blit_two(__m128i tile, __m128i d, __m128i cover, __m128i tint, __m128i tint_alpha,
                        bool opaque_tint) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = spread_alpha(tile);
  __m128i keep = _mm_cmpeq_epi16(a, zero);
  __m128i s = tile;
  if constexpr (TINTED) {
    if (!opaque_tint) {
      a = mul_255(a, tint_alpha);
      keep = _mm_cmpeq_epi16(a, zero);
    }
    s = mul_255(a, tint);  // the tint's alpha lane is 255, so s keeps alpha a
  }
  if constexpr (MASKED) {
    keep = _mm_or_si128(keep, _mm_cmpeq_epi16(cover, zero));
    s = mul_255(s, cover);
  }
  return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, over(s, d)));
}

template <bool MASKED, bool TINTED>
int blit_row_vector(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* m, int len,
                    const unsigned (&tint)[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i tint_v = _mm_setr_epi16(
      static_cast<short>(tint[0]), static_cast<short>(tint[1]), static_cast<short>(tint[2]), 255,
      static_cast<short>(tint[0]), static_cast<short>(tint[1]), static_cast<short>(tint[2]), 255);
  const __m128i tint_alpha = _mm_set1_epi16(static_cast<short>(tint[3]));
  const bool opaque_tint = tint[3] == 255;
  int i = 0;
  for (; i + 4 <= len; i += 4, src += 16, dst += 16) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    __m128i c_lo = zero, c_hi = zero;
    if constexpr (MASKED) {
      lanes::spread_bytes(m + i, c_lo, c_hi);
    }
    const __m128i out_lo =
        blit_two<MASKED, TINTED>(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(d, zero), c_lo,
                                 tint_v, tint_alpha, opaque_tint);
    const __m128i out_hi =
        blit_two<MASKED, TINTED>(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(d, zero), c_hi,
                                 tint_v, tint_alpha, opaque_tint);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(out_lo, out_hi));
  }
  return i;
}
#endif

// One tile row; the mask and the tint are template flags so the common cases run branch-light.
template <bool MASKED, bool TINTED>
void blit_row(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* m, int len,
              const unsigned (&tint)[4], const std::uint8_t (&solid)[4], bool solid_copies) {
#if defined(__SSE2__)
  const int done = blit_row_vector<MASKED, TINTED>(dst, src, m, len, tint);
  dst += 4 * done;
  src += 4 * done;
  if constexpr (MASKED) m += done;
  len -= done;
#endif
  for (int i = 0; i < len; ++i, src += 4, dst += 4) {
    const unsigned tile_a = src[3];
    if (tile_a == 0) continue;
    const unsigned cover = MASKED ? m[i] : 255;
    if (MASKED && cover == 0) continue;
    unsigned s[4];
    if constexpr (TINTED) {
      if (solid_copies && tile_a == 255 && cover == 255) {
        // An opaque source over anything is the source.
        std::memcpy(dst, solid, 4);
        continue;
      }
      const unsigned a = mul_div_255(tile_a, tint[3]);
      if (a == 0) continue;
      s[0] = mul_div_255(a, tint[0]);
      s[1] = mul_div_255(a, tint[1]);
      s[2] = mul_div_255(a, tint[2]);
      s[3] = a;
    } else {
      if (tile_a == 255 && cover == 255) {
        std::memcpy(dst, src, 4);
        continue;
      }
      s[0] = src[0];
      s[1] = src[1];
      s[2] = src[2];
      s[3] = tile_a;
    }
    composite(dst, s, cover);
  }
}

void blit(const Canvas& canvas, const Pixmap& tile, std::int64_t x, std::int64_t y,
          const Mask* mask, const std::optional<Color>& tint, const std::uint8_t* rows) {
  const std::int64_t left = std::max<std::int64_t>(x, 0);
  const std::int64_t right = std::min<std::int64_t>(x + tile.width, canvas.width);
  const std::int64_t y0 = std::max<std::int64_t>(y, canvas.row0);
  const std::int64_t y1 = std::min<std::int64_t>(y + tile.height, canvas.row0 + canvas.rows);
  if (left >= right || y0 >= y1) return;
  unsigned t[4] = {0, 0, 0, 0};
  // The tinted source of an opaque tile pixel is the same for the whole tile.
  std::uint8_t solid[4] = {0, 0, 0, 0};
  if (tint) {
    t[0] = tint->r;
    t[1] = tint->g;
    t[2] = tint->b;
    t[3] = tint->a;
    const unsigned a = mul_div_255(255, t[3]);
    for (int k = 0; k < 3; ++k) solid[k] = static_cast<std::uint8_t>(mul_div_255(a, t[k]));
    solid[3] = static_cast<std::uint8_t>(a);
  }
  const bool solid_copies = solid[3] == 255;
  for (std::int64_t row = y0; row < y1; ++row) {
    std::int64_t x0 = left, x1 = right;
    const std::uint8_t* cols = rows ? rows + 4 * (row - y) : nullptr;
    if (cols) {
      x0 = std::max(x0, x + cols[0]);
      x1 = std::min(x1, x + cols[3]);
      if (x0 >= x1) continue;
    }
    const std::uint8_t* tile_row =
        tile.pixels.data() + static_cast<std::size_t>(row - y) * tile.width * 4;
    std::uint8_t* page_row = canvas.row(static_cast<int>(row));
    auto src = [&](std::int64_t c) { return tile_row + (c - x) * 4; };
    auto dst = [&](std::int64_t c) { return page_row + c * 4; };
    if (mask) {
      const std::uint8_t* m = mask->row(static_cast<int>(row));
      const int len = static_cast<int>(x1 - x0);
      if (tint) {
        blit_row<true, true>(dst(x0), src(x0), m + x0, len, t, solid, solid_copies);
      } else {
        blit_row<true, false>(dst(x0), src(x0), m + x0, len, t, solid, solid_copies);
      }
      continue;
    }
    // Unmasked: the opaque middle of the row is a plain copy (or the solid tint colour).
    std::int64_t run0 = x1, run1 = x1;
    if (cols && (!tint || solid_copies)) {
      run0 = std::clamp<std::int64_t>(x + cols[1], x0, x1);
      run1 = std::clamp<std::int64_t>(x + cols[2], run0, x1);
    }
    auto general = [&](std::int64_t a, std::int64_t b) {
      if (a >= b) return;
      if (tint) {
        blit_row<false, true>(dst(a), src(a), nullptr, static_cast<int>(b - a), t, solid,
                              solid_copies);
      } else {
        blit_row<false, false>(dst(a), src(a), nullptr, static_cast<int>(b - a), t, solid,
                               solid_copies);
      }
    };
    general(x0, run0);
    if (run0 < run1) {
      if (tint) {
        for (std::uint8_t* d = dst(run0); d < dst(run1); d += 4) std::memcpy(d, solid, 4);
      } else {
        std::memcpy(dst(run0), src(run0), static_cast<std::size_t>(run1 - run0) * 4);
      }
    }
    general(run1, x1);
  }
}

}  // namespace

// ----------------------------------------------------------------------------
// Markers
// ----------------------------------------------------------------------------

void place_markers(StampTiles& tiles, const MarkersNode& node, const AffineMatrix& transform,
                   std::uint32_t grid_rows, std::uint32_t width, std::uint32_t height) {
  const std::size_t n = node.positions.size();
  if (grid_rows == 0 || n > 0xFFFFFFFFu) return;
  // Placements are computed in parallel chunks, then dealt to the bands in marker order.
  constexpr std::size_t CHUNK = 8192;
  constexpr std::uint32_t OFF_PAGE = 0xFFFFFFFFu;
  std::vector<Placement> placed(n);
  parallel_for((n + CHUNK - 1) / CHUNK, [&](std::size_t c) {
    const std::size_t end = std::min(n, (c + 1) * CHUNK);
    for (std::size_t i = c * CHUNK; i < end; ++i) {
      Placement& p = placed[i];
      p.marker = static_cast<std::uint32_t>(i);
      if (!place(tiles, transform, node.positions[i], p.x, p.y, p.tile) ||
          std::int64_t{p.x} + tiles.tile_w <= 0 || p.x >= std::int64_t{width} ||
          std::int64_t{p.y} + tiles.tile_h <= 0 || p.y >= std::int64_t{height}) {
        p.tile = OFF_PAGE;
      }
    }
  });
  tiles.bucket_rows = grid_rows;
  tiles.buckets.assign((height + grid_rows - 1) / grid_rows, {});
  for (const Placement& p : placed) {
    if (p.tile == OFF_PAGE) continue;
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{p.y} + tiles.tile_h, height);
    const std::int64_t first = std::max<std::int64_t>(p.y, 0) / grid_rows;
    const std::int64_t last = (bottom - 1) / grid_rows;
    for (std::int64_t b = first; b <= last; ++b) tiles.buckets[b].push_back(p);
  }
}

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
  const bool stroke = !tiles->stroke_tiles.empty();
  const std::size_t rows_per_tile = 4 * static_cast<std::size_t>(tiles->tile_h);
  auto stamp = [&](std::int64_t x, std::int64_t y, std::uint32_t marker, std::uint32_t index) {
    std::optional<Color> tint;
    if (node.colors) {
      // A marker without a colour has no fill, as when drawn as geometry.
      tint = marker < node.colors->size() ? (*node.colors)[marker] : Color{0, 0, 0, 0};
    }
    blit(canvas, tiles->fill_tiles[index], x, y, mask, tint,
         tiles->fill_rows.data() + index * rows_per_tile);
    if (stroke) {
      blit(canvas, tiles->stroke_tiles[index], x, y, mask, std::nullopt,
           tiles->stroke_rows.data() + index * rows_per_tile);
    }
  };
  // A band of the cached layout draws only its own markers, still in marker order.
  const std::uint32_t grid = tiles->bucket_rows;
  if (grid != 0 && canvas.row0 % grid == 0 && static_cast<std::uint32_t>(canvas.rows) <= grid &&
      static_cast<std::size_t>(canvas.row0 / grid) < tiles->buckets.size()) {
    for (const Placement& p : tiles->buckets[canvas.row0 / grid]) stamp(p.x, p.y, p.marker, p.tile);
    return;
  }
  const double row_begin = canvas.row0 - 2.0, row_end = canvas.row0 + canvas.rows + 2.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point& pos = node.positions[i];
    // Most markers of a busy node fall in other bands: the rows a tile can reach are known
    // within a pixel (plus the f32 rounding of far rows) before any rounding.
    const double dy_row = transform.b * pos.x + transform.d * pos.y + transform.f - tiles->anchor_y;
    const double slack = std::abs(dy_row) * 1e-6;
    if (dy_row > row_end + slack || dy_row + tiles->tile_h < row_begin - slack) continue;
    Placement p;
    if (!place(*tiles, transform, pos, p.x, p.y, p.tile)) continue;
    stamp(p.x, p.y, static_cast<std::uint32_t>(i), p.tile);
  }
}

}  // namespace corvane::raster
