// The PNG and APNG encoder: rows filtered in parallel, deflated in parallel pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "codec/deflate.h"

namespace corvane::codec {

/// Appends a chunk: length, type, data and the CRC-32 of type and data.
void write_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
                 std::size_t size);
/// Appends IHDR for 8-bit RGBA, no interlacing.
void write_ihdr(std::vector<std::uint8_t>& out, std::uint32_t width, std::uint32_t height);
/// Appends pHYs with `ppm` pixels per metre on both axes.
void write_phys(std::vector<std::uint8_t>& out, std::uint32_t ppm);
/// Appends an APNG frame control chunk (offsets 0, dispose none, blend source).
void write_fctl(std::vector<std::uint8_t>& out, std::uint32_t sequence, std::uint32_t width,
                std::uint32_t height, std::uint16_t delay_num, std::uint16_t delay_den);

/// Pixels per metre for a resolution in dots per inch: round(dpi / 0.0254), clamped to u32.
std::uint32_t ppm_from_dpi(double dpi);

/// Throws a value error unless len = stride × height: "<label> is <len> bytes, expected
/// <stride × height> for <width> x <height>", where the label of an animation frame is
/// "frame <index>" and that of a single image "pixel buffer".
void check_frame_len(std::size_t len, std::size_t stride, std::uint32_t width, std::uint32_t height,
                     bool is_frame, std::size_t index);

/// The zlib stream of the filtered rows of one RGBA frame, built a piece at a time: pieces
/// may be compressed in any order, on any threads, each once the rows it reads hold their final
/// pixels (so a frame can be compressed while it is still being drawn). The stream is the same
/// whatever the order.
class FramePieces {
 public:
  FramePieces(const std::uint8_t* pixels, std::size_t stride, std::uint32_t height);

  /// Whether pieces read only rows near their own; otherwise the filters of all rows are
  /// chosen here first, from every row, and the frame must be final before construction.
  static bool reads_own_rows(std::size_t stride);

  /// The number of pieces.
  std::size_t size() const { return pieces_.size(); }
  /// The rows [first, last) that piece `k` reads.
  std::pair<std::uint32_t, std::uint32_t> rows(std::size_t k) const;
  /// Filters and compresses piece `k`.
  void compress(std::size_t k);
  /// The zlib stream, once every piece is compressed.
  std::vector<std::uint8_t> finish() const;

 private:
  const std::uint8_t* pixels_;
  std::size_t stride_;
  std::uint32_t height_;
  std::vector<std::uint8_t> zeros_;  // the row above the first
  std::vector<std::uint8_t> types_;  // every row's filter, when rows are long
  std::vector<DeflatedPiece> pieces_;
};

/// The complete zlib stream of the filtered rows of one RGBA frame.
std::vector<std::uint8_t> frame_zlib(const std::uint8_t* pixels, std::size_t stride,
                                     std::uint32_t height);

/// A PNG file around the zlib stream of a frame's filtered rows: signature, IHDR, pHYs (only
/// when `ppm` is given), IDAT, IEND.
std::vector<std::uint8_t> png_file(const std::vector<std::uint8_t>& zlib, std::uint32_t width,
                                   std::uint32_t height, std::optional<std::uint32_t> ppm);

/// A PNG file of straight-alpha RGBA8 pixels: signature, IHDR, pHYs (only when `ppm` is given),
/// one IDAT, IEND. `rgba_len` must be width × height × 4 and both sizes non-zero; otherwise an
/// internal error "png header: ..." or "png data: <the check_frame_len message>" is thrown.
std::vector<std::uint8_t> encode_png(const std::uint8_t* rgba, std::size_t rgba_len,
                                     std::uint32_t width, std::uint32_t height,
                                     std::optional<std::uint32_t> ppm);

/// An animated PNG of the frames' zlib streams (`frame_zlib`), each W × H; `num_plays` 0 loops
/// forever.
std::vector<std::uint8_t> assemble_apng(const std::vector<std::vector<std::uint8_t>>& streams,
                                        std::uint32_t width, std::uint32_t height,
                                        std::uint32_t ppm, std::uint16_t delay_num,
                                        std::uint16_t delay_den, std::uint32_t num_plays);

/// An animated PNG of equally sized frames that have passed `check_frame_len`; frames are
/// compressed in parallel. `num_plays` 0 loops forever.
std::vector<std::uint8_t> encode_apng(const std::vector<const std::uint8_t*>& frames,
                                      std::uint32_t width, std::uint32_t height, std::uint32_t ppm,
                                      std::uint16_t delay_num, std::uint16_t delay_den,
                                      std::uint32_t num_plays);

}  // namespace corvane::codec
