// Timings for bench/bench_raster.py, disabled in normal test runs: banded against single-band
// rendering of a busy page, and where a PNG's time goes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

#include "codec/png_encode.h"
#include "render_raster/raster.h"

using namespace corvane;

namespace {

// Each call is timed with steady_clock, and the minimum over the repeats is returned in
// milliseconds, so one slow run caused by other load does not count.
double best_ms(const std::function<void()>& fn, int repeat = 5) {
  double best = 1e300;
  for (int i = 0; i < repeat; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const std::chrono::duration<double, std::milli> dt = std::chrono::steady_clock::now() - t0;
    best = std::min(best, dt.count());
  }
  return best;
}

// 200 closed random walks of 2000 vertices, filled and stroked, on a 576 x 432 point page.
Scene busy_page() {
  // The fixed seed makes every run time the same scene. Start points lie inside the middle 80% of
  // the page, since 57.6 is 10% of 576, and each step is drawn from a normal distribution with
  // spread 3.
  std::mt19937 rng(7);
  std::normal_distribution<double> step(0.0, 3.0);
  std::uniform_real_distribution<double> ux(57.6, 518.4), uy(43.2, 388.8);
  Scene scene;
  scene.width = 576;
  scene.height = 432;
  for (int i = 0; i < 200; ++i) {
    PathNode n;
    Point p{ux(rng), uy(rng)};
    n.path.move_to(p);
    for (int k = 1; k < 2000; ++k) {
      p.x += step(rng);
      p.y += step(rng);
      n.path.line_to(p);
    }
    n.path.close();
    // The uint8 casts wrap i·37 and i·91 modulo 256. A fill alpha of 100 makes every fill blend
    // with what lies below it.
    const auto c = static_cast<std::uint8_t>(i * 37);
    n.fill = Color{c, static_cast<std::uint8_t>(i * 91), 120, 100};
    StrokeStyle s;
    s.color = Color{static_cast<std::uint8_t>(c / 2), 40, 60, 255};
    n.stroke = s;
    scene.nodes.emplace_back(std::move(n));
  }
  return scene;
}

}  // namespace

// Google Test skips this test unless disabled tests are asked for. At 200/72 the 576 × 432 point
// page becomes 1600 × 1200 pixels.
TEST(raster_bench, DISABLED_banded_against_single_band) {
  const Scene scene = busy_page();
  const double scale = 200.0 / 72.0;
  const double single =
      best_ms([&] { raster::render_pixmap(scene, false, scale, raster::Banding::Single); }, 3);
  const double banded =
      best_ms([&] { raster::render_pixmap(scene, false, scale, raster::Banding::Bands); }, 3);
  // A ratio above 1 means banded rendering was faster.
  std::printf("%-48s ours %9.2f ms   single band %9.2f ms   ratio %6.2fx\n",
              "busy page at 200 dpi: banded vs one band", banded, single, single / banded);
  const raster::Pixmap pix = raster::render_pixmap(scene, false, scale);
  const double encode = best_ms([&] {
    // 7874 pixels per metre is what ppm_from_dpi(200) returns, which matches the render scale.
    codec::encode_png(pix.pixels.data(), pix.pixels.size(), pix.width, pix.height, 7874);
  });
  std::printf("(encoding that page: %.2f ms)\n", encode);
}
