// Adler-32 of byte ranges, with a vector copy for processors with AVX2.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane::codec {

/// The Adler-32 of `size` bytes at `data` continued from `adler` (start from 1), as zlib's
/// `adler32` computes it.
std::uint32_t adler32_update(std::uint32_t adler, const std::uint8_t* data, std::size_t size);

}  // namespace corvane::codec
