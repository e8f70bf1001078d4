// The 8-bit multiply-divide against exact rounded division, for every pair of bytes.
#include <cstdint>

#include <gtest/gtest.h>

#include "core/pixel.h"

namespace corvane {
namespace {

// a·b/255 rounded half up, in exact integer arithmetic: floor((2ab + 255) / 510).
unsigned exact(unsigned a, unsigned b) {
  return (2 * a * b + 255) / 510;
}

TEST(pixel_test, mul_div_255_is_the_rounded_quotient_of_every_byte_pair) {
  int wrong = 0, wrong_division = 0;
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      wrong += mul_div_255(a, b) != exact(a, b);
      // The integer-division form (ab + 127) / 255 gives the same bytes.
      wrong_division += (a * b + 127) / 255 != exact(a, b);
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(wrong_division, 0);
  EXPECT_EQ(mul_div_255(255, 255), 255u);
  EXPECT_EQ(mul_div_255(128, 255), 128u);
  EXPECT_EQ(mul_div_255(1, 127), 0u);  // 0.498
  EXPECT_EQ(mul_div_255(1, 128), 1u);  // 0.502
}

TEST(pixel_test, two_lane_form_matches_the_scalar_in_both_lanes_at_once) {
  // Every factor with every pair of lane values, so a carry from one lane into the other
  // would show.
  long wrong = 0;
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned lo = 0; lo < 256; ++lo) {
      for (unsigned hi = 0; hi < 256; ++hi) {
        const std::uint32_t out = mul_div_255_lanes(lo | hi << 16, b);
        wrong += out != (mul_div_255(lo, b) | mul_div_255(hi, b) << 16);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace corvane
