// Our raw deflate compressor for one piece of a stream, tuned for filtered image rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane::codec {

/// How a compressed piece ends.
enum class PieceEnd {
  Sync,   ///< a non-final block, then an empty stored block: the piece ends on a byte boundary
  Final,  ///< the last block is marked final and the bits are padded to a byte
};

/// Appends the raw deflate data of `size` bytes at `data` to `out`. No match reaches before
/// `data`. Searches about as hard as zlib's level 6, but codes runs of one byte value without
/// indexing every position in them. The same bytes always give the same output. The output
/// never exceeds size + size / 64 + 128 bytes.
void deflate_piece(const std::uint8_t* data, std::size_t size, PieceEnd end,
                   std::vector<std::uint8_t>& out);

}  // namespace corvane::codec
