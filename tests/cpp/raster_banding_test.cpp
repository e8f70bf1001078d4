// Banded and single-band rendering agree pixel for pixel; the work estimate that picks them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "codec/png_encode.h"
#include "core/pool.h"
#include "raster_test_util.h"
#include "render_raster/raster.h"

using namespace corvane;

namespace {

// Coordinates reach 20% past each page edge, so paths cross the page border and band borders. Of
// the six draws, one gives a quad, one a cubic, one closes and starts a new subpath, and three
// give lines.
Path random_path(std::mt19937& rng, double w, double h, int commands) {
  std::uniform_real_distribution<double> x(-0.2 * w, 1.2 * w), y(-0.2 * h, 1.2 * h);
  Path p;
  p.move_to({x(rng), y(rng)});
  for (int i = 0; i < commands; ++i) {
    switch (rng() % 6) {
      case 0:
        p.quad_to({x(rng), y(rng)}, {x(rng), y(rng)});
        break;
      case 1:
        p.cubic_to({x(rng), y(rng)}, {x(rng), y(rng)}, {x(rng), y(rng)});
        break;
      case 2:
        p.close();
        p.move_to({x(rng), y(rng)});
        break;
      default:
        p.line_to({x(rng), y(rng)});
    }
  }
  return p;
}

// Alpha is opaque half the time and random otherwise, so translucent blending gets exercised.
Color random_color(std::mt19937& rng) {
  return {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
          static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng() % 2 ? 255 : rng())};
}

// Two nodes in three get a fill. A stroke is added on a coin flip, or always when there is no
// fill, so every node draws something.
PathNode random_node(std::mt19937& rng, double w, double h) {
  PathNode n;
  n.path = random_path(rng, w, h, 3 + static_cast<int>(rng() % 30));
  if (rng() % 3) n.fill = random_color(rng);
  n.fill_rule = rng() % 2 ? WindingRule::EvenOdd : WindingRule::NonZero;
  if (rng() % 2 || !n.fill) {
    StrokeStyle s;
    // Widths run from 0.3 to 8.2 in steps of 0.1. Cap and join come from values 0 to 2 cast to
    // their enums.
    s.width = 0.3 + (rng() % 80) / 10.0;
    s.color = random_color(rng);
    s.cap = static_cast<CapStyle>(rng() % 3);
    s.join = static_cast<JoinStyle>(rng() % 3);
    if (rng() % 3 == 0) s.dash = std::vector<float>{4.0f, 2.5f, 1.0f, 3.0f};
    n.stroke = s;
  }
  return n;
}

// A page of overlapping paths with nested transformed, clipped and translucent groups.
Scene busy_scene(unsigned seed, double w, double h, int nodes) {
  // One node in five is a group with four children and a nested group, where each group may have
  // its own clip and opacity.
  std::mt19937 rng(seed);
  Scene scene;
  scene.width = w;
  scene.height = h;
  for (int i = 0; i < nodes; ++i) {
    if (rng() % 5 == 0) {
      Group g;
      // The shear is 0, 0.05 or 0.1, and the translation is fractional, so edges fall between
      // pixel centres.
      g.transform = {0.9, 0.05 * (rng() % 3), -0.1, 1.1, 3.5, -2.25};
      if (rng() % 2) g.clip = ClipPath{random_path(rng, w, h, 6), WindingRule::EvenOdd};
      if (rng() % 2) g.opacity = 0.6f;
      for (int k = 0; k < 4; ++k) g.children.emplace_back(random_node(rng, w, h));
      Group inner;
      inner.clip = ClipPath{random_path(rng, w, h, 4), WindingRule::NonZero};
      inner.opacity = 0.5f;
      inner.children.emplace_back(random_node(rng, w, h));
      g.children.emplace_back(std::move(inner));
      scene.nodes.emplace_back(std::move(g));
    } else {
      scene.nodes.emplace_back(random_node(rng, w, h));
    }
  }
  return scene;
}

using test::pixels;

}  // namespace

TEST(raster_test, banded_and_single_band_pixels_match) {
  struct Case {
    double w, h, scale;
    bool transparent;
  };
  // Pages with band heights that divide evenly and not, one row above and below one band,
  // and sizes around the 250000-pixel threshold.
  const Case cases[] = {{300, 200, 1.7, false}, {499, 501, 1.0, true}, {500, 500, 1.0, false},
                        {640, 33, 1.0, false},  {640, 32, 1.0, false}, {123, 457, 2.3, true}};
  // The seed rises with each case, so every page gets its own scene, yet each run rebuilds the
  // same scenes.
  unsigned seed = 1;
  for (const Case& c : cases) {
    const Scene scene = busy_scene(seed++, c.w, c.h, 25);
    const auto single = pixels(scene, c.scale, raster::Banding::Single, c.transparent);
    EXPECT_EQ(single, pixels(scene, c.scale, raster::Banding::Bands, c.transparent))
        << c.w << " x " << c.h << " at " << c.scale;
    // Auto must give the same pixels whichever of the two modes it picks for this page size.
    EXPECT_EQ(single, pixels(scene, c.scale, raster::Banding::Auto, c.transparent));
  }
}

TEST(raster_test, bands_do_not_depend_on_the_number_of_threads) {
  const Scene scene = busy_scene(99, 600, 400, 30);
  // The thread limit is restored to 0 before the comparison, so a failing assertion cannot leave
  // the pool limited for later tests.
  set_pool_thread_limit(1);
  const auto one = pixels(scene, 1.0, raster::Banding::Bands);
  set_pool_thread_limit(0);
  EXPECT_EQ(one, pixels(scene, 1.0, raster::Banding::Bands));
}

// A banded page's PNG is compressed while its bands are drawn: the file must be the one the
// finished single-band raster gives, with one thread or several.
TEST(raster_test, png_of_a_page_compressed_while_drawn_matches_the_finished_raster) {
  struct Case {
    double w, h, dpi;
    bool transparent;
  };
  // Pages whose encoder pieces end inside bands and on band borders, and one too small for
  // bands (drawn first, then compressed).
  const Case cases[] = {{700, 400, 72, false},
                        {499, 501, 72, true},
                        {300, 200, 150, true},
                        {640, 33, 72, false},
                        {100, 80, 72, false}};
  unsigned seed = 40;
  for (const Case& c : cases) {
    const Scene scene = busy_scene(seed++, c.w, c.h, 30);
    // Scale is dpi/72, so the 150 dpi page renders at about 2.08.
    raster::Pixmap finished =
        raster::render_pixmap(scene, c.transparent, c.dpi / 72.0, raster::Banding::Single);
    // Transparent pages are unpremultiplied before encoding, so the reference file is built from
    // the same straight-alpha bytes that to_png is expected to write.
    if (c.transparent) raster::unpremultiply(finished.pixels);
    const std::vector<std::uint8_t> expected =
        codec::encode_png(finished.pixels.data(), finished.pixels.size(), finished.width,
                          finished.height, codec::ppm_from_dpi(c.dpi));
    // A limit of 1 runs every band and piece on the caller. The loop ends with limit 0, which
    // leaves the pool at its default.
    for (std::size_t threads : {1, 0}) {
      set_pool_thread_limit(threads);
      EXPECT_EQ(raster::to_png(scene, c.dpi, c.transparent), expected)
          << c.w << " x " << c.h << " at " << c.dpi << " dpi, thread limit " << threads;
    }
  }
}

// Coordinates of 1e30 and infinity must not crash any band and must give the same pixels banded or
// not. The huge path is filled and also stroked with the default style.
TEST(raster_test, huge_and_non_finite_coordinates_are_safe_in_every_band) {
  Scene scene;
  scene.width = 200;
  scene.height = 200;
  PathNode huge;
  huge.path.move_to({-1e30, -1e30});
  huge.path.line_to({1e30, 5});
  huge.path.line_to({100, 1e30});
  huge.fill = Color{0, 0, 255, 255};
  huge.stroke = StrokeStyle{};
  scene.nodes.emplace_back(huge);
  PathNode bad;
  bad.path.move_to({10, 10});
  bad.path.line_to({std::numeric_limits<double>::infinity(), 50});
  bad.path.line_to({50, 90});
  bad.fill = Color{255, 0, 0, 255};
  scene.nodes.emplace_back(bad);
  const auto single = pixels(scene, 1.0, raster::Banding::Single);
  EXPECT_EQ(single, pixels(scene, 1.0, raster::Banding::Bands));
  // The non-finite path draws nothing: no red anywhere.
  for (std::size_t i = 0; i < single.size(); i += 4) {
    // The red test is R above 200 and B below 50. The blue fill has B = 255, so it can never
    // match.
    ASSERT_FALSE(single[i] > 200 && single[i + 2] < 50) << "pixel " << i / 4;
  }
}

// The matrix t doubles x and triples y. A path's work is its command count times its device height
// in rows, so (0,0)–(5,10) gives 2 × 30 = 60, and a flat path counts as one row.
TEST(raster_test, scene_work_follows_the_node_table) {
  const AffineMatrix t{2, 0, 0, 3, 0, 0};
  auto path_node = [](std::initializer_list<Point> pts) {
    PathNode n;
    bool first = true;
    for (Point p : pts) {
      if (first)
        n.path.move_to(p);
      else
        n.path.line_to(p);
      first = false;
    }
    return Node(n);
  };
  struct Case {
    const char* name;
    Node node;
    std::uint64_t work;
  };
  TextNode text;
  text.runs.resize(2);
  text.runs[0].glyphs.resize(5);
  text.runs[0].size = 10.0f;  // 5 glyphs x 30 rows
  text.runs[1].glyphs.resize(4);
  // A run of size 0.1 is 0.3 device rows, which is raised to 1 row, so its 4 glyphs add 4.
  text.runs[1].size = 0.1f;  // 4 glyphs x max(1, 0.3)
  ImageNode image;
  image.x0 = 0;
  image.x1 = 16;
  image.y0 = 0;
  image.y1 = 5;  // 32 x 15 px = 480 / 32
  MarkersNode markers;
  markers.shape.move_to({-2, -1});
  markers.shape.line_to({2, 1});
  // The marker shape is a 4 × 2 box, which t maps to 8 × 6. Seven positions therefore give 7 · 8 ·
  // 6 = 336.
  markers.positions.resize(7);  // 7 x 8 x 6
  Group group;
  // The group's matrix scales y by 10, and t scales it by 3 more, so the path of height 2 spans 60
  // rows.
  group.transform = {1, 0, 0, 10, 0, 0};
  group.children.push_back(path_node({{0, 0}, {1, 1}, {2, 2}}));  // 3 commands x 60 rows
  Case cases[] = {
      {"path height in device rows", path_node({{0, 0}, {5, 10}}), 2 * 30},
      {"flat path counts its commands", path_node({{0, 7}, {5, 7}, {9, 7}}), 3},
      {"empty path", Node(PathNode{}), 0},
      {"text", Node(text), 5 * 30 + 4},
      {"image area over 32", Node(image), 15},
      {"markers", Node(markers), 7 * 8 * 6},
      {"group under its matrix", Node(group), 3 * 60},
      {"non-finite height counts one row", path_node({{0, 0}, {0, std::nan("")}}), 2},
      {"huge work saturates", path_node({{0, 0}, {0, 1e300}}),
       std::numeric_limits<std::uint64_t>::max()},
  };
  // A NaN height counts as one row. A height of 1e300 times 3 saturates at the largest uint64
  // instead of wrapping.
  for (const Case& c : cases) {
    EXPECT_EQ(raster::scene_work({c.node}, t), c.work) << c.name;
  }
}
