// Decimal forms: fixed (ties to even on the exact binary value), shortest, 128-bit integers.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/format.h"

namespace corvane {
namespace {

// Each helper appends to a fresh string, so the test sees only the produced text.
std::string n3(double v) {
  std::string s;
  append_n3(s, v);
  return s;
}

std::string d64(double v) {
  std::string s;
  append_d64(s, v);
  return s;
}

std::string d32(float v) {
  std::string s;
  append_d32(s, v);
  return s;
}

TEST(format_test, n3_cases) {
  EXPECT_EQ(n3(2.5), "2.500");
  EXPECT_EQ(n3(10), "10.000");
  EXPECT_EQ(n3(-0.0), "-0.000");
  EXPECT_EQ(n3(0.0005), "0.001");  // 0.0005 is slightly above the tie in binary
  EXPECT_EQ(n3(0.0625), "0.062");  // an exact tie goes to even
  // 0.1875 is exact in binary, so 187.5 thousandths is a true tie and rounds to the even 188.
  EXPECT_EQ(n3(0.1875), "0.188");
  // Large magnitudes are written out in full, never in exponent form.
  EXPECT_EQ(n3(1e20), "100000000000000000000.000");
  EXPECT_EQ(n3(0.0 / 0.0), "NaN");
  EXPECT_EQ(n3(1.0 / 0.0), "inf");
  EXPECT_EQ(n3(-1.0 / 0.0), "-inf");
}

TEST(format_test, fixed_at_any_precision) {
  struct Case {
    double v;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {2.5, 0, "2"},  // an exact tie goes to even
      {3.5, 0, "4"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {-0.004, 2, "-0.00"},  // the sign is kept: callers that hide it do so themselves
      {1234.5678, 1, "1234.6"},
      {0.1, 17, "0.10000000000000001"},
      {1e20, 1, "100000000000000000000.0"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
      {std::numeric_limits<double>::infinity(), 1, "inf"},
      {-std::numeric_limits<double>::infinity(), 17, "-inf"},
  };
  // Every case is checked twice: appended after "x=" to show the existing text is kept, and as the
  // returned string.
  for (const Case& c : cases) {
    std::string appended = "x=";
    append_fixed(appended, c.v, c.decimals);
    EXPECT_EQ(appended, std::string("x=") + c.text) << c.v << " at " << c.decimals;
    EXPECT_EQ(fixed(c.v, c.decimals), c.text) << c.v << " at " << c.decimals;
  }
  EXPECT_EQ(n3(0.0625), fixed(0.0625, 3));
  // The widest text: a sign, 309 integer digits, a point and 17 decimals.
  const std::string widest = fixed(-std::numeric_limits<double>::max(), 17);
  // The widest result is 328 characters; the largest double is an integer, so all its decimals are
  // zero.
  EXPECT_EQ(widest.size(), 1u + 309 + 1 + 17);
  EXPECT_EQ(widest.substr(0, 6), "-17976");
  EXPECT_EQ(widest.substr(widest.size() - 18), ".00000000000000000");
}

// -0.0004 rounds to -0.000, which trims to "0" with no sign, while -0.0006 rounds to -0.001 and
// keeps it; 0.1 at 9 decimals is 0.100000000 before trimming.
TEST(format_test, trimmed_drops_trailing_zeros_and_the_sign_of_zero) {
  struct Case {
    double v;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {2.5, 3, "2.5"},
      {3.0, 3, "3"},
      {-0.0004, 3, "0"},
      {-0.0006, 3, "-0.001"},
      {0.12549, 3, "0.125"},
      {120.0, 0, "120"},
      {1e20, 2, "100000000000000000000"},
      {-0.0, 5, "0"},
      {0.1, 9, "0.1"},
      {57.60392761, 3, "57.604"},
  };
  for (const Case& c : cases) {
    std::string appended = "x=";
    append_trimmed(appended, c.v, c.decimals);
    EXPECT_EQ(appended, std::string("x=") + c.text) << c.v << " at " << c.decimals;
  }
}

TEST(format_test, decimal_digits_of_wide_integers) {
  using U128 = unsigned __int128;
  // max64 and max64 + 1 check the step from the 64-bit range into wider values.
  const U128 max64 = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(decimal_digits(0), "0");
  EXPECT_EQ(decimal_digits(7), "7");
  EXPECT_EQ(decimal_digits(10), "10");
  EXPECT_EQ(decimal_digits(1000000), "1000000");
  EXPECT_EQ(decimal_digits(max64), "18446744073709551615");
  EXPECT_EQ(decimal_digits(max64 + 1), "18446744073709551616");
  // The all-ones value, 2^128 - 1, has 39 digits.
  EXPECT_EQ(decimal_digits(~U128{0}), "340282366920938463463374607431768211455");
  // Every power of ten and its neighbours, up to the 39 digits of the widest value.
  U128 p = 1;
  // 10^38 is the largest power of ten below 2^128; the multiply after the last pass wraps, which
  // is defined for the unsigned type, and that value is never read.
  for (int k = 0; k <= 38; ++k, p *= 10) {
    EXPECT_EQ(decimal_digits(p), "1" + std::string(k, '0'));
    // p - 1 is k nines, the largest value with k digits.
    if (k > 0) EXPECT_EQ(decimal_digits(p - 1), std::string(k, '9'));
  }
}

// Shortest text never uses an exponent, so 1e21 and 1e-7 come out in full; d32 picks the shortest
// text for the float, so 0.1f gives "0.1".
TEST(format_test, shortest_cases) {
  EXPECT_EQ(d64(100.0), "100");
  EXPECT_EQ(d64(10.5), "10.5");
  EXPECT_EQ(d64(0.1), "0.1");
  EXPECT_EQ(d64(1e21), "1000000000000000000000");
  EXPECT_EQ(d64(1e-7), "0.0000001");
  EXPECT_EQ(d32(12.0f), "12");
  EXPECT_EQ(d32(10.5f), "10.5");
  EXPECT_EQ(d32(0.1f), "0.1");
}

// Random bit patterns cover every exponent, subnormals included; each text reads back exactly.
TEST(format_test, shortest_round_trips_bit_for_bit) {
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < 20000; ++i) {
    // Raw random bits reach every exponent; NaN and infinity patterns are skipped by the
    // finiteness checks below.
    const auto d = std::bit_cast<double>(rng());
    const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (std::isfinite(d)) {
      const std::string text = d64(d);
      double back = 0;
      // Comparing bit patterns rather than values also tells -0.0 from 0.0.
      std::from_chars(text.data(), text.data() + text.size(), back);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(d)) << text;
    }
    if (std::isfinite(f)) {
      const std::string text = d32(f);
      float back = 0;
      std::from_chars(text.data(), text.data() + text.size(), back);
      ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(f)) << text;
    }
  }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(format_test, quoted_escapes_controls_quotes_and_backslashes) {
  EXPECT_EQ(quote_name("plain"), "\"plain\"");
  EXPECT_EQ(quote_name("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(quote_name(std::string("\n\r\t\0\x01\x7f", 6)), "\"\\n\\r\\t\\0\\u{1}\\u{7f}\"");
  // The two-byte sequence for U+0085 is escaped, while the other multi-byte sequences pass through
  // unchanged.
  EXPECT_EQ(quote_name("\xc2\x85 \xc2\xa0 \xe2\x98\x83"), "\"\\u{85} \xc2\xa0 \xe2\x98\x83\"");
}

}  // namespace
}  // namespace corvane
