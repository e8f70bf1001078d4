// Byte arithmetic of 8-bit colour and coverage values shared by every raster path.
#pragma once

#include <cstdint>

namespace corvane {

/// a·b/255 rounded to the nearest integer, for bytes a and b (exact for all 65536 pairs; a
/// product of bytes is never halfway between two multiples of 255, so there are no ties).
inline constexpr unsigned mul_div_255(unsigned a, unsigned b) {
  const unsigned t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

/// `mul_div_255` of two values at once: `lanes` holds bytes in bits 0-7 and 16-23 (the other
/// bits zero), each multiplied by the byte `b`; the results come back in the same two lanes.
/// The same rule as `mul_div_255`, arranged so that neither 16-bit lane carries into the next.
inline constexpr std::uint32_t mul_div_255_lanes(std::uint32_t lanes, unsigned b) {
  const std::uint32_t t = lanes * b + 0x00800080u;
  return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

}  // namespace corvane
