// Our Adler-32 against zlib's, on every copy the build and the processor select.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codec/adler32.h"

namespace corvane::codec {
namespace {

// Lengths around the vector width and the stretch after which the sums are folded, at every
// alignment of a vector, continued from checksums that are not 1, and over bytes of 255 (the
// largest sums the lanes must hold).
TEST(codec_adler32_test, agrees_with_zlib_on_any_length_alignment_and_start) {
  std::mt19937 rng(5);
  std::vector<std::uint8_t> noise(70000), full(70000, 255);
  for (auto& v : noise) v = static_cast<std::uint8_t>(rng());
  const std::size_t lengths[] = {0,    1,    31,   32,   33,    63,    64,
                                 5535, 5536, 5537, 5552, 11072, 65536, 69000};
  for (const std::vector<std::uint8_t>* bytes : {&noise, &full}) {
    for (std::size_t n : lengths) {
      for (std::size_t offset : {0u, 1u, 7u, 31u}) {
        const std::uint8_t* p = bytes->data() + offset;
        const std::uint32_t other = static_cast<std::uint32_t>(rng() % 65521) << 16 | rng() % 65521;
        for (std::uint32_t start : {std::uint32_t{1}, std::uint32_t{0xFFF0FFF0}, other}) {
          EXPECT_EQ(adler32_update(start, p, n), adler32(start, p, static_cast<uInt>(n)))
              << n << " bytes at offset " << offset << " from " << start;
        }
      }
    }
  }
  // Random cuts: a checksum continued piece by piece equals the one of the whole.
  for (int round = 0; round < 200; ++round) {
    const std::size_t n = rng() % noise.size();
    std::uint32_t ours = 1;
    for (std::size_t at = 0; at < n;) {
      const std::size_t k = std::min<std::size_t>(n - at, rng() % 9000);
      ours = adler32_update(ours, noise.data() + at, k);
      at += k;
    }
    EXPECT_EQ(ours, adler32(1, noise.data(), static_cast<uInt>(n))) << n;
  }
}

}  // namespace
}  // namespace corvane::codec
