// The AVX2 copies of the vector kernels hand the thread back with the upper halves of the
// vector registers cleared. Left in use, they make every later SSE instruction of the thread
// wait on them (libm's round-join trigonometry in the stroker ran about eight times slower).
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "codec/adler32.h"
#include "codec/png_encode.h"
#include "core/image.h"
#include "core/scale.h"
#include "core/series.h"
#include "core/simd.h"
#include "neuquant_p.h"

#if CORVANE_AVX2_DISPATCH
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace corvane {
namespace {

#if CORVANE_AVX2_DISPATCH
// XGETBV with ECX = 1 reads which register states are in use; bit 2 is the upper halves of the
// YMM registers.
bool can_read_state_in_use() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d)) return false;
  return (a & 4) != 0;
}

bool upper_halves_in_use() {
  unsigned lo = 0, hi = 0;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
  return (lo & 4) != 0;
}

__attribute__((target("avx"))) void clear_upper_halves() {
  _mm256_zeroupper();
}
#endif

TEST(simd_test, kernels_leave_the_upper_register_halves_cleared) {
#if CORVANE_AVX2_DISPATCH
  if (!avx2_copies_selected() || !can_read_state_in_use()) GTEST_SKIP() << "no AVX2 copies";
  std::mt19937 rng(3);
  std::vector<std::uint8_t> bytes(64 * 64 * 4);
  for (auto& v : bytes) v = static_cast<std::uint8_t>(rng() % 7 * 40);
  std::vector<double> values(4001);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::sin(0.01 * i) * 10.0;
  values[17] = -1.0;  // sends the log to its special-value pass
  values[18] = 1e-310;
  std::vector<double> out(values.size());
  std::vector<double> xs(values.size());
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = 1.0 + static_cast<double>(i);
  std::vector<std::uint8_t> lut(1024);
  for (auto& v : lut) v = static_cast<std::uint8_t>(rng());

  struct Case {
    const char* kernel;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"adler32", [&] { (void)codec::adler32_update(1, bytes.data(), bytes.size()); }},
      {"png filters", [&] { (void)codec::encode_png(bytes.data(), bytes.size(), 64, 64, {}); }},
      {"bulk log10",
       [&] { ScaleFn::parse("log").apply(values.data(), out.data(), values.size()); }},
      {"line mapping and simplifying",
       [&] {
         const AxisMap map{ScaleFn::parse("log"), ScaleFn::parse("linear"), 3.0, 1.0, -2.0, 5.0};
         (void)build_line(xs, values, map, StrokeStyle{}, true, 0.1);
       }},
      {"colour mapping",
       [&] {
         (void)ImageData::colormapped(values, 1, static_cast<std::uint32_t>(values.size()), lut,
                                      ScaleFn::parse("linear"), -10, 10, false, false);
       }},
      {"neuquant", [&] { (void)raster::quantize_frame(bytes.data(), 64 * 64, 10); }},
  };
  for (const Case& c : cases) {
    clear_upper_halves();
    ASSERT_FALSE(upper_halves_in_use());
    c.run();
    EXPECT_FALSE(upper_halves_in_use()) << c.kernel;
  }
#else
  GTEST_SKIP() << "built without AVX2 copies";
#endif
}

}  // namespace
}  // namespace corvane
