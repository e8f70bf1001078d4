// Strokes that fold over themselves are drawn on sub-pixel cells; bands still agree with one band;
// covered runs are blended as the blender blends each pixel.
#include <agg_pixfmt_rgba.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/pool.h"
#include "raster_p.h"
#include "raster_test_util.h"
#include "render_raster/raster.h"

using namespace corvane;

namespace {

// A noisy line that turns back at nearly every point, from x0 to x1 around height y.
PathNode zigzag(std::mt19937& rng, double x0, double x1, double y, double spread, int points,
                double width) {
  std::normal_distribution<double> noise(0.0, spread);
  PathNode n;
  for (int i = 0; i < points; ++i) {
    const Point p{x0 + (x1 - x0) * i / (points - 1), y + noise(rng)};
    if (i == 0) {
      n.path.move_to(p);
    } else {
      n.path.line_to(p);
    }
  }
  StrokeStyle s;
  s.width = width;
  s.color = {static_cast<std::uint8_t>(rng()), 60, 200,
             static_cast<std::uint8_t>(rng() % 2 ? 255 : 150)};
  s.cap = static_cast<CapStyle>(rng() % 3);
  s.join = static_cast<JoinStyle>(rng() % 3);
  n.stroke = s;
  return n;
}

// Dense strokes that cross every border of the page and the rows between bands, one of them
// in a clipped translucent group.
Scene dense_scene(unsigned seed, double w, double h) {
  std::mt19937 rng(seed);
  Scene scene;
  scene.width = w;
  scene.height = h;
  scene.nodes.emplace_back(zigzag(rng, -0.1 * w, 1.1 * w, 0.5 * h, 0.3 * h, 900, 1.0));
  scene.nodes.emplace_back(zigzag(rng, 0.2 * w, 0.8 * w, 0.1 * h, 0.2 * h, 300, 2.5));
  scene.nodes.emplace_back(zigzag(rng, 0.0, w, h, 0.1 * h, 400, 0.4));
  Group g;
  g.transform = {0.9, 0.1, -0.2, 1.1, 4.5, -3.25};
  Path clip;
  clip.move_to({0.1 * w, 0.0});
  clip.line_to({0.9 * w, 0.3 * h});
  clip.line_to({0.5 * w, h});
  clip.close();
  g.clip = ClipPath{clip, WindingRule::NonZero};
  g.opacity = 0.7f;
  g.children.emplace_back(zigzag(rng, 0.0, w, 0.6 * h, 0.25 * h, 600, 1.5));
  scene.nodes.emplace_back(std::move(g));
  return scene;
}

using test::pixels;

}  // namespace

TEST(raster_fine_test, folding_strokes_are_drawn_on_sub_pixel_cells) {
  std::mt19937 rng(5);
  const PathNode dense = zigzag(rng, 0, 100, 50, 10, 200, 1.0);
  const auto outline = raster::stroke_outline(dense.path, *dense.stroke, AffineMatrix{});
  ASSERT_TRUE(outline);
  EXPECT_TRUE(outline->fine);
  // A frame never folds: it keeps the scanline rasterizer's pixels.
  PathNode frame;
  frame.path.move_to({0, 0});
  frame.path.line_to({100, 0});
  frame.path.line_to({100, 50});
  frame.path.line_to({0, 50});
  frame.path.close();
  const auto plain =
      raster::stroke_outline(frame.path, *dense.stroke, AffineMatrix{3, 0, 0, 3, 0, 0});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->fine);
}

TEST(raster_fine_test, banded_and_single_band_pixels_match) {
  struct Case {
    double w, h, scale;
    bool transparent;
  };
  // Band heights that divide evenly and not, and a page wide enough that the sub-pixel cells
  // of one band are laid down in several strips.
  const Case cases[] = {{300, 200, 1.7, false},
                        {499, 501, 1.0, true},
                        {640, 33, 1.0, false},
                        {4100, 70, 1.0, false},
                        {123, 457, 2.3, true}};
  unsigned seed = 1;
  for (const Case& c : cases) {
    const Scene scene = dense_scene(seed++, c.w, c.h);
    const auto single = pixels(scene, c.scale, raster::Banding::Single, c.transparent);
    EXPECT_EQ(single, pixels(scene, c.scale, raster::Banding::Bands, c.transparent))
        << c.w << " x " << c.h << " at " << c.scale;
  }
}

TEST(raster_fine_test, long_lines_stroked_in_pieces_agree_across_bands_and_threads) {
  std::mt19937 rng(11);
  Scene scene;
  scene.width = 400;
  scene.height = 300;
  PathNode line = zigzag(rng, -5, 405, 150, 40, 40000, 1.0);
  line.stroke->cap = CapStyle::Round;
  line.stroke->join = JoinStyle::Round;
  scene.nodes.emplace_back(line);
  const auto single = pixels(scene, 1.5, raster::Banding::Single);
  EXPECT_EQ(single, pixels(scene, 1.5, raster::Banding::Bands));
  set_pool_thread_limit(1);
  const auto one = pixels(scene, 1.5, raster::Banding::Bands);
  set_pool_thread_limit(0);
  EXPECT_EQ(single, one);
}

TEST(raster_fine_test, huge_coordinates_in_dense_strokes_are_safe) {
  std::mt19937 rng(3);
  Scene scene;
  scene.width = 200;
  scene.height = 150;
  PathNode node = zigzag(rng, 0, 200, 75, 30, 300, 1.0);
  // Two spikes far beyond the page, where fixed-point cells would overflow unclipped.
  const std::vector<Point>& pts = node.path.points();
  Path spiky;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    Point p = pts[i];
    if (i == 100) p = {1e15, -1e15};
    if (i == 200) p = {-1e15, 1e15};
    if (i == 0) {
      spiky.move_to(p);
    } else {
      spiky.line_to(p);
    }
  }
  node.path = spiky;
  const auto outline = raster::stroke_outline(node.path, *node.stroke, AffineMatrix{});
  ASSERT_TRUE(outline);
  EXPECT_TRUE(outline->fine);
  scene.nodes.emplace_back(node);
  const auto single = pixels(scene, 1.0, raster::Banding::Single);
  EXPECT_EQ(single, pixels(scene, 1.0, raster::Banding::Bands));
}

namespace {

// Runs of covers blended into a row, four pixels at a time where the run allows, against AGG's
// premultiplied blender pixel by pixel: every length up to 41, covers of 0, 255 and between,
// page pixels of any bytes (their colour above their alpha too), translucent and opaque colours.
TEST(raster_fine_test, blended_covers_match_the_blender_pixel_by_pixel) {
  using Blender = agg::blender_rgba_pre<agg::rgba8, agg::order_rgba>;
  std::mt19937 rng(21);
  auto byte = [&] {
    switch (rng() % 4) {
      case 0:
        return 0u;
      case 1:
        return 255u;
      default:
        return static_cast<unsigned>(rng() % 256);
    }
  };
  for (int trial = 0; trial < 3000; ++trial) {
    const int len = static_cast<int>(rng() % 42);
    std::vector<std::uint8_t> page(4 * static_cast<std::size_t>(len) + 8), covers(len + 1);
    for (auto& v : page) v = static_cast<std::uint8_t>(byte());
    for (auto& v : covers) v = static_cast<std::uint8_t>(byte());
    agg::rgba8 c(byte(), byte(), byte(), trial % 3 == 0 ? 255 : byte());
    c.premultiply();
    std::vector<std::uint8_t> expected = page;
    for (int i = 0; i < len; ++i) {
      std::uint8_t* p = expected.data() + 4 + 4 * i;
      if (covers[i] == 0) continue;
      Blender::blend_pix(p, c.r, c.g, c.b, c.a, covers[i]);
    }
    raster::blend_covers(page.data() + 4, covers.data(), len, c);
    ASSERT_EQ(page, expected) << "trial " << trial << ", " << len << " pixels";
  }
}

}  // namespace

namespace {

// Each pixel's cover from `fine_sweep` over the canvas rows, and how many runs reported it.
struct Coverage {
  std::vector<int> cover, reports;
};

Coverage fine_coverage(const raster::Outline& o, std::uint32_t width, int row0, int rows,
                       raster::FineCells cells) {
  raster::Canvas canvas;
  canvas.width = width;
  canvas.row0 = row0;
  canvas.rows = rows;
  Coverage c;
  c.cover.assign(static_cast<std::size_t>(width) * rows, 0);
  c.reports.assign(c.cover.size(), 0);
  raster::fine_sweep(
      canvas, o,
      [&](int y, int x, int len, const std::uint8_t* covers, bool solid) {
        EXPECT_GE(y, row0);
        EXPECT_LT(y, row0 + rows);
        EXPECT_GE(x, 0);
        EXPECT_LE(x + len, static_cast<int>(width));
        for (int i = 0; i < len; ++i) {
          const std::size_t at = static_cast<std::size_t>(y - row0) * width + x + i;
          c.cover[at] += covers[solid ? 0 : i];
          ++c.reports[at];
        }
      },
      cells);
  return c;
}

}  // namespace

// The cells of a strip kept in a window that moves from left to right give every pixel the
// cover whole rows of cells give it, once: lines running off both sides of the page, bands in
// the middle of a page, thick and hairline strokes, and chunks reaching nearly as far as the
// window takes.
TEST(raster_fine_test, cells_in_a_window_give_the_covers_of_whole_rows) {
  struct Case {
    double x0, x1, spread, width;
    int points;
    std::uint32_t page;
    int row0, rows;
  };
  const Case cases[] = {
      {-30, 1030, 40, 1.0, 20000, 1000, 0, 120},
      {-5, 600, 25, 3.5, 5000, 600, 37, 70},
      {100, 900, 60, 0.3, 8000, 1200, 5, 64},
      {0, 2650, 30, 1.5, 300, 700, 0, 100},  // points 8.9 px apart: chunks nearly too wide
      {0, 3000, 30, 1.5, 300, 700, 0, 100},  // too wide for the window
  };
  std::mt19937 rng(17);
  for (const Case& c : cases) {
    PathNode n = zigzag(rng, c.x0, c.x1, 60, c.spread, c.points, c.width);
    auto o = raster::stroke_outline(n.path, *n.stroke, AffineMatrix{});
    ASSERT_TRUE(o);
    if (!o->fine) raster::mark_fine(*o);  // too sparse to fold: drawn on cells all the same
    const Coverage rows = fine_coverage(*o, c.page, c.row0, c.rows, raster::FineCells::Rows);
    const Coverage window = fine_coverage(*o, c.page, c.row0, c.rows, raster::FineCells::Window);

    EXPECT_EQ(rows.cover, window.cover) << "page " << c.page << ", reach " << o->chunk_reach;
    for (std::size_t i = 0; i < rows.reports.size(); ++i) {
      ASSERT_LE(rows.reports[i], 1);
      ASSERT_LE(window.reports[i], 1);
    }
  }
}

// The window is used only for chunks it can hold, and the chunks' columns bound their edges.
TEST(raster_fine_test, chunk_columns_hold_their_edges) {
  std::mt19937 rng(23);
  for (const double step : {0.05, 1.0, 6.9, 40.0}) {
    PathNode n = zigzag(rng, 0, step * 999, 60, 30, 1000, 1.0);
    auto o = raster::stroke_outline(n.path, *n.stroke, AffineMatrix{});
    ASSERT_TRUE(o);
    if (!o->fine) raster::mark_fine(*o);
    std::uint32_t reach = 0;
    for (std::size_t p = 0; p + 1 < o->starts.size(); ++p) {
      for (std::uint32_t k = o->starts[p]; k < o->starts[p + 1]; ++k) {
        const std::uint32_t next = k + 1 < o->starts[p + 1] ? k + 1 : o->starts[p];
        const std::size_t chunk = k / raster::OUTLINE_CHUNK;
        for (const std::uint32_t v : {k, next}) {
          const double x = std::clamp(o->xy[2 * v], 0.0, double{raster::FINE_MAX_WIDTH});
          ASSERT_GE(x, o->chunk_column[chunk]);
          reach = std::max(reach, static_cast<std::uint32_t>(x) - o->chunk_column[chunk]);
        }
      }
    }
    EXPECT_EQ(reach, o->chunk_reach) << step;
    for (std::size_t i = 1; i < o->chunk_order.size(); ++i) {
      ASSERT_LE(o->chunk_column[o->chunk_order[i - 1]], o->chunk_column[o->chunk_order[i]]);
    }
  }
}
