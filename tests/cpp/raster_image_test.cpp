// Images on the raster: banded, single-band and one-thread renders agree pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/pool.h"
#include "core/scale.h"
#include "raster_test_util.h"
#include "render_raster/raster.h"

using namespace corvane;

namespace {

// Fills every byte at random, so colour bytes often exceed the alpha byte, then resets alpha:
// about a third of pixels become opaque and about a fifth transparent.
ImageData noisy_rgba(std::mt19937& rng, std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
  for (auto& b : px) b = static_cast<std::uint8_t>(rng());
  for (std::size_t i = 3; i < px.size(); i += 4) {
    if (rng() % 3 == 0) px[i] = 255;
    // Runs after the opaque check, so a pixel picked by both ends up with alpha 0.
    if (rng() % 5 == 0) px[i] = 0;
  }
  return ImageData::from_rgba(std::move(px), w, h, false, false);
}

ImageData noisy_heatmap(std::mt19937& rng, std::uint32_t w, std::uint32_t h) {
  std::normal_distribution<double> normal;
  std::vector<double> values(std::size_t{w} * h);
  // About one value in 20 is NaN; the rest are standard normal, so many fall outside the -2 to 2
  // range passed below.
  for (double& v : values) v = rng() % 20 == 0 ? NAN : normal(rng);
  std::vector<std::uint8_t> lut(1024);
  for (auto& b : lut) b = static_cast<std::uint8_t>(rng());
  return ImageData::colormapped(values, w, h, std::move(lut), ScaleFn{}, -2, 2, true, false);
}

// Heatmaps and translucent images reduced, enlarged a little and more than 8 times, inside
// unrotated, flipped, rotated and clipped groups, over a filled page.
Scene image_scene(unsigned seed) {
  std::mt19937 rng(seed);
  Scene scene;
  scene.width = 400;
  scene.height = 300;
  PathNode page;
  page.path.move_to({0, 0});
  page.path.line_to({400, 0});
  page.path.line_to({400, 300});
  page.path.line_to({0, 300});
  page.path.close();
  // An opaque fill under everything, so translucent images are composited over known pixels in
  // every render.
  page.fill = Color{200, 220, 240, 255};
  scene.nodes.emplace_back(std::move(page));
  scene.nodes.emplace_back(place_image(noisy_heatmap(rng, 600, 450), 10.3, 5.6, 250.2, 180.7));
  scene.nodes.emplace_back(place_image(noisy_rgba(rng, 40, 30), 200.5, 150.25, 130, 95));
  Group flipped;
  // The negative fourth entry flips the image upside down; the translation of 290 moves it back
  // onto the page.
  flipped.transform = {1.2, 0, 0, -0.9, 20, 290};
  flipped.children.emplace_back(place_image(noisy_heatmap(rng, 9, 7), 0, 0, 120, 100));
  scene.nodes.emplace_back(std::move(flipped));
  Group turned;
  turned.transform = {0.8, 0.45, -0.45, 0.8, 150, 20};
  Path clip;
  clip.move_to({0, 0});
  clip.line_to({200, 10});
  clip.line_to({150, 160});
  clip.close();
  turned.clip = ClipPath{clip, WindingRule::NonZero};
  turned.children.emplace_back(place_image(noisy_rgba(rng, 300, 200), 0, 0, 180, 150));
  scene.nodes.emplace_back(std::move(turned));
  return scene;
}

using test::pixels;

}  // namespace

TEST(raster_image_test, banded_single_band_and_one_thread_agree) {
  for (unsigned seed : {1u, 2u}) {
    const Scene scene = image_scene(seed);
    for (double scale : {1.0, 2.7}) {
      for (bool transparent : {false, true}) {
        // The single-band render is the reference; the banded render is checked against it first
        // with the pool's own threads, then with one thread.
        const auto single = pixels(scene, scale, raster::Banding::Single, transparent);
        EXPECT_EQ(single, pixels(scene, scale, raster::Banding::Bands, transparent))
            << "seed " << seed << " at " << scale;
        set_pool_thread_limit(1);
        EXPECT_EQ(single, pixels(scene, scale, raster::Banding::Bands, transparent));
        // Resets the limit to 0 after each one-thread render, so the next case starts from the
        // same pool setting.
        set_pool_thread_limit(0);
      }
    }
  }
}
