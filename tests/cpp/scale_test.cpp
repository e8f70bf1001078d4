// The scales' log10: accuracy, exact powers of ten, special inputs, bulk equal to single.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

std::uint64_t bits_of(double v) {
  return std::bit_cast<std::uint64_t>(v);
}

// Inputs at the edges of the kernel's range and of every class outside it, as bit patterns:
// zeros, subnormals, the smallest normals, one and its neighbours, the mantissa split at √2,
// the largest finite values, infinities, quiet and signalling NaNs of either sign.
const std::uint64_t EDGE_BITS[] = {
    0x0000000000000000, 0x8000000000000000, 0x0000000000000001, 0x8000000000000001,
    0x000fffffffffffff, 0x800fffffffffffff, 0x0010000000000000, 0x8010000000000000,
    0x0010000000000001, 0x3fefffffffffffff, 0x3ff0000000000000, 0xbff0000000000000,
    0x3ff0000000000001, 0x3ff6a09e667f3bcc, 0x3ff6a09e667f3bcd, 0x3ff6a09e667f3bce,
    0x7fefffffffffffff, 0xffefffffffffffff, 0x7ff0000000000000, 0xfff0000000000000,
    0x7ff0000000000001, 0x7ff4000000000000, 0x7ff8000000000000, 0x7fffffffffffffff,
    0xfff0000000000001, 0xfff8000000000000, 0xffffffffffffffff,
};

// Random doubles over every binade (raw bit patterns, so also subnormals, NaNs with any payload
// and negatives), log-uniform magnitudes, every power of ten and the edge inputs, each edge
// input once in each lane of a block and again in the tail: the bulk path gives the same bits,
// NaNs included, as one value at a time.
TEST(scale_test, bulk_log10_matches_single_values_bit_for_bit) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> exponent(-330, 310);
  std::vector<double> in;
  for (int i = 0; i < 3000000; ++i) {
    const std::uint64_t raw = rng();
    switch (i % 3) {
      case 0:
        in.push_back(std::bit_cast<double>(raw >> 1));  // positive: every binade equally
        break;
      case 1:
        in.push_back(std::bit_cast<double>(raw));
        break;
      default:
        in.push_back(std::pow(10.0, exponent(rng)));
    }
  }
  for (int k = -323; k <= 308; ++k) {
    in.push_back(std::strtod(("1e" + std::to_string(k)).c_str(), nullptr));  // subnormal too
  }
  for (std::size_t lane = 0; lane < 4; ++lane) {
    for (const std::uint64_t edge : EDGE_BITS) {
      while (in.size() % 4 != lane) in.push_back(std::pow(10.0, exponent(rng)));
      in.push_back(std::bit_cast<double>(edge));
    }
  }
  for (const std::uint64_t edge : EDGE_BITS) in.push_back(std::bit_cast<double>(edge));
  ASSERT_NE(in.size() % 4, 0u);  // the tail runs too

  std::vector<double> out(in.size());
  ScaleFn::parse("log").apply(in.data(), out.data(), in.size());
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const double one = scale_log10(in[i]);
    if (bits_of(one) == bits_of(out[i])) continue;
    if (++mismatches <= 10) {
      ADD_FAILURE() << std::hex << "input bits 0x" << bits_of(in[i]) << ": single 0x"
                    << bits_of(one) << ", bulk 0x" << bits_of(out[i]);
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
// One input outside the kernel's range among ordinary ones, at each position of a short
// block: every lane and the scalar tail must notice it.
TEST(scale_test, bulk_log10_notices_a_lone_special_input) {
  const ScaleFn fn = ScaleFn::parse("log");
  std::vector<double> specials = {0.0, -1.0, double(NAN), double(INFINITY), 1e-310};
  for (const std::uint64_t edge : EDGE_BITS) specials.push_back(std::bit_cast<double>(edge));
  for (const double special : specials) {
    for (std::size_t at = 0; at < 11; ++at) {
      std::vector<double> in(11, 3.0);
      in[at] = special;
      std::vector<double> out(in.size());
      fn.apply(in.data(), out.data(), in.size());
      for (std::size_t i = 0; i < in.size(); ++i) {
        const double one = scale_log10(in[i]);
        EXPECT_TRUE(bits_of(one) == bits_of(out[i]) || (std::isnan(one) && std::isnan(out[i])))
            << std::hex << "0x" << bits_of(special) << " at " << std::dec << at;
      }
    }
  }
}

}  // namespace corvane
