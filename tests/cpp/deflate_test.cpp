// The parallel zlib stream: any cut, level and priming decompresses to the input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/deflate.h"

namespace corvane::codec {
namespace {

// Decompresses into a buffer one byte longer than expected, so a stream that inflates to too many
// bytes fails the size comparison instead of fitting exactly; for size 0 the buffer still has one
// byte to point at.
std::vector<std::uint8_t> inflate_all(const std::vector<std::uint8_t>& z, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  uLongf len = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &len, z.data(), static_cast<uLong>(z.size())), Z_OK);
  out.resize(len);
  return out;
}

// Number-like text, the kind PDF content streams hold.
std::vector<std::uint8_t> sample(std::size_t n) {
  // A fixed seed makes sample(n) reproducible and the prefix of every longer sample.
  std::mt19937 rng(7);
  std::string text;
  while (text.size() < n) {
    text += std::to_string(rng() % 100000 / 1000.0) + ' ' + std::to_string(rng() % 7000) + " l\n";
  }
  text.resize(n);
  return {text.begin(), text.end()};
}

TEST(deflate_test, every_cut_and_level_round_trips) {
  // 65536 and 65537 sit exactly at and one past a 65536-byte piece, and 0 covers the empty stream.
  for (std::size_t n : {0u, 1u, 1000u, 65536u, 65537u, 300000u}) {
    const std::vector<std::uint8_t> input = sample(n);
    // A piece of 1 cuts after every byte; the last field turns priming on or off.
    for (const ZlibOptions& options :
         {ZlibOptions{}, ZlibOptions{5, 65536, true}, ZlibOptions{1, 1000, true},
          ZlibOptions{9, 4096, false}, ZlibOptions{6, 1, true}}) {
      const std::vector<std::uint8_t> z = zlib_compress(input.data(), input.size(), options);
      EXPECT_EQ(inflate_all(z, input.size()), input)
          << n << " bytes, level " << options.level << ", piece " << options.piece;
      EXPECT_EQ(zlib_compress(input.data(), input.size(), options), z);  // deterministic
    }
  }
}

TEST(deflate_test, primed_pieces_compress_almost_like_one_stream) {
  const std::vector<std::uint8_t> input = sample(1 << 20);
  // A piece as long as the input with no priming is one ordinary stream, the baseline for the 1%
  // bound.
  const auto serial = zlib_compress(input.data(), input.size(), {5, input.size(), false});
  const auto primed = zlib_compress(input.data(), input.size(), {5, 65536, true});
  const auto cold = zlib_compress(input.data(), input.size(), {5, 65536, false});
  EXPECT_LT(primed.size(), serial.size() * 1.01);
  EXPECT_LT(primed.size(), cold.size());
}

}  // namespace
}  // namespace corvane::codec
