// The SVG writer's base64 encoder: the standard test vectors and every padding case.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "svg_writer_p.h"

namespace corvane::svg {
namespace {

// Six bits at a time, from the bit string, with "=" padding to a multiple of four.
std::string bitwise_base64(const std::vector<std::uint8_t>& data) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  const std::size_t bits = data.size() * 8;
  for (std::size_t at = 0; at < bits; at += 6) {
    int v = 0;
    for (std::size_t b = at; b < at + 6; ++b) {
      const int bit = b < bits ? (data[b / 8] >> (7 - b % 8)) & 1 : 0;
      v = v * 2 + bit;
    }
    out += alphabet[v];
  }
  while (out.size() % 4) out += '=';
  return out;
}

TEST(svg_base64_test, standard_vectors) {
  const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(base64(reinterpret_cast<const std::uint8_t*>(in.data()), in.size()), want) << in;
  }
}

TEST(svg_base64_test, appends_every_length_after_existing_text) {
  std::mt19937 rng(1);
  std::vector<std::uint8_t> data(3000);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  data[0] = 0xFF;  // the characters at the ends of the alphabet
  data[1] = 0xFB;
  data[2] = 0xEF;
  for (std::size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 2998, 2999, 3000}) {
    const std::vector<std::uint8_t> part(data.begin(), data.begin() + n);
    std::string out = "data:";
    append_base64(out, part.data(), part.size());
    EXPECT_EQ(out, "data:" + bitwise_base64(part)) << n;
  }
}

}  // namespace
}  // namespace corvane::svg
