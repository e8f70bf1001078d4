// Animation export: frames rendered, quantized and compressed in parallel, written as an
// animated GIF (giflib) or an animated PNG.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "codec/png_encode.h"
#include "core/errors.h"
#include "core/pool.h"
#include "render_raster/raster.h"

#include "neuquant_p.h"

namespace corvane::raster {

namespace {

constexpr int GIF_SAMPLE_FACTOR = 10;
constexpr std::uint32_t GIF_MAX_SIDE = 65535;

std::string size_text(std::uint32_t w, std::uint32_t h) {
  return std::to_string(w) + " x " + std::to_string(h);
}

// Frames in flight at once hold at most about this many bytes of pixels (and never fewer than
// one frame): a long animation of large frames must not hold every frame at once.
constexpr double FRAMES_IN_FLIGHT_BYTES = 256e6;

// Renders every scene on an opaque white page and turns each into its encoded form with
// `encode(index, pixmap)`, frames in order. The first frame is rendered alone and `check`ed (it
// fixes the size of the rest). Each thread then takes the next frame as soon as it has encoded
// and freed its last, so no more frames exist at once than threads take part; when the byte
// budget allows fewer, frames go in windows of that many. The first failing frame's message is
// raised.
template <class Check, class Encode>
std::vector<std::vector<std::uint8_t>> encode_frames(const std::vector<const Scene*>& scenes,
                                                     double scale, Check&& check, Encode&& encode) {
  if (scenes.empty()) throw_value_error("animation needs at least one frame");
  Pixmap first = render_pixmap(*scenes[0], false, scale);
  check(first);
  const double frame_bytes = std::max(1.0, static_cast<double>(first.pixels.size()));
  const double budget = std::max(1.0, std::floor(FRAMES_IN_FLIGHT_BYTES / frame_bytes));
  // Windows wait for their slowest frame, so they are kept for frames too large to run one
  // per thread.
  const std::size_t window = budget >= static_cast<double>(pool_parallelism())
                                 ? scenes.size()
                                 : static_cast<std::size_t>(budget);
  std::vector<std::vector<std::uint8_t>> out;
  out.reserve(scenes.size());
  for (std::size_t start = 0; start < scenes.size(); start += window) {
    const std::size_t count = std::min(window, scenes.size() - start);
    std::vector<std::vector<std::uint8_t>> encoded =
        parallel_map<std::vector<std::uint8_t>>(count, [&](std::size_t i) {
          const std::size_t k = start + i;
          if (k == 0) {
            std::vector<std::uint8_t> bytes = encode(k, first);
            recycle_pixels(std::move(first.pixels));
            return bytes;
          }
          Pixmap frame = render_pixmap(*scenes[k], false, scale);
          std::vector<std::uint8_t> bytes = encode(k, frame);
          recycle_pixels(std::move(frame.pixels));
          return bytes;
        });
    for (auto& e : encoded) out.push_back(std::move(e));
  }
  return out;
}

// ----------------------------------------------------------------------------
// GIF writing
// ----------------------------------------------------------------------------

int write_to_vector(GifFileType* gif, const GifByteType* data, int len) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + len);
  return len;
}

[[noreturn]] void gif_failed(int error) {
  const char* text = GifErrorString(error);
  throw_value_error(std::string("GIF frame write failed: ") + (text ? text : "unknown error"));
}

// A giflib stream in memory: the header and screen descriptor of a W × H GIF89a without a
// global colour table. `finish` returns the bytes, trailer included.
class GifStream {
 public:
  GifStream(std::uint32_t width, std::uint32_t height) {
    int error = 0;
    gif_ = EGifOpen(&bytes_, write_to_vector, &error);
    if (!gif_) gif_failed(error);
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, static_cast<int>(width), static_cast<int>(height), 8, 0, nullptr) ==
        GIF_ERROR) {
      fail();
    }
  }
  ~GifStream() {
    if (gif_) EGifCloseFile(gif_, nullptr);
  }
  GifStream(const GifStream&) = delete;
  GifStream& operator=(const GifStream&) = delete;

  GifFileType* get() { return gif_; }
  [[noreturn]] void fail() { gif_failed(gif_->Error); }

  std::vector<std::uint8_t> finish() {
    int error = 0;
    GifFileType* gif = gif_;
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) gif_failed(error);
    return std::move(bytes_);
  }

 private:
  std::vector<std::uint8_t> bytes_;
  GifFileType* gif_ = nullptr;
};

// ----------------------------------------------------------------------------
// GIF frames
// ----------------------------------------------------------------------------

constexpr std::uint32_t LZW_CODES = 4096;

// The code table of the LZW coder: the code of the string (prefix code, next index) at
// [index × 4096 + prefix], 0 when absent (no string of two or more indices has code 0).
// Laid out by the last index, so that the long runs of one colour in a frame keep to one
// 8 KiB slice. Cleared by undoing the entries made, so a clear costs as much as the strings
// it drops. Kept per thread: frames are coded one after another on each worker.
struct LzwTable {
  std::vector<std::uint16_t> codes = std::vector<std::uint16_t>(LZW_CODES * 256, 0);
  std::vector<std::uint32_t> made = std::vector<std::uint32_t>(LZW_CODES, 0);
  // Strings of one index repeated: the code of m copies of k at [k × 4096 + m], valid for m
  // up to run_max[k]. A table made by LZW holds every prefix of its strings, so the runs of k
  // it holds are exactly those of 1 to run_max[k] copies.
  std::vector<std::uint16_t> run_codes = std::vector<std::uint16_t>(LZW_CODES * 256, 0);
  std::array<std::uint32_t, 256> run_max{};
};

// The number of indices from `p` (at most `n`) equal to `k`, a word at a time.
std::size_t run_length(const std::uint8_t* p, std::size_t n, std::uint8_t k) {
  const std::uint64_t pattern = 0x0101010101010101ull * k;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (const std::uint64_t diff = word ^ pattern) return i + std::countr_zero(diff) / 8;
  }
  while (i < n && p[i] == k) ++i;
  return i;
}

// Appends the LZW data of `indices` (each below 2^min_bits): the minimum code size, then the
// codes packed from the low bit up in data sub-blocks of at most 255 bytes and a terminator.
// A clear code comes first and whenever the table reaches 4095 codes; the code width grows
// once the next free code needs it.
//
// Frames are mostly long runs of one colour. While the current string is a run of k and more
// k follow, the longest run string the table holds is taken in one step; the codes written
// are the same as matching one index at a time.
void lzw_encode(const std::uint8_t* indices, std::size_t n, int min_bits,
                std::vector<std::uint8_t>& out) {
  thread_local LzwTable tls_table;
  LzwTable& table = tls_table;
  std::uint16_t* codes = table.codes.data();
  std::uint32_t* made = table.made.data();
  std::uint32_t made_count = 0;
  std::uint16_t* run_codes = table.run_codes.data();
  auto reset_runs = [&] {
    for (std::uint32_t k = 0; k < 256; ++k) {
      table.run_max[k] = 1;
      run_codes[k * LZW_CODES + 1] = static_cast<std::uint16_t>(k);
    }
  };
  reset_runs();

  // At most one 12-bit code per index, plus the clears, the end code and the last byte. A
  // buffer of usual size stays with the thread, as the table does (it is written before it is
  // read); a larger one is the frame's own.
  constexpr std::size_t KEPT_PACKED = 8u << 20;
  thread_local std::vector<std::uint8_t> tls_packed;
  std::vector<std::uint8_t> own;
  const std::size_t bound = n * 12 / 8 + n / 2048 * 2 + 16;
  std::vector<std::uint8_t>& packed = bound <= KEPT_PACKED ? tls_packed : own;
  if (packed.size() < bound) packed.resize(bound);
  std::uint8_t* w = packed.data();
  std::uint64_t acc = 0;
  int filled = 0;
  auto put = [&](std::uint32_t code, int bits) {
    acc |= static_cast<std::uint64_t>(code) << filled;
    filled += bits;
    if (filled >= 32) {
      const auto word = static_cast<std::uint32_t>(acc);
      std::memcpy(w, &word, 4);
      w += 4;
      acc >>= 32;
      filled -= 32;
    }
  };

  const std::uint32_t clear = 1u << min_bits, end = clear + 1;
  int bits = min_bits + 1;
  std::uint32_t next = end + 1;
  put(clear, bits);
  if (n > 0) {
    std::uint32_t prefix = indices[0];
    // The current string is `run` copies of `run_k`, or not a run when `run` is 0.
    std::uint32_t run_k = prefix, run = 1;
    // Indices [run_from, run_to) are all `run_k`; recounted when a run is met past it.
    std::size_t run_from = 0, run_to = 0;
    std::size_t i = 1;
    while (i < n) {
      std::uint32_t k = indices[i];
      if (run != 0 && k == run_k) {
        if (i >= run_to || i < run_from || indices[run_from] != run_k) {
          run_from = i;
          run_to = i + run_length(indices + i, n - i, static_cast<std::uint8_t>(run_k));
        }
        const std::size_t want = run + (run_to - i);
        const std::uint32_t have = table.run_max[run_k];
        const std::uint32_t take = want < have ? static_cast<std::uint32_t>(want) : have;
        if (take > run) {
          i += take - run;
          run = take;
          prefix = run_codes[run_k * LZW_CODES + run];
        }
        if (i >= n) break;
        k = indices[i];
      }
      const std::uint32_t at = k * LZW_CODES + prefix;
      const std::uint16_t code = codes[at];
      if (code != 0) {
        // A longer run would have been taken above.
        prefix = code;
        run = 0;
        ++i;
        continue;
      }
      put(prefix, bits);
      if (next >= (1u << bits) && bits < 12) ++bits;
      if (next >= LZW_CODES - 1) {
        put(clear, bits);
        for (std::uint32_t m = 0; m < made_count; ++m) codes[made[m]] = 0;
        made_count = 0;
        reset_runs();
        next = end + 1;
        bits = min_bits + 1;
      } else {
        codes[at] = static_cast<std::uint16_t>(next);
        made[made_count++] = at;
        if (run != 0 && k == run_k) {
          table.run_max[k] = run + 1;
          run_codes[k * LZW_CODES + run + 1] = static_cast<std::uint16_t>(next);
        }
        ++next;
      }
      prefix = k;
      run_k = k;
      run = 1;
      ++i;
    }
    put(prefix, bits);
    if (next >= (1u << bits) && bits < 12) ++bits;
  }
  put(end, bits);
  for (std::uint32_t m = 0; m < made_count; ++m) codes[made[m]] = 0;
  while (filled > 0) {
    *w++ = static_cast<std::uint8_t>(acc);
    acc >>= 8;
    filled -= 8;
  }

  const std::size_t size = static_cast<std::size_t>(w - packed.data());
  out.reserve(out.size() + size + size / 255 + 3);
  out.push_back(static_cast<std::uint8_t>(min_bits));
  for (std::size_t at = 0; at < size; at += 255) {
    const std::size_t len = std::min<std::size_t>(255, size - at);
    out.push_back(static_cast<std::uint8_t>(len));
    out.insert(out.end(), packed.data() + at, packed.data() + at + len);
  }
  out.push_back(0);
}

void put_u16_le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The graphic control extension, image descriptor, local colour table and LZW data of one
// frame; frames are coded in parallel and joined in order.
std::vector<std::uint8_t> gif_frame_body(const IndexedFrame& frame, std::uint32_t width,
                                         std::uint32_t height, std::uint16_t delay_cs) {
  std::vector<std::uint8_t> out;
  out.reserve(1024 + frame.indices.size() / 4);
  // Graphic control: disposal 1 (keep the frame), no user input, no transparent colour.
  out.insert(out.end(), {0x21, 0xF9, 0x04, 1 << 2});
  put_u16_le(out, delay_cs);
  out.insert(out.end(), {0x00, 0x00});
  // Image descriptor at (0, 0), not interlaced, with a local colour table of 2^bits entries
  // (at least two; the padding is black).
  int bits = 1;
  while ((std::size_t{1} << bits) < frame.palette.size()) ++bits;
  out.push_back(0x2C);
  put_u16_le(out, 0);
  put_u16_le(out, 0);
  put_u16_le(out, width);
  put_u16_le(out, height);
  out.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
  for (const auto& c : frame.palette) out.insert(out.end(), c.begin(), c.end());
  out.resize(out.size() + 3 * ((std::size_t{1} << bits) - frame.palette.size()), 0);
  lzw_encode(frame.indices.data(), frame.indices.size(), std::max(2, bits), out);
  return out;
}

// Header, screen descriptor and, when looping, the NETSCAPE2.0 block with loop count 0.
std::vector<std::uint8_t> gif_head(std::uint32_t width, std::uint32_t height, bool infinite) {
  GifStream stream(width, height);
  if (infinite) {
    static const GifByteType app[] = "NETSCAPE2.0";
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(stream.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(stream.get(), 11, app) == GIF_ERROR ||
        EGifPutExtensionBlock(stream.get(), 3, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(stream.get()) == GIF_ERROR) {
      stream.fail();
    }
  }
  std::vector<std::uint8_t> bytes = stream.finish();
  bytes.pop_back();  // the trailer goes after the frames
  return bytes;
}

}  // namespace

// ----------------------------------------------------------------------------
// Entry points
// ----------------------------------------------------------------------------

std::vector<std::uint8_t> scenes_to_gif(const std::vector<const Scene*>& scenes, double scale,
                                        std::uint16_t delay_cs, bool infinite) {
  std::uint32_t width = 0, height = 0;
  const std::vector<std::vector<std::uint8_t>> bodies = encode_frames(
      scenes, scale,
      [&](const Pixmap& first) {
        width = first.width;
        height = first.height;
        if (width > GIF_MAX_SIDE || height > GIF_MAX_SIDE) {
          throw_value_error("a GIF frame can be at most 65535 x 65535 px; this animation is " +
                            size_text(width, height) +
                            ". Reduce the figure size or the dpi, or save an APNG (`.png`), "
                            "which has no such limit.");
        }
      },
      [&](std::size_t, const Pixmap& f) {
        if (f.width != width || f.height != height) {
          throw_value_error("every animation frame must be " + size_text(width, height) +
                            " px, got " + size_text(f.width, f.height));
        }
        const IndexedFrame indexed = quantize_frame(
            f.pixels.data(), static_cast<std::size_t>(width) * height, GIF_SAMPLE_FACTOR);
        return gif_frame_body(indexed, width, height, delay_cs);
      });
  std::vector<std::uint8_t> out = gif_head(width, height, infinite);
  std::size_t size = out.size() + 1;
  for (const auto& b : bodies) size += b.size();
  out.reserve(size);
  for (const auto& b : bodies) out.insert(out.end(), b.begin(), b.end());
  out.push_back(0x3B);  // trailer
  return out;
}

std::vector<std::uint8_t> scenes_to_apng(const std::vector<const Scene*>& scenes, double dpi,
                                         std::uint16_t delay_num, std::uint16_t delay_den,
                                         bool infinite) {
  if (!(std::isfinite(dpi) && dpi > 0)) dpi = 72.0;
  std::uint32_t width = 0, height = 0;
  const std::vector<std::vector<std::uint8_t>> streams = encode_frames(
      scenes, dpi / 72.0,
      [&](const Pixmap& first) {
        width = first.width;
        height = first.height;
      },
      [&](std::size_t k, const Pixmap& f) {
        if (f.width != width || f.height != height) {
          throw_value_error("every animation frame must be " + size_text(width, height) +
                            " px, got " + size_text(f.width, f.height) + " at frame " +
                            std::to_string(k));
        }
        const std::size_t stride = static_cast<std::size_t>(width) * 4;
        codec::check_frame_len(f.pixels.size(), stride, width, height, true, k);
        return codec::frame_zlib(f.pixels.data(), stride, height);
      });
  return codec::assemble_apng(streams, width, height, codec::ppm_from_dpi(dpi), delay_num,
                              delay_den, infinite ? 0 : 1);
}

}  // namespace corvane::raster
