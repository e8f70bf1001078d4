// Colormapped fields, mapped a row at a time (four values at once where AVX2 is present),
// against `ColorMapper::map` one value at a time.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/image.h"
#include "core/scale.h"

namespace corvane {
namespace {

// Values where the rounding decides: every table index's halfway point and its neighbours
// (after the norm), signed zeros, the clamp limits, tiny and huge values, non-finite ones.
std::vector<double> tricky_values(double lo, double hi, std::mt19937& rng) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> v = {0.0,   -0.0,   lo,  hi,   lo - 1, hi + 1, 1e-310, -1e-310,
                           1e308, -1e308, inf, -inf, NAN,    -NAN,   5e-324};
  for (int k = 0; k < 256; ++k) {
    double x = lo + (hi - lo) * (k + 0.5) / 255.0;
    for (int i = 0; i < 3; ++i) x = std::nextafter(x, -inf);
    for (int i = 0; i < 6; ++i, x = std::nextafter(x, inf)) v.push_back(x);
  }
  std::uniform_real_distribution<double> spread(lo - 0.2 * (hi - lo), hi + 0.2 * (hi - lo));
  while (v.size() % 7 != 3 || v.size() < 4000) v.push_back(spread(rng));
  return v;
}

TEST(image_colormap_test, rows_match_value_by_value_mapping) {
  struct Case {
    const char* norm;
    double vmin, vmax;
  };
  const Case cases[] = {{"linear", -2, 3}, {"linear", 4, 4},      {"log", 0.01, 50},
                        {"log", 0, 10},    {"symlog:0.5", -3, 9}, {"logit", 0.05, 0.95},
                        {"linear", NAN, 1}};
  std::mt19937 rng(5);
  std::vector<std::uint8_t> lut(1024);
  for (auto& b : lut) b = static_cast<std::uint8_t>(rng());
  for (const Case& c : cases) {
    const ScaleFn norm = ScaleFn::parse(c.norm);
    const std::vector<double> values =
        tricky_values(std::isfinite(norm(c.vmin)) ? c.vmin : 0.0,
                      std::isfinite(norm(c.vmax)) ? c.vmax : 1.0, rng);
    const ColorMapper mapper(lut, norm, c.vmin, c.vmax);
    // An odd width leaves a tail after the groups of four; the rows are flipped both ways.
    const auto w = static_cast<std::uint32_t>(7), h = static_cast<std::uint32_t>(values.size() / 7);
    for (bool flip_x : {false, true}) {
      const ImageData image =
          ImageData::colormapped(values, w, h, lut, norm, c.vmin, c.vmax, false, flip_x);
      for (std::uint32_t r = 0; r < h; ++r) {
        for (std::uint32_t col = 0; col < w; ++col) {
          const double v = values[(h - 1 - r) * w + (flip_x ? w - 1 - col : col)];
          const ColorMapper::Mapped m = mapper.map(v);
          const std::size_t i = static_cast<std::size_t>(r) * w + col;
          const float t = (*image.field)[i];
          const float want_t = m.masked ? NAN : m.t;
          ASSERT_EQ(std::memcmp(&t, &want_t, 4), 0) << c.norm << " value " << v;
          std::uint8_t want[4] = {0, 0, 0, 0};
          if (!m.masked) std::memcpy(want, lut.data() + m.index * 4, 4);
          ASSERT_EQ(std::memcmp(image.rgba->data() + i * 4, want, 4), 0) << c.norm << " " << v;
        }
      }
    }
  }
}

}  // namespace
}  // namespace corvane
