// Decimal forms: three-decimal fixed (ties to even on the exact binary value) and shortest.
#include <string>

#include <gtest/gtest.h>

#include "core/format.h"

namespace corvane {
namespace {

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
  EXPECT_EQ(n3(0.1875), "0.188");
  EXPECT_EQ(n3(1e20), "100000000000000000000.000");
  EXPECT_EQ(n3(0.0 / 0.0), "NaN");
  EXPECT_EQ(n3(1.0 / 0.0), "inf");
  EXPECT_EQ(n3(-1.0 / 0.0), "-inf");
}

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

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(format_test, quoted_escapes_controls_quotes_and_backslashes) {
  EXPECT_EQ(quote_name("plain"), "\"plain\"");
  EXPECT_EQ(quote_name("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(quote_name(std::string("\n\r\t\0\x01\x7f", 6)), "\"\\n\\r\\t\\0\\u{1}\\u{7f}\"");
  EXPECT_EQ(quote_name("\xc2\x85 \xc2\xa0 \xe2\x98\x83"), "\"\\u{85} \xc2\xa0 \xe2\x98\x83\"");
}

}  // namespace
}  // namespace corvane
