// zlib streams compressed as independent pieces in parallel and joined into one stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane::codec {

/// The zlib stream (deflate level 6) of `size` bytes: pieces of 256 KiB are compressed in
/// parallel, each but the last ended with a sync flush, and joined with one header and the
/// combined Adler-32. The same bytes always give the same stream.
std::vector<std::uint8_t> zlib_compress(const std::uint8_t* data, std::size_t size);

}  // namespace corvane::codec
