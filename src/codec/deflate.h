// zlib streams compressed as independent pieces in parallel and joined into one stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane::codec {

/// How `zlib_compress` cuts and compresses.
struct ZlibOptions {
  int level = 6;               ///< deflate level, 1 to 9
  std::size_t piece = 262144;  ///< bytes per independently compressed piece
  /// Whether each piece starts from the 32 KiB of input before it as its dictionary, so that
  /// matches reach across piece borders and the stream is nearly as small as a serial one.
  bool primed = false;
};

/// One independently compressed piece of a stream.
struct DeflatedPiece {
  std::vector<std::uint8_t> data;  ///< raw deflate data, ended by a sync flush unless last
  std::uint32_t adler = 1;         ///< Adler-32 of the piece's uncompressed bytes
  std::size_t length = 0;          ///< number of uncompressed bytes
};

/// The zlib stream of pieces compressed in order: the header 0x78 0x9C, the pieces' data and
/// the Adler-32 of all their bytes, combined from theirs.
std::vector<std::uint8_t> join_zlib(const std::vector<DeflatedPiece>& pieces);

/// The zlib stream of `size` bytes: pieces are compressed in parallel, each but the last ended
/// with a sync flush, and joined with one header and the combined Adler-32. The same bytes and
/// options always give the same stream.
std::vector<std::uint8_t> zlib_compress(const std::uint8_t* data, std::size_t size,
                                        const ZlibOptions& options = {});

}  // namespace corvane::codec
