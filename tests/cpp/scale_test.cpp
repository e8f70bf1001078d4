// The scales' log10: accuracy, exact powers of ten, special inputs, bulk equal to single.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/scale.h"

namespace corvane {
namespace {

TEST(scale_test, log10_is_exact_at_powers_of_ten) {
  for (int k = -307; k <= 308; ++k) {
    const double v = std::stod("1e" + std::to_string(k));
    EXPECT_EQ(scale_log10(v), k) << k;
  }
}

// Error in units of the last place against the extended-precision logarithm.
double error_ulps(double v) {
  const long double exact = std::log10(static_cast<long double>(v));
  const double got = scale_log10(v);
  const double ulp = std::nextafter(std::fabs(got), INFINITY) - std::fabs(got);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / ulp);
}

TEST(scale_test, log10_is_faithfully_rounded) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> exponent(-320, 308);
  std::uniform_real_distribution<double> near_one(0.5, 2.0);
  double worst = 0;
  for (int i = 0; i < 200000; ++i) {
    const double v = i % 2 ? std::pow(10.0, exponent(rng)) : near_one(rng);
    if (v == 0 || v == 1) continue;
    worst = std::max(worst, error_ulps(v));
  }
  EXPECT_LT(worst, 1.0);
}

TEST(scale_test, log10_special_inputs) {
  EXPECT_TRUE(std::isnan(scale_log10(0.0)));
  EXPECT_TRUE(std::isnan(scale_log10(-0.0)));
  EXPECT_TRUE(std::isnan(scale_log10(-1.0)));
  EXPECT_TRUE(std::isnan(scale_log10(-INFINITY)));
  EXPECT_TRUE(std::isnan(scale_log10(NAN)));
  EXPECT_EQ(scale_log10(INFINITY), INFINITY);
  for (double v : {DBL_TRUE_MIN, 3 * DBL_TRUE_MIN, DBL_MIN / 3, DBL_MIN, DBL_MAX}) {
    EXPECT_LT(error_ulps(v), 1.0) << v;
  }
}

TEST(scale_test, bulk_apply_equals_single_values) {
  std::vector<double> in = {0.0,
                            -0.0,
                            -2.0,
                            NAN,
                            INFINITY,
                            -INFINITY,
                            DBL_MIN,
                            1e-310,
                            DBL_MAX,
                            0.5,
                            1.0,
                            10.0,
                            0.999,
                            1e5,
                            2.0,
                            1.4142135623730951,
                            1.4142135623730954,
                            0.7071,
                            0.25,
                            1e-3};
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int i = 0; i < 1001; ++i) in.push_back(u(rng));
  for (const char* name : {"log", "linear", "symlog:0.5", "logit"}) {
    const ScaleFn fn = ScaleFn::parse(name);
    std::vector<double> out(in.size());
    fn.apply(in.data(), out.data(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      const double one = fn(in[i]);
      EXPECT_TRUE(std::bit_cast<std::uint64_t>(one) == std::bit_cast<std::uint64_t>(out[i]) ||
                  (std::isnan(one) && std::isnan(out[i])))
          << name << " " << in[i];
    }
  }
}

}  // namespace
// One input outside the kernel's range among ordinary ones, at each position of a short
// block: every lane and the scalar tail must notice it.
TEST(scale_test, bulk_log10_notices_a_lone_special_input) {
  const ScaleFn fn = ScaleFn::parse("log");
  for (const double special : {0.0, -1.0, double(NAN), double(INFINITY), 1e-310}) {
    for (std::size_t at = 0; at < 11; ++at) {
      std::vector<double> in(11, 3.0);
      in[at] = special;
      std::vector<double> out(in.size());
      fn.apply(in.data(), out.data(), in.size());
      for (std::size_t i = 0; i < in.size(); ++i) {
        const double one = scale_log10(in[i]);
        EXPECT_TRUE(std::bit_cast<std::uint64_t>(one) == std::bit_cast<std::uint64_t>(out[i]) ||
                    (std::isnan(one) && std::isnan(out[i])))
            << special << " at " << at;
      }
    }
  }
}

}  // namespace corvane
