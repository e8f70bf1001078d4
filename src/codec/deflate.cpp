// zlib streams compressed as independent pieces in parallel and joined into one stream.
#include "codec/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "codec/adler32.h"
#include "core/errors.h"
#include "core/pool.h"

namespace corvane::codec {

namespace {

// The deflate window: the most a match can reach back.
constexpr std::size_t WINDOW = 32768;

// Compresses `n` bytes at `in`; with `dictionary` bytes before `in` as the window to match
// against.
DeflatedPiece zlib_piece(const std::uint8_t* in, std::size_t n, bool last, int level,
                         std::size_t dictionary) {
  DeflatedPiece piece;
  piece.length = n;
  piece.adler = adler32_update(1, in, n);
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw_internal_error("deflate could not be initialised");
  }
  if (dictionary > 0 &&
      deflateSetDictionary(&zs, in - dictionary, static_cast<uInt>(dictionary)) != Z_OK) {
    deflateEnd(&zs);
    throw_internal_error("deflate dictionary could not be set");
  }
  // Deflate writes into an uninitialised buffer (clearing it would cost as much as a good
  // part of the compression); only the produced bytes are copied out.
  std::size_t capacity = n + n / 64 + 128;
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[capacity]);
  zs.next_in = const_cast<Bytef*>(in);
  zs.avail_in = static_cast<uInt>(n);
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  std::size_t produced = 0;
  for (;;) {
    zs.next_out = buffer.get() + produced;
    zs.avail_out = static_cast<uInt>(capacity - produced);
    const int rc = deflate(&zs, flush);
    produced = capacity - zs.avail_out;
    if (rc == Z_STREAM_ERROR) {
      deflateEnd(&zs);
      throw_internal_error("deflate failed");
    }
    // Done when the input is consumed and the flush completed with room to spare.
    const bool finished = last ? rc == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out > 0);
    if (finished) break;
    std::unique_ptr<std::uint8_t[]> larger(new std::uint8_t[capacity * 2]);
    std::memcpy(larger.get(), buffer.get(), produced);
    buffer = std::move(larger);
    capacity *= 2;
  }
  deflateEnd(&zs);
  piece.data.assign(buffer.get(), buffer.get() + produced);
  return piece;
}

}  // namespace

std::vector<std::uint8_t> join_zlib(const std::vector<DeflatedPiece>& pieces) {
  std::size_t total = 6;
  for (const DeflatedPiece& p : pieces) total += p.data.size();
  std::vector<std::uint8_t> out;
  out.reserve(total);
  out.push_back(0x78);
  out.push_back(0x9C);
  uLong adler = 1;
  for (const DeflatedPiece& p : pieces) {
    out.insert(out.end(), p.data.begin(), p.data.end());
    adler = adler32_combine(adler, p.adler, static_cast<z_off_t>(p.length));
  }
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(adler >> shift));
  return out;
}

std::vector<std::uint8_t> zlib_compress(const std::uint8_t* data, std::size_t size,
                                        const ZlibOptions& options) {
  const std::size_t piece = std::max<std::size_t>(options.piece, 1);
  // Empty input still needs one (empty, final) piece to make a valid stream.
  const std::size_t n = std::max<std::size_t>(1, size / piece + (size % piece != 0));
  const std::vector<DeflatedPiece> pieces = parallel_map<DeflatedPiece>(n, [&](std::size_t k) {
    const std::size_t at = std::min(size, k * piece);
    const std::size_t len = std::min(piece, size - at);
    const std::size_t dictionary = options.primed ? std::min(at, WINDOW) : 0;
    return zlib_piece(data + at, len, k + 1 == n, options.level, dictionary);
  });
  return join_zlib(pieces);
}

}  // namespace corvane::codec
