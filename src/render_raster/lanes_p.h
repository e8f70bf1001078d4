// Byte arithmetic on pixels in 16-bit lanes (SSE2): two RGBA pixels to a register, with the
// rounding of the scalar rules in core/pixel.h.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

namespace corvane::raster::lanes {

/// a·b/255 rounded, as `mul_div_255`, in every lane (lanes hold bytes).
inline __m128i mul_255(__m128i a, __m128i b) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

/// Each pixel's alpha (its fourth lane) in all four of its lanes.
inline __m128i spread_alpha(__m128i v) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
}

/// Four bytes, one per pixel, each in the four lanes of its pixel: pixels 0 and 1 in `lo`,
/// 2 and 3 in `hi`.
inline void spread_bytes(const unsigned char* four, __m128i& lo, __m128i& hi) {
  int v;
  __builtin_memcpy(&v, four, 4);
  __m128i c = _mm_cvtsi32_si128(v);
  c = _mm_unpacklo_epi8(c, c);
  c = _mm_unpacklo_epi16(c, c);
  lo = _mm_unpacklo_epi8(c, _mm_setzero_si128());
  hi = _mm_unpackhi_epi8(c, _mm_setzero_si128());
}

}  // namespace corvane::raster::lanes

#endif
