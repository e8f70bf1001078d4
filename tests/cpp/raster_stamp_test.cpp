// Tile compositing arithmetic, stamp tiles, image drawing sizes, glyph skipping, and banded
// renders of text, stamped markers and images.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "core/errors.h"
#include "core/markers.h"
#include "core/pool.h"
#include "render_raster/raster.h"
#include "text/text.h"

#include "image_draw_p.h"
#include "raster_test_util.h"
#include "stamp_p.h"

using namespace corvane;
using raster::Canvas;
using raster::Pixmap;
using Px = std::array<int, 4>;

namespace {

// Wraps one RGBA pixel, given as ints, in a 1 x 1 pixmap; each int is narrowed to a byte.
Pixmap one_pixel(Px p) {
  Pixmap t;
  t.width = t.height = 1;
  t.pixels.assign(p.begin(), p.end());
  return t;
}

// Points a canvas at buf's bytes without copying them, so buf must outlive the canvas and hold 4 ·
// width · rows bytes; row0 is the page row that the buffer's first row stands for.
Canvas canvas_of(std::vector<std::uint8_t>& buf, std::uint32_t width, int row0, int rows) {
  Canvas c;
  c.data = buf.data();
  c.width = width;
  c.row0 = row0;
  c.rows = rows;
  return c;
}

// Reads pixel i as four ints, so failed comparisons print numbers rather than characters.
Px at(const std::vector<std::uint8_t>& buf, std::size_t i) {
  return {buf[4 * i], buf[4 * i + 1], buf[4 * i + 2], buf[4 * i + 3]};
}

using test::pixels;

}  // namespace

// ----------------------------------------------------------------------------
// blit_tile
// ----------------------------------------------------------------------------

TEST(raster_stamp_test, blit_tile_integer_compositing) {
  struct Case {
    const char* name;
    Px tile, dst;
    int mask;  // -1: no mask
    std::optional<Color> tint;
    Px expected;
  };
  // Worked through the rule: for the masked half tile over white, cover 128 scales the source to
  // 50, 25, 0 and alpha 64 with rounding; the target keeps (255 · 191 + 127) / 255 = 191 of each
  // byte, giving 241, 216, 191 and alpha 64 + 191 = 255. With a tint over tile alpha 128, the
  // alpha is (128 · 255 + 127) / 255 = 128 and the red (128 · 200 + 127) / 255 = 100.
  const Case cases[] = {
      {"transparent tile pixel is skipped", {9, 9, 9, 0}, {1, 2, 3, 4}, -1, {}, {1, 2, 3, 4}},
      {"opaque tile pixel is copied", {10, 20, 30, 255}, {1, 2, 3, 200}, -1, {}, {10, 20, 30, 255}},
      // 255·127 + 127 = 32512, over 255 is 127 (integer division).
      {"half tile over white",
       {100, 50, 0, 128},
       {255, 255, 255, 255},
       -1,
       {},
       {227, 177, 127, 255}},
      {"half tile over transparent", {100, 50, 0, 128}, {0, 0, 0, 0}, -1, {}, {100, 50, 0, 128}},
      {"mask scales the source",
       {100, 50, 0, 128},
       {255, 255, 255, 255},
       128,
       {},
       {241, 216, 191, 255}},
      {"mask scales an opaque pixel too",
       {255, 0, 0, 255},
       {0, 0, 255, 255},
       128,
       {},
       {128, 0, 127, 255}},
      {"zero mask skips", {255, 0, 0, 255}, {0, 0, 255, 255}, 0, {}, {0, 0, 255, 255}},
      {"tint replaces the colour",
       {255, 255, 255, 128},
       {0, 0, 0, 0},
       -1,
       Color{200, 100, 50, 255},
       {100, 50, 25, 128}},
      {"opaque tint on opaque tile",
       {255, 255, 255, 255},
       {7, 7, 7, 7},
       -1,
       Color{200, 100, 50, 255},
       {200, 100, 50, 255}},
      {"tint alpha scales",
       {255, 255, 255, 255},
       {0, 0, 0, 0},
       -1,
       Color{200, 100, 50, 128},
       {100, 50, 25, 128}},
      {"tinted alpha under 128/255·255 is skipped",
       {255, 255, 255, 1},
       {5, 6, 7, 8},
       -1,
       Color{200, 100, 50, 100},
       {5, 6, 7, 8}},
      {"tinted alpha of exactly 128 rounds to 1",
       {255, 255, 255, 1},
       {255, 255, 255, 255},
       -1,
       Color{200, 100, 50, 128},
       {255, 254, 254, 255}},
      {"tint under a mask",
       {255, 255, 255, 255},
       {0, 0, 0, 0},
       128,
       Color{200, 100, 50, 255},
       {100, 50, 25, 128}},
      {"colour never exceeds alpha",
       {255, 255, 255, 128},
       {255, 255, 255, 128},
       -1,
       {},
       {192, 192, 192, 192}},
      {"an inconsistent tile colour is clamped to alpha",
       {200, 90, 0, 100},
       {0, 0, 0, 0},
       -1,
       {},
       {100, 90, 0, 100}},
  };
  for (const Case& c : cases) {
    // Each case blits a 1 x 1 tile at the origin of a one-pixel band starting on page row 0.
    std::vector<std::uint8_t> buf(c.dst.begin(), c.dst.end());
    const Canvas canvas = canvas_of(buf, 1, 0, 1);
    raster::Mask mask;
    mask.width = 1;
    // The mask is always filled, a -1 clamped to a valid byte, but it is passed only when the case
    // asks for one.
    mask.coverage = {static_cast<std::uint8_t>(std::max(c.mask, 0))};
    raster::blit_tile(canvas, one_pixel(c.tile), 0, 0, c.mask >= 0 ? &mask : nullptr, c.tint);
    EXPECT_EQ(at(buf, 0), c.expected) << c.name;
  }
}

// The compositing rule one pixel at a time, as plain integer arithmetic.
Px reference_blit(Px tile, Px dst, int cover, const std::optional<Color>& tint) {
  // A transparent tile pixel or zero cover returns the target unchanged before the tint is
  // consulted, so a tint never makes a transparent tile pixel visible.
  if (tile[3] == 0 || cover == 0) return dst;
  Px s = tile;
  if (tint) {
    // Under a tint only the tile's alpha counts. The product of the two alphas is divided by 255
    // rounding to nearest, so a product under 128 would give alpha 0 and the pixel is skipped:
    // tile alpha 1 with tint alpha 100 gives 100 and is skipped, with tint alpha 128 it gives
    // exactly 1.
    const int product = tile[3] * tint->a;
    if (product < 128) return dst;
    const int a = (product + 127) / 255;
    // The tint colour is premultiplied by that alpha, rounding each channel, which keeps every
    // channel at or below the alpha.
    s = {(a * tint->r + 127) / 255, (a * tint->g + 127) / 255, (a * tint->b + 127) / 255, a};
  } else if (tile[3] == 255 && cover == 255) {
    return tile;
  }
  // Partial cover scales all four channels with rounding, e.g. cover 128 turns alpha 128 into (128
  // · 128 + 127) / 255 = 64.
  if (cover < 255) {
    for (int& c : s) c = (cover * c + 127) / 255;
  }
  Px out;
  // Premultiplied source-over: the target's bytes are kept in the share 255 minus source alpha.
  // Alpha is capped at 255 and each colour at the new alpha, so a tile with red 200 over alpha 100
  // on a clear target comes out as red 100.
  out[3] = std::min(255, s[3] + (dst[3] * (255 - s[3]) + 127) / 255);
  for (int k = 0; k < 3; ++k) out[k] = std::min(out[3], s[k] + (dst[k] * (255 - s[3]) + 127) / 255);
  return out;
}

TEST(raster_stamp_test, blit_tile_rows_match_the_per_pixel_rule) {
  // Tiles of every width up to 40 (so groups of pixels and the ones left over both occur), of
  // transparent, opaque, partial and inconsistent pixels, over random targets, with and
  // without masks and tints.
  std::mt19937 rng(11);
  // Returns 0 or 255 about a quarter of the time each and any byte otherwise, so exact transparent
  // and opaque values, which take separate paths in the rule, turn up often.
  auto byte = [&] {
    switch (rng() % 4) {
      case 0:
        return 0;
      case 1:
        return 255;
      default:
        return static_cast<int>(rng() % 256);
    }
  };
  for (int trial = 0; trial < 400; ++trial) {
    // Widths 1 to 40 and heights 1 to 3.
    const std::uint32_t w = 1 + rng() % 40, h = 1 + rng() % 3;
    Pixmap tile;
    tile.width = w;
    tile.height = h;
    for (std::uint32_t i = 0; i < w * h; ++i) {
      const int a = byte();
      // Each colour channel is capped at the alpha two times in three, giving mostly premultiplied
      // pixels; the rest may exceed the alpha and go through the clamp.
      for (int k = 0; k < 3; ++k)
        tile.pixels.push_back(static_cast<std::uint8_t>(rng() % 3 ? std::min(a, byte()) : byte()));
      tile.pixels.push_back(static_cast<std::uint8_t>(a));
    }
    // The canvas is 6 pixels wider than the tile and x below is 0 to 6, so the tile always fits
    // within a row and the columns beside it must stay as they were.
    const std::uint32_t cw = w + 6;
    std::vector<std::uint8_t> buf(cw * h * 4);
    for (auto& v : buf) v = static_cast<std::uint8_t>(byte());
    // Copy of the target before the blit, the base from which each expected pixel is computed.
    const std::vector<std::uint8_t> before = buf;
    raster::Mask mask;
    // The mask covers the whole canvas and is indexed by canvas pixel, not tile pixel; about half
    // of its entries are full cover.
    mask.width = cw;
    for (std::uint32_t i = 0; i < cw * h; ++i)
      mask.coverage.push_back(static_cast<std::uint8_t>(rng() % 2 ? 255 : byte()));
    const bool masked = rng() % 2;
    std::optional<Color> tint;
    if (rng() % 2) {
      // Tints are opaque in about half of the tinted trials, so both full and partial tint alpha
      // occur.
      tint = Color{static_cast<std::uint8_t>(byte()), static_cast<std::uint8_t>(byte()),
                   static_cast<std::uint8_t>(byte()),
                   static_cast<std::uint8_t>(rng() % 2 ? 255 : byte())};
    }
    const int x = static_cast<int>(rng() % 7);
    raster::blit_tile(canvas_of(buf, cw, 0, static_cast<int>(h)), tile, x, 0,
                      masked ? &mask : nullptr, tint);
    for (std::uint32_t row = 0; row < h; ++row) {
      for (std::uint32_t col = 0; col < cw; ++col) {
        const std::size_t i = row * cw + col;
        Px want = at(before, i);
        // Inside the tile's columns the expected pixel is the reference rule applied to the tile
        // pixel at column col - x, with the mask's cover at the same canvas position or 255 when
        // unmasked; outside them it is the untouched original.
        if (col >= static_cast<std::uint32_t>(x) && col < x + w) {
          const std::size_t t = row * w + (col - x);
          want = reference_blit({tile.pixels[4 * t], tile.pixels[4 * t + 1], tile.pixels[4 * t + 2],
                                 tile.pixels[4 * t + 3]},
                                want, masked ? mask.coverage[i] : 255, tint);
        }
        ASSERT_EQ(at(buf, i), want) << "trial " << trial << " row " << row << " col " << col;
      }
    }
  }
}

TEST(raster_stamp_test, blit_tile_clips_to_the_band) {
  // A 3 x 3 tile whose pixel (i, j) has red 10·(3j + i) + 10, blitted around the corners of a
  // 4-wide band holding page rows 5 to 6.
  Pixmap tile;
  tile.width = tile.height = 3;
  for (int k = 0; k < 9; ++k) {
    tile.pixels.insert(tile.pixels.end(), {static_cast<std::uint8_t>(10 * k + 10), 0, 0, 255});
  }
  struct Case {
    std::int64_t x, y;
    std::vector<int> red;  // the band's 8 pixels, 0 where untouched
  };
  // The band spans page rows 5 and 6. At (-2, 4) only tile column 2 lands in the band, its row 1
  // on page row 5 (red 10 · 5 + 10 = 60) and its row 2 on page row 6 (red 90). At (2, 3) tile row
  // 2 reaches page row 5 in band columns 2 and 3 (red 70 and 80). The last two put the tile beyond
  // the 32-bit range and must leave the band untouched.
  const Case cases[] = {
      {0, 5, {10, 20, 30, 0, 40, 50, 60, 0}},
      {-2, 4, {60, 0, 0, 0, 90, 0, 0, 0}},
      {3, 6, {0, 0, 0, 0, 0, 0, 0, 10}},
      {2, 3, {0, 0, 70, 80, 0, 0, 0, 0}},
      {0, 7, {0, 0, 0, 0, 0, 0, 0, 0}},
      {4, 5, {0, 0, 0, 0, 0, 0, 0, 0}},
      {-3, 5, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0, 2, {0, 0, 0, 0, 0, 0, 0, 0}},
      {std::numeric_limits<std::int32_t>::max() + 10ll, 5, {0, 0, 0, 0, 0, 0, 0, 0}},
      {-(1ll << 40), -(1ll << 40), {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Two rows of 4 zeroed pixels, so any pixel the tile misses reads red 0.
    std::vector<std::uint8_t> buf(4 * 2 * 4, 0);
    raster::blit_tile(canvas_of(buf, 4, 5, 2), tile, c.x, c.y, nullptr, std::nullopt);
    std::vector<int> red;
    // Only each pixel's red byte is compared, which is enough to tell which tile pixel landed
    // there.
    for (std::size_t i = 0; i < 8; ++i) red.push_back(buf[4 * i]);
    EXPECT_EQ(red, c.red) << c.x << ", " << c.y;
  }
}

// ----------------------------------------------------------------------------
// Stamp tiles
// ----------------------------------------------------------------------------

TEST(raster_stamp_test, stamp_tiles_size_anchor_and_phases) {
  Path square;
  append_marker(square, "s", 2.0);                // corners at ±2
  const AffineMatrix t{2, 0, 0, 2, 123.4, 56.7};  // translation is ignored
  StrokeStyle stroke;
  stroke.color = {0, 0, 0, 255};
  // Fill and stroke are built into tiles for one marker under the transform. With the per-marker
  // colour flag false, a stroke is given yet no stroke tiles are kept, as checked below.
  auto tiles = raster::build_stamp_tiles(square, Color{255, 0, 0, 255}, stroke,
                                         WindingRule::NonZero, false, t);
  ASSERT_TRUE(tiles);
  // ±4 device pixels, 1.5 pixels of margin each side rounded outwards.
  EXPECT_EQ(tiles->tile_w, 12u);
  EXPECT_EQ(tiles->tile_h, 12u);
  // Corners at ±2 scaled by 2 reach ±4; with the margin that is ±5.5, rounded out to -6 and 6, so
  // the side is 12 and the anchor sits 6 pixels in.
  EXPECT_EQ(tiles->anchor_x, 6.0f);
  EXPECT_EQ(tiles->anchor_y, 6.0f);
  // One tile for each of 8 x 8 sub-pixel phases, stored at index px + 8 · py.
  ASSERT_EQ(tiles->fill_tiles.size(), 64u);
  EXPECT_TRUE(tiles->stroke_tiles.empty());
  // The alpha-weighted centre of each tile moves by the phase, in eighths of a pixel.
  for (int py = 0; py < 8; ++py) {
    for (int px = 0; px < 8; ++px) {
      const Pixmap& tile = tiles->fill_tiles[px + 8 * py];
      // The alpha-weighted mean of pixel centres, each at its index plus 0.5; for the symmetric
      // square it must land on the anchor plus the phase, within 0.02.
      double sum = 0, cx = 0, cy = 0;
      for (std::uint32_t y = 0; y < tile.height; ++y) {
        for (std::uint32_t x = 0; x < tile.width; ++x) {
          const double a = tile.pixels[(y * tile.width + x) * 4 + 3];
          sum += a;
          cx += a * (x + 0.5);
          cy += a * (y + 0.5);
        }
      }
      EXPECT_NEAR(cx / sum, 6.0 + px / 8.0, 0.02) << px << ", " << py;
      EXPECT_NEAR(cy / sum, 6.0 + py / 8.0, 0.02) << px << ", " << py;
    }
  }

  // Per-marker colours: white fill to be tinted, the stroke apart.
  tiles = raster::build_stamp_tiles(square, Color{255, 0, 0, 255}, stroke, WindingRule::NonZero,
                                    true, t);
  ASSERT_TRUE(tiles);
  ASSERT_EQ(tiles->stroke_tiles.size(), 64u);
  const Pixmap& fill0 = tiles->fill_tiles[0];
  // Byte offset of pixel (6, 6), the anchor, in phase 0's tiles; the stroke tiles have the same
  // width, so the same offsets serve for them.
  const std::size_t centre = (6 * fill0.width + 6) * 4;
  EXPECT_EQ(Px({fill0.pixels[centre], fill0.pixels[centre + 1], fill0.pixels[centre + 2],
                fill0.pixels[centre + 3]}),
            Px({255, 255, 255, 255}));
  // The stroke tile is clear at the centre and opaque at row 2, column 6, on the square's top edge
  // 4 pixels above the anchor.
  EXPECT_EQ(tiles->stroke_tiles[0].pixels[centre + 3], 0);
  EXPECT_EQ(tiles->stroke_tiles[0].pixels[(2 * fill0.width + 6) * 4 + 3], 255);
}

TEST(raster_stamp_test, stamp_tiles_decline_outside_1_to_96_pixels) {
  struct Case {
    double r, scale;
    bool built;
  };
  // Side = ceil(r·s + 1.5) − floor(−r·s − 1.5): 96 up to r·s = 46.5, 98 just above.
  const Case cases[] = {{46.5, 1, true}, {46.75, 1, false}, {23, 2, true},
                        {10, 10, false}, {1e-9, 1, true},   {1, std::nan(""), false}};
  // At r·s = 46.75 the side is ceil(48.25) - floor(-48.25) = 49 + 49 = 98, so it is declined; at
  // 1e-9 it is 2 + 2 = 4 and built; a NaN scale is declined.
  for (const Case& c : cases) {
    Path square;
    append_marker(square, "s", c.r);
    auto tiles = raster::build_stamp_tiles(square, Color{}, std::nullopt, WindingRule::NonZero,
                                           false, AffineMatrix{c.scale, 0, 0, c.scale, 0, 0});
    EXPECT_EQ(tiles.has_value(), c.built) << c.r << " at " << c.scale;
  }
}

// ----------------------------------------------------------------------------
// Images
// ----------------------------------------------------------------------------

TEST(raster_stamp_test, image_target_size_rule) {
  // Builds a node whose image is w x h and whose rectangle's far corner is (dw, dh); no pixel
  // buffer is attached.
  auto node = [](std::uint32_t w, std::uint32_t h, double dw, double dh) {
    ImageNode n;
    n.image.width = w;
    n.image.height = h;
    n.x1 = dw;
    n.y1 = dh;
    return n;
  };
  const double nan = std::nan("");
  struct Case {
    const char* name;
    ImageNode node;
    AffineMatrix t;
    PixelSize expected;
  };
  // Worked cases: 100 pixels from 10 is 10 times, beyond 8, so that axis keeps 10 while a 3-times
  // axis goes to 30. 8000 x 4000 is 32 M pixels, twice the 16,000,000 cap, so both sides shrink by
  // the square root of 2 to 5657 x 2828. The transform's scale multiplies the rectangle first, 10
  // · 2 and 20 · 3, and its translation plays no part; under a quarter turn the edge lengths stay
  // 30 and 40.
  const Case cases[] = {
      {"device size", node(10, 10, 20, 20), {}, {20, 20}},
      {"up to 8 times is resampled", node(10, 10, 80, 40), {}, {80, 40}},
      {"beyond 8 times keeps the own size", node(10, 10, 100, 100), {}, {10, 10}},
      {"per axis", node(10, 10, 100, 30), {}, {10, 30}},
      {"scaled by the transform", node(100, 100, 10, 20), {2, 0, 0, 3, 7, 9}, {20, 60}},
      {"rotation measures the edges", node(100, 100, 30, 40), {0, 1, -1, 0, 0, 0}, {30, 40}},
      {"16 M cap", node(1000, 500, 8000, 4000), {}, {5657, 2828}},
      {"cap keeps a one-pixel side", node(4000000, 1, 30000000, 0.4), {}, {16000000, 1}},
      {"rounds, at least one pixel", node(10, 10, 0.2, 2.5), {}, {1, 3}},
      {"empty image", node(0, 10, 5, 5), {}, {0, 10}},
      {"zero-area rectangle", node(10, 10, 0, 5), {}, {10, 10}},
      {"non-finite transform", node(10, 10, 5, 5), {nan, 0, 0, 1, 0, 0}, {10, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raster::image_target_size(c.node, c.t), c.expected) << c.name;
  }
}

TEST(raster_stamp_test, image_pixmap_premultiplies_and_refuses_malformed_buffers) {
  ImageData image;
  image.width = 2;
  image.height = 1;
  // Two pixels: a half-transparent one that must be premultiplied and an opaque one that passes
  // unchanged.
  image.rgba = std::make_shared<const std::vector<std::uint8_t>>(
      std::vector<std::uint8_t>{200, 100, 3, 128, 10, 20, 30, 255});
  auto p = raster::image_pixmap(image, 2, 1);
  ASSERT_TRUE(p);
  // (200·128 + 127) / 255 = 100, (100·128 + 127) / 255 = 50, (3·128 + 127) / 255 = 2.
  EXPECT_EQ(p->pixels, (std::vector<std::uint8_t>{100, 50, 2, 128, 10, 20, 30, 255}));
  // Height 2 asks for four pixels from a buffer that holds two, so the call is refused.
  ImageData short_buffer = image;
  short_buffer.height = 2;
  EXPECT_FALSE(raster::image_pixmap(short_buffer, 2, 2));
  // A zero target width is refused as well.
  EXPECT_FALSE(raster::image_pixmap(image, 0, 1));
}

// ----------------------------------------------------------------------------
// Text
// ----------------------------------------------------------------------------

namespace {

// Shapes "Wave" in the first body face at size 18 and inserts a glyph for each extra id after the
// first glyph, at x 60; each insert goes at position 1, so later ids end up ahead of earlier ones.
Scene text_scene(const std::vector<std::uint16_t>& extra_glyphs) {
  Scene scene;
  scene.width = 120;
  scene.height = 30;
  TextNode node;
  node.x = 5;
  node.y = 22;
  node.runs.push_back(text::shape_text(text::body_faces()[0], "Wave", 18));
  GlyphRun& run = node.runs.back();
  for (std::uint16_t id : extra_glyphs) {
    PositionedGlyph g;
    g.glyph_id = id;
    g.x = 60;
    run.glyphs.insert(run.glyphs.begin() + 1, g);
  }
  scene.nodes.emplace_back(std::move(node));
  return scene;
}

}  // namespace

TEST(raster_stamp_test, glyphs_the_face_lacks_are_skipped) {
  const auto plain = pixels(text_scene({}), 2.0, raster::Banding::Single);
  long dark = 0;
  // Steps by 4 to read each pixel's red byte and counts those below 128; more than 200 such pixels
  // shows the text was drawn, so the comparison below is not between two blank images.
  for (std::size_t i = 0; i < plain.size(); i += 4) dark += plain[i] < 128;
  EXPECT_GT(dark, 200);
  // Ids past the face's glyph count have no outline.
  EXPECT_EQ(plain, pixels(text_scene({65535, 60000}), 2.0, raster::Banding::Single));
}

TEST(raster_stamp_test, unreadable_font_data_is_an_internal_failure) {
  Scene scene = text_scene({});
  GlyphRun& run = std::get<TextNode>(scene.nodes[0]).runs[0];
  // With the font bytes replaced by 100 copies of a single byte, rendering must throw an Error of
  // kind Internal; returning normally fails the test.
  run.font.data = std::make_shared<const std::vector<std::uint8_t>>(100, 7);
  try {
    raster::render_pixmap(scene, false, 1.0, raster::Banding::Single);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Internal);
  }
}

// ----------------------------------------------------------------------------
// Banded renders
// ----------------------------------------------------------------------------

namespace {

// Markers of one shape at n random positions spread 10 units past each page edge, so some cross
// the borders. With colors each marker gets its own colour, opaque about half the time; otherwise
// all share one translucent fill. The optional stroke is 0.7 wide and nearly opaque.
MarkersNode random_markers(std::mt19937& rng, std::size_t n, double w, double h, bool colors,
                           bool stroke, const char* code, double r) {
  MarkersNode m;
  append_marker(m.shape, code, r);
  std::uniform_real_distribution<double> x(-10, w + 10), y(-10, h + 10);
  for (std::size_t i = 0; i < n; ++i) m.positions.push_back({x(rng), y(rng)});
  if (colors) {
    m.colors.emplace();
    for (std::size_t i = 0; i < n; ++i) {
      m.colors->push_back({static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                           static_cast<std::uint8_t>(rng()),
                           static_cast<std::uint8_t>(rng() % 2 ? 255 : rng())});
    }
  } else {
    m.fill = Color{30, 120, 200, 180};
  }
  if (stroke) {
    StrokeStyle s;
    s.width = 0.7;
    s.color = {20, 20, 20, 230};
    m.stroke = s;
  }
  return m;
}

// Random RGBA pixels; when colormapped, the image is rebuilt by with_field from a value field and
// a lookup table, about one value in 17 being NaN and the rest spread over 0 to 1 in steps of
// 1/999.
ImageNode random_image(std::mt19937& rng, std::uint32_t w, std::uint32_t h, double x0, double y0,
                       double x1, double y1, bool colormapped) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  for (auto& b : rgba) b = static_cast<std::uint8_t>(rng());
  ImageNode n;
  n.image.width = w;
  n.image.height = h;
  n.image.rgba = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
  if (colormapped) {
    std::vector<float> field(static_cast<std::size_t>(w) * h);
    for (auto& f : field) f = (rng() % 17 == 0) ? std::nanf("") : (rng() % 1000) / 999.0f;
    std::vector<std::uint8_t> lut(1024);
    // 256 four-byte entries: red rising, green falling, blue 90, all opaque.
    for (std::size_t i = 0; i < 256; ++i) {
      lut[4 * i] = static_cast<std::uint8_t>(i);
      lut[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
      lut[4 * i + 2] = 90;
      lut[4 * i + 3] = 255;
    }
    n.image = ImageData::with_field(n.image, std::move(field), std::move(lut));
  }
  n.x0 = x0;
  n.y0 = y0;
  n.x1 = x1;
  n.y1 = y1;
  return n;
}

// Text, stamped and geometric markers, images at several sizes, inside transformed, clipped
// and translucent groups.
Scene drawing_scene(unsigned seed, double w, double h) {
  std::mt19937 rng(seed);
  Scene scene;
  scene.width = w;
  scene.height = h;
  scene.nodes.emplace_back(random_image(rng, 40, 30, 0.1 * w, 0.1 * h, 0.7 * w, 0.6 * h, true));
  scene.nodes.emplace_back(random_image(rng, 7, 5, 0.5 * w, 0.3 * h, 0.95 * w, 0.9 * h, false));
  // The marker sets vary count, shape, radius, shared or per-marker colour, and stroke.
  scene.nodes.emplace_back(random_markers(rng, 3000, w, h, false, true, "o", 3));
  scene.nodes.emplace_back(random_markers(rng, 2000, w, h, true, true, "^", 2.5));
  scene.nodes.emplace_back(random_markers(rng, 500, w, h, true, false, "s", 1.7));
  scene.nodes.emplace_back(random_markers(rng, 63, w, h, true, true, "D", 4));
  scene.nodes.emplace_back(random_markers(rng, 100, w, h, false, true, "x", 3));
  const std::array<FontData, 4> faces = text::body_faces();
  for (int i = 0; i < 40; ++i) {
    TextNode t;
    t.x = (rng() % 1000) / 1000.0 * w;
    t.y = (rng() % 1000) / 1000.0 * h;
    // Text alpha runs from 150 to 189 with i, so every text node is translucent.
    t.color = {static_cast<std::uint8_t>(rng()), 40, 90, static_cast<std::uint8_t>(150 + i)};
    // Each of the four body faces in turn, at sizes 6 to 14.
    t.runs.push_back(text::shape_text(faces[i % 4], "Banded text 0123", 6.0f + i % 9));
    scene.nodes.emplace_back(std::move(t));
  }
  Group g;
  g.transform = {0.8, 0.3, -0.25, 0.9, 0.2 * w, 0.05 * h};
  Path clip;
  for (int k = 0; k < 12; ++k) {
    // Twelve points in steps of 0.5236 radians, about a twelfth of a turn, alternating radius 0.35
    // and 0.2 of the shorter page side, make a star-shaped clip around (0.3 w, 0.4 h).
    const double a = k * 0.5236, r = (k % 2 ? 0.2 : 0.35) * std::min(w, h);
    const Point p{0.3 * w + r * std::cos(a), 0.4 * h + r * std::sin(a)};
    k == 0 ? clip.move_to(p) : clip.line_to(p);
  }
  clip.close();
  g.clip = ClipPath{clip, WindingRule::NonZero};
  // A translucent, clipped group whose transform rotates and shears an image, per-marker coloured
  // markers and text.
  g.opacity = 0.7f;
  g.children.emplace_back(random_image(rng, 25, 25, 0, 0, 0.5 * w, 0.5 * h, false));
  g.children.emplace_back(random_markers(rng, 1500, 0.5 * w, 0.5 * h, true, true, "o", 2));
  TextNode t;
  t.x = 0.1 * w;
  t.y = 0.3 * h;
  // Shaped with the fallback faces, so the run list may hold runs from more than one face.
  t.runs = text::shape_with_fallback(faces[1], text::fallback_faces(), "Rotated ∑ text", 14);
  g.children.emplace_back(std::move(t));
  scene.nodes.emplace_back(std::move(g));
  return scene;
}

}  // namespace

TEST(raster_stamp_test, banded_renders_of_text_markers_and_images_match_one_band) {
  struct Case {
    double w, h, scale;
    bool transparent;
  };
  // The last two draw their largest image on the pool in one band too, a band of the grid at a
  // time.
  const Case cases[] = {
      {300, 200, 1.7, false}, {499, 301, 1.0, true}, {123, 457, 2.3, false}, {600, 417, 1.0, true}};
  unsigned seed = 7;
  for (const Case& c : cases) {
    const Scene scene = drawing_scene(seed++, c.w, c.h);
    // The single-band render is the reference for the banded render, first on the pool's threads,
    // then on one thread.
    const auto single = pixels(scene, c.scale, raster::Banding::Single, c.transparent);
    EXPECT_EQ(single, pixels(scene, c.scale, raster::Banding::Bands, c.transparent))
        << c.w << " x " << c.h << " at " << c.scale;
    set_pool_thread_limit(1);
    EXPECT_EQ(single, pixels(scene, c.scale, raster::Banding::Bands, c.transparent));
    // Resets the limit to 0 after the one-thread render so each case starts from the same pool
    // setting.
    set_pool_thread_limit(0);
  }
}
