// Stage timings of a heatmap figure's image, disabled in normal test runs: mapping the field,
// resampling it to device size, drawing it, and the PNG of the page. Run with
// --gtest_also_run_disabled_tests --gtest_filter='*heatmap_stages*'. Thread CPU time on one
// thread, so other processes' load disturbs it less than wall time would.
#include <gtest/gtest.h>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "codec/png_encode.h"
#include "core/pool.h"
#include "core/scale.h"
#include "image_draw_p.h"
#include "render_raster/raster.h"

using namespace corvane;

namespace {

double best_cpu_ms(const std::function<void()>& fn, int repeat = 7) {
  double best = 1e300;
  for (int i = 0; i < repeat; ++i) {
    timespec t0, t1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    fn();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    best = std::min(best, (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) * 1e-6);
  }
  return best;
}

}  // namespace

TEST(image_bench_test, DISABLED_heatmap_stages) {
  constexpr std::uint32_t N = 1000;
  std::vector<double> field(N * N);
  for (std::uint32_t y = 0; y < N; ++y) {
    for (std::uint32_t x = 0; x < N; ++x) {
      field[y * N + x] = std::sin(9.0 * x / N) * std::cos(7.0 * y / N) + double(x) / N;
    }
  }
  std::vector<std::uint8_t> lut(1024);
  for (int i = 0; i < 256; ++i) {
    lut[4 * i] = static_cast<std::uint8_t>(i);
    lut[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
    lut[4 * i + 2] = static_cast<std::uint8_t>(i / 2);
    lut[4 * i + 3] = 255;
  }
  set_pool_thread_limit(1);
  ImageData image;
  const double map_ms = best_cpu_ms(
      [&] { image = ImageData::colormapped(field, N, N, lut, ScaleFn{}, -1, 2, false, false); });
  // The axes area of a 6.4 x 4.8 inch figure at 200 dpi.
  const double resample_ms = best_cpu_ms([&] { image.resampled_pixels(992, 739, true); });
  const double svg_resample_ms = best_cpu_ms([&] { image.resampled_pixels(992, 739, false); });
  Scene scene;
  scene.width = 460.8;
  scene.height = 345.6;
  scene.nodes.emplace_back(place_image(image, 57.6, 41.472, 357.12, 266.112));
  const double render_ms =
      best_cpu_ms([&] { raster::render_pixmap(scene, false, 200 / 72.0, raster::Banding::Auto); });
  const raster::Pixmap page =
      raster::render_pixmap(scene, false, 200 / 72.0, raster::Banding::Auto);
  const double png_ms = best_cpu_ms([&] {
    codec::encode_png(page.pixels.data(), page.pixels.size(), page.width, page.height, 7874);
  });
  const auto pixels = image.resampled_pixels(992, 739, false);
  const double svg_png_ms =
      best_cpu_ms([&] { codec::encode_png(pixels->data(), pixels->size(), 992, 739, {}); });
  set_pool_thread_limit(0);
  std::printf(
      "map %.2f ms, resample %.2f ms (straight %.2f), render with image %.2f ms, page png %.2f "
      "ms, embedded png %.2f ms\n",
      map_ms, resample_ms, svg_resample_ms, render_ms, png_ms, svg_png_ms);
}
