// Adler-32 of byte ranges, with a vector copy for processors with AVX2.
#include "codec/adler32.h"

#include "core/simd.h"

#if CORVANE_AVX2_DISPATCH
#include <immintrin.h>
#endif

namespace corvane::codec {

namespace {

constexpr std::uint32_t MOD = 65521;
// The most bytes after which the 32-bit sums of the plain loop still cannot overflow.
constexpr std::size_t NMAX = 5552;

// The plain loop, also used for the tails of the vector copy.
std::uint32_t adler32_plain(std::uint32_t adler, const std::uint8_t* p, std::size_t n) {
  std::uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  while (n > 0) {
    std::size_t k = n < NMAX ? n : NMAX;
    n -= k;
    for (; k >= 8; k -= 8, p += 8) {
      s1 += p[0];
      s2 += s1;
      s1 += p[1];
      s2 += s1;
      s1 += p[2];
      s2 += s1;
      s1 += p[3];
      s2 += s1;
      s1 += p[4];
      s2 += s1;
      s1 += p[5];
      s2 += s1;
      s1 += p[6];
      s2 += s1;
      s1 += p[7];
      s2 += s1;
    }
    for (; k > 0; --k) {
      s1 += *p++;
      s2 += s1;
    }
    s1 %= MOD;
    s2 %= MOD;
  }
  return (s2 << 16) | s1;
}

// The copies are picked where they are called, so both live in this file with their caller.
VECTOR_COPY_BASELINE std::uint32_t adler32_copy(std::uint32_t adler, const std::uint8_t* data,
                                                std::size_t size) {
  return adler32_plain(adler, data, size);
}

#if CORVANE_AVX2_DISPATCH
// 32 bytes per step. For a block b[0..31] taken with sums (s1, s2): s1 grows by the sum of the
// bytes and s2 by 32 s1 plus the bytes weighted 32 down to 1. Over k blocks the 32 s1 terms add
// up to 32 k s1 at the start plus 32 times the running byte sums before each block, which the
// loop keeps per lane; the scalar sums are folded in 64 bits once per stretch.
VECTOR_COPY_AVX2 std::uint32_t adler32_copy(std::uint32_t adler, const std::uint8_t* data,
                                            std::size_t size) {
  std::uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i weights =
      _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                       13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  // Lane sums stay far from overflow: at most 173 blocks per stretch.
  constexpr std::size_t STRETCH = 173 * 32;
  while (size >= 32) {
    const std::size_t blocks = (size < STRETCH ? size : STRETCH) / 32;
    __m256i v1 = zero, v1_before = zero, v2 = zero;
    for (std::size_t b = 0; b < blocks; ++b) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32 * b));
      v1_before = _mm256_add_epi64(v1_before, v1);
      v1 = _mm256_add_epi64(v1, _mm256_sad_epu8(v, zero));
      v2 = _mm256_add_epi32(v2, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
    }
    alignas(32) std::uint64_t l1[4], lb[4];
    alignas(32) std::uint32_t l2[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(l1), v1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lb), v1_before);
    _mm256_store_si256(reinterpret_cast<__m256i*>(l2), v2);
    std::uint64_t sum1 = 0, before = 0, sum2 = 0;
    for (int i = 0; i < 4; ++i) sum1 += l1[i], before += lb[i];
    for (int i = 0; i < 8; ++i) sum2 += l2[i];
    s2 = (s2 + 32 * blocks * s1 + 32 * before + sum2) % MOD;
    s1 = (s1 + sum1) % MOD;
    data += 32 * blocks;
    size -= 32 * blocks;
  }
  // GCC leaves out the vzeroupper before a tail call into baseline code; without it every
  // later SSE instruction of the thread (libm's included) waits on the dirty upper halves.
  _mm256_zeroupper();
  return adler32_plain(static_cast<std::uint32_t>((s2 << 16) | s1), data, size);
}
#endif

}  // namespace

std::uint32_t adler32_update(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
  return adler32_copy(adler, data, size);
}

}  // namespace corvane::codec
