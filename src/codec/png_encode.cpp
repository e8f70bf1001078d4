// PNG encoding: chunk writer, adaptive row filters and the piecewise parallel deflate.
#include "codec/png_encode.h"

#include "codec/adler32.h"
#include "codec/deflate.h"
#include "codec/deflate_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/errors.h"
#include "core/format.h"
#include "core/pool.h"
#include "core/simd.h"

namespace corvane::codec {

namespace {

constexpr std::uint8_t SIGNATURE[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// The largest chunk data the PNG format allows.
constexpr std::size_t MAX_CHUNK = 0x7FFFFFFF;
// Rows filtered by one pool task.
constexpr std::size_t ROWS_PER_TASK = 64;
// Bytes of filtered image per independently compressed piece.
constexpr std::size_t PNG_PIECE = 262144;
// Bytes of a row scored together, or skipped together when the pixels there repeat.
constexpr std::size_t FLAT_SPAN = 64;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// ----------------------------------------------------------------------------
// Row filters
// ----------------------------------------------------------------------------

inline unsigned cost(std::uint8_t v) {
  return v < 128 ? v : 256u - v;
}

// The same cost of a difference taken modulo 256, kept in 16 bits for the vector loop.
inline std::uint16_t byte_cost(int d) {
  const auto v = static_cast<std::uint8_t>(d);
  const auto n = static_cast<std::uint8_t>(-v);
  return v < n ? v : n;
}

// The Paeth predictor without branches, so that the scoring loop vectorizes.
inline int paeth_pred(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Marks a row whose filtered bytes are all zero: it equals the row above (Up) or is all zero
// itself (None). Its bytes are written without reading the pixels again.
constexpr std::uint8_t ZERO_ROW = 0x80;

// The filter with the smallest sum of absolute signed bytes; ties go to the lower filter
// number.
VECTOR_CLONES std::uint8_t choose_filter(const std::uint8_t* x, const std::uint8_t* p,
                                         std::size_t stride) {
  // A row equal to the one above (margins, flat fills) scores 0 with Up. Only None and Sub
  // come earlier, and they score 0 only for an all-zero row, where None wins. Both outputs
  // are all zero bytes.
  if (std::memcmp(x, p, stride) == 0) {
    const bool zero = std::all_of(x, x + stride, [](std::uint8_t v) { return v == 0; });
    return ZERO_ROW | (zero ? 0 : 2);
  }
  std::uint64_t score[5] = {0, 0, 0, 0, 0};
  const std::size_t head = std::min<std::size_t>(4, stride);
  for (std::size_t i = 0; i < head; ++i) {
    score[0] += cost(x[i]);
    score[1] += cost(x[i]);
    score[2] += cost(static_cast<std::uint8_t>(x[i] - p[i]));
    score[3] += cost(static_cast<std::uint8_t>(x[i] - (p[i] >> 1)));
    score[4] += cost(static_cast<std::uint8_t>(x[i] - p[i]));  // Paeth of (0, b, 0) is b
  }
  // 16-bit lanes throughout (a byte costs at most 128, so 256 of them fit a 16-bit sum): the
  // compiler runs eight or more bytes per instruction.
  for (std::size_t block = head; block < stride; block += 256) {
    const std::size_t end = std::min(stride, block + 256);
    std::uint16_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (std::size_t at = block; at < end; at += FLAT_SPAN) {
      const std::size_t stop = std::min(end, at + FLAT_SPAN);
      // Where the row repeats its pixel to the left and equals the row above (plain
      // backgrounds), a = b = x for every byte, so Sub, Up, Average and Paeth (whose
      // distances from c are then equal) all predict exactly and only None costs anything.
      if (std::memcmp(x + at, p + at, stop - at) == 0 &&
          std::memcmp(x + at, x + at - 4, stop - at) == 0) {
        for (std::size_t i = at; i < stop; ++i)
          s0 = static_cast<std::uint16_t>(s0 + byte_cost(x[i]));
        continue;
      }
      for (std::size_t i = at; i < stop; ++i) {
        const std::int16_t xi = x[i], a = x[i - 4], b = p[i], c = p[i - 4];
        const std::int16_t pa = static_cast<std::int16_t>(std::abs(b - c));
        const std::int16_t pb = static_cast<std::int16_t>(std::abs(a - c));
        const std::int16_t pc = static_cast<std::int16_t>(std::abs(a + b - 2 * c));
        const std::int16_t pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        s0 = static_cast<std::uint16_t>(s0 + byte_cost(xi));
        s1 = static_cast<std::uint16_t>(s1 + byte_cost(xi - a));
        s2 = static_cast<std::uint16_t>(s2 + byte_cost(xi - b));
        s3 = static_cast<std::uint16_t>(s3 + byte_cost(xi - ((a + b) >> 1)));
        s4 = static_cast<std::uint16_t>(s4 + byte_cost(xi - pred));
      }
    }
    score[0] += s0;
    score[1] += s1;
    score[2] += s2;
    score[3] += s3;
    score[4] += s4;
  }
  int best = 0;
  for (int t = 1; t < 5; ++t) {
    if (score[t] < score[best]) best = t;
  }
  return static_cast<std::uint8_t>(best);
}

// Writes the bytes [from, to) of row x filtered with `type` (p is the row above) to `o`.
VECTOR_CLONES void filter_bytes(const std::uint8_t* x, const std::uint8_t* p, std::uint8_t type,
                                std::size_t from, std::size_t to, std::uint8_t* o) {
  o -= from;
  const std::size_t head = std::min<std::size_t>(4, to);
  std::size_t i = from;
  switch (type) {
    case 0:
      std::memcpy(o + from, x + from, to - from);
      return;
    case 1:
      for (; i < head; ++i) o[i] = x[i];
      for (; i < to; ++i) o[i] = static_cast<std::uint8_t>(x[i] - x[i - 4]);
      return;
    case 2:
      for (; i < to; ++i) o[i] = static_cast<std::uint8_t>(x[i] - p[i]);
      return;
    case 3:
      for (; i < head; ++i) o[i] = static_cast<std::uint8_t>(x[i] - (p[i] >> 1));
      for (; i < to; ++i) o[i] = static_cast<std::uint8_t>(x[i] - ((x[i - 4] + p[i]) >> 1));
      return;
    default:
      for (; i < head; ++i) o[i] = static_cast<std::uint8_t>(x[i] - p[i]);
      for (; i < to; ++i)
        o[i] = static_cast<std::uint8_t>(x[i] - paeth_pred(x[i - 4], p[i], p[i - 4]));
  }
}

// The filter of every row, rows in parallel.
std::vector<std::uint8_t> choose_filters(const std::uint8_t* pixels, std::size_t stride,
                                         std::uint32_t height, const std::uint8_t* zeros) {
  std::vector<std::uint8_t> types(height);
  const std::size_t tasks = (height + ROWS_PER_TASK - 1) / ROWS_PER_TASK;
  parallel_for(tasks, [&](std::size_t t) {
    const std::size_t r0 = t * ROWS_PER_TASK;
    const std::size_t r1 = std::min<std::size_t>(height, r0 + ROWS_PER_TASK);
    for (std::size_t r = r0; r < r1; ++r) {
      const std::uint8_t* above = r == 0 ? zeros : pixels + (r - 1) * stride;
      types[r] = choose_filter(pixels + r * stride, above, stride);
    }
  });
  return types;
}

// Writes the bytes [from, to) of the filtered image (rows of a type byte and stride filtered
// bytes) to `out`; types[r - first_row] is the filter of row r.
void filtered_range(const std::uint8_t* pixels, std::size_t stride, const std::uint8_t* types,
                    std::size_t first_row, const std::uint8_t* zeros, std::size_t from,
                    std::size_t to, std::uint8_t* out) {
  const std::size_t row_out = stride + 1;
  std::size_t r = from / row_out, at = from % row_out;
  while (from < to) {
    const std::size_t n = std::min(to - from, row_out - at);
    std::uint8_t* o = out;
    std::size_t j0 = at, j1 = at + n;  // in the filtered row, the type byte at 0
    if (j0 == 0) {
      *o++ = types[r - first_row] & ~ZERO_ROW;
      j0 = 1;
    }
    if (j1 > j0) {
      if (types[r - first_row] & ZERO_ROW) {
        std::memset(o, 0, j1 - j0);
      } else {
        const std::uint8_t* x = pixels + r * stride;
        filter_bytes(x, r == 0 ? zeros : x - stride, types[r - first_row], j0 - 1, j1 - 1, o);
      }
    }
    out += n;
    from += n;
    at = 0;
    ++r;
  }
}

// A buffer kept by each thread for the filtered bytes of the piece it compresses.
std::uint8_t* piece_buffer(std::size_t size) {
  thread_local std::unique_ptr<std::uint8_t[]> buffer;
  thread_local std::size_t capacity = 0;
  if (capacity < size) {
    buffer.reset(new std::uint8_t[size]);
    capacity = size;
  }
  return buffer.get();
}

}  // namespace

// ----------------------------------------------------------------------------
// Chunks
// ----------------------------------------------------------------------------

void write_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
                 std::size_t size) {
  if (size > MAX_CHUNK) {
    throw_internal_error(std::string("png chunk ") + type + " of " + std::to_string(size) +
                         " bytes exceeds the format's limit");
  }
  put_u32(out, static_cast<std::uint32_t>(size));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  uLong crc = crc32(0, out.data() + type_at, 4);
  if (size) crc = crc32_z(crc, data, size);
  put_u32(out, static_cast<std::uint32_t>(crc));
}

void write_ihdr(std::vector<std::uint8_t>& out, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> d;
  put_u32(d, width);
  put_u32(d, height);
  d.insert(d.end(), {8, 6, 0, 0, 0});
  write_chunk(out, "IHDR", d.data(), d.size());
}

void write_phys(std::vector<std::uint8_t>& out, std::uint32_t ppm) {
  std::vector<std::uint8_t> d;
  put_u32(d, ppm);
  put_u32(d, ppm);
  d.push_back(1);
  write_chunk(out, "pHYs", d.data(), d.size());
}

void write_fctl(std::vector<std::uint8_t>& out, std::uint32_t sequence, std::uint32_t width,
                std::uint32_t height, std::uint16_t delay_num, std::uint16_t delay_den) {
  std::vector<std::uint8_t> d;
  put_u32(d, sequence);
  put_u32(d, width);
  put_u32(d, height);
  put_u32(d, 0);
  put_u32(d, 0);
  put_u16(d, delay_num);
  put_u16(d, delay_den);
  d.push_back(0);
  d.push_back(0);
  write_chunk(out, "fcTL", d.data(), d.size());
}

std::uint32_t ppm_from_dpi(double dpi) {
  const double ppm = std::round(dpi / 0.0254);
  if (!(ppm > 0)) return 0;  // also NaN
  if (ppm >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(ppm);
}

namespace {

// The message of `check_frame_len`, or nothing when the length is right.
std::optional<std::string> frame_len_error(std::size_t len, std::size_t stride, std::uint32_t width,
                                           std::uint32_t height, bool is_frame, std::size_t index) {
  // Computed wide: a huge stride × height must not wrap around to a matching length.
  const unsigned __int128 expected = static_cast<unsigned __int128>(stride) * height;
  if (len == expected) return std::nullopt;
  const std::string label = is_frame ? "frame " + std::to_string(index) : "pixel buffer";
  return label + " is " + std::to_string(len) + " bytes, expected " + decimal_digits(expected) +
         " for " + std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

void check_frame_len(std::size_t len, std::size_t stride, std::uint32_t width, std::uint32_t height,
                     bool is_frame, std::size_t index) {
  if (auto message = frame_len_error(len, stride, width, height, is_frame, index)) {
    throw_value_error(std::move(*message));
  }
}

// ----------------------------------------------------------------------------
// Streams and files
// ----------------------------------------------------------------------------

bool FramePieces::reads_own_rows(std::size_t stride) {
  return stride + 1 <= PNG_PIECE / 8;
}

FramePieces::FramePieces(const std::uint8_t* pixels, std::size_t stride, std::uint32_t height)
    : pixels_(pixels), stride_(stride), height_(height), zeros_(stride, 0) {
  // Rows short against a piece are scored by the task of each piece they reach (a row across
  // a border by both, to the same result) right before their bytes are filtered, so the
  // pixels are read from memory once. Rows long enough for several pieces to cut them are
  // scored once, beforehand.
  if (!reads_own_rows(stride)) types_ = choose_filters(pixels, stride, height, zeros_.data());
  const std::size_t size = (stride + 1) * height;
  pieces_.resize(std::max<std::size_t>(1, (size + PNG_PIECE - 1) / PNG_PIECE));
}

std::pair<std::uint32_t, std::uint32_t> FramePieces::rows(std::size_t k) const {
  const std::size_t row_out = stride_ + 1, size = row_out * height_;
  const std::size_t from = k * PNG_PIECE, to = std::min(size, from + PNG_PIECE);
  if (to <= from) return {0, 0};
  // Its own rows and the one above the first, which the filters predict from.
  const std::size_t r0 = from / row_out, r1 = (to - 1) / row_out + 1;
  return {static_cast<std::uint32_t>(r0 == 0 ? 0 : r0 - 1), static_cast<std::uint32_t>(r1)};
}

void FramePieces::compress(std::size_t k) {
  const std::size_t row_out = stride_ + 1, size = row_out * height_;
  const std::size_t from = k * PNG_PIECE, to = std::min(size, from + PNG_PIECE);
  // Rows [r0, r1) reach into the piece (none for an image without rows).
  const std::size_t r0 = from / row_out, r1 = to > from ? (to - 1) / row_out + 1 : r0;
  const std::uint8_t* row_types = types_.data();
  std::size_t first_row = 0;
  if (reads_own_rows(stride_)) {
    thread_local std::vector<std::uint8_t> local;
    local.resize(r1 - r0);
    for (std::size_t r = r0; r < r1; ++r) {
      const std::uint8_t* above = r == 0 ? zeros_.data() : pixels_ + (r - 1) * stride_;
      local[r - r0] = choose_filter(pixels_ + r * stride_, above, stride_);
    }
    row_types = local.data();
    first_row = r0;
  }
  // Filtered into a buffer the thread keeps: the filtered image never exists whole, and the
  // bytes are still in cache when deflated.
  std::uint8_t* buffer = piece_buffer(to - from);
  filtered_range(pixels_, stride_, row_types, first_row, zeros_.data(), from, to, buffer);
  DeflatedPiece& piece = pieces_[k];
  piece.length = to - from;
  piece.adler = adler32_update(1, buffer, piece.length);
  deflate_piece(buffer, piece.length, k + 1 == pieces_.size() ? PieceEnd::Final : PieceEnd::Sync,
                piece.data);
}

std::vector<std::uint8_t> FramePieces::finish() const {
  return join_zlib(pieces_);
}

std::vector<std::uint8_t> frame_zlib(const std::uint8_t* pixels, std::size_t stride,
                                     std::uint32_t height) {
  FramePieces pieces(pixels, stride, height);
  parallel_for(pieces.size(), [&](std::size_t k) { pieces.compress(k); });
  return pieces.finish();
}

std::vector<std::uint8_t> png_file(const std::vector<std::uint8_t>& z, std::uint32_t width,
                                   std::uint32_t height, std::optional<std::uint32_t> ppm) {
  std::vector<std::uint8_t> out;
  out.reserve(z.size() + 128);
  out.insert(out.end(), std::begin(SIGNATURE), std::end(SIGNATURE));
  write_ihdr(out, width, height);
  if (ppm) write_phys(out, *ppm);
  // A chunk holds at most 2^31 - 1 bytes; a larger stream continues in further IDAT chunks,
  // which decoders join.
  for (std::size_t at = 0; at < z.size(); at += MAX_CHUNK) {
    write_chunk(out, "IDAT", z.data() + at, std::min(MAX_CHUNK, z.size() - at));
  }
  write_chunk(out, "IEND", nullptr, 0);
  return out;
}

std::vector<std::uint8_t> encode_png(const std::uint8_t* rgba, std::size_t rgba_len,
                                     std::uint32_t width, std::uint32_t height,
                                     std::optional<std::uint32_t> ppm) {
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
    throw_internal_error("png header: invalid image size " + std::to_string(width) + " x " +
                         std::to_string(height));
  }
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  if (auto message = frame_len_error(rgba_len, stride, width, height, false, 0)) {
    throw_internal_error("png data: " + *message);
  }
  return png_file(frame_zlib(rgba, stride, height), width, height, ppm);
}

std::vector<std::uint8_t> encode_apng(const std::vector<const std::uint8_t*>& frames,
                                      std::uint32_t width, std::uint32_t height, std::uint32_t ppm,
                                      std::uint16_t delay_num, std::uint16_t delay_den,
                                      std::uint32_t num_plays) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const std::vector<std::vector<std::uint8_t>> streams = parallel_map<std::vector<std::uint8_t>>(
      frames.size(), [&](std::size_t k) { return frame_zlib(frames[k], stride, height); });
  return assemble_apng(streams, width, height, ppm, delay_num, delay_den, num_plays);
}

std::vector<std::uint8_t> assemble_apng(const std::vector<std::vector<std::uint8_t>>& streams,
                                        std::uint32_t width, std::uint32_t height,
                                        std::uint32_t ppm, std::uint16_t delay_num,
                                        std::uint16_t delay_den, std::uint32_t num_plays) {
  std::size_t size = 128;
  for (const auto& s : streams) size += s.size() + 64;
  std::vector<std::uint8_t> out;
  out.reserve(size);
  out.insert(out.end(), std::begin(SIGNATURE), std::end(SIGNATURE));
  write_ihdr(out, width, height);
  write_phys(out, ppm);
  std::vector<std::uint8_t> actl;
  put_u32(actl, static_cast<std::uint32_t>(streams.size()));
  put_u32(actl, num_plays);
  write_chunk(out, "acTL", actl.data(), actl.size());
  std::vector<std::uint8_t> fdat;
  for (std::size_t k = 0; k < streams.size(); ++k) {
    if (k == 0) {
      write_fctl(out, 0, width, height, delay_num, delay_den);
      write_chunk(out, "IDAT", streams[0].data(), streams[0].size());
      continue;
    }
    const auto seq = static_cast<std::uint32_t>(2 * k);
    write_fctl(out, seq - 1, width, height, delay_num, delay_den);
    fdat.clear();
    put_u32(fdat, seq);
    fdat.insert(fdat.end(), streams[k].begin(), streams[k].end());
    write_chunk(out, "fdAT", fdat.data(), fdat.size());
  }
  write_chunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace corvane::codec
