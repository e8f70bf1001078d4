// Animation export: frames rendered, quantized and compressed in parallel, written as an
// animated GIF (giflib) or an animated PNG.
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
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
// "GIF89a" and the logical screen descriptor without a global colour table.
constexpr std::size_t GIF_HEADER_BYTES = 13;

std::string size_text(std::uint32_t w, std::uint32_t h) {
  return std::to_string(w) + " x " + std::to_string(h);
}

// Frames in flight at once hold at most about this many bytes of pixels (and never fewer than
// one frame): a long animation of large frames must not hold every frame at once.
constexpr double FRAMES_IN_FLIGHT_BYTES = 256e6;

// Renders every scene on an opaque white page and turns each into its encoded form with
// `encode(index, pixmap)`, frames in order. The first frame is rendered alone and `check`ed (it
// fixes the size of the rest); then frames go in windows of as many as the pool's threads and
// the byte budget allow, each frame's pixels freed once it is encoded. The first failing
// frame's message is raised.
template <class Check, class Encode>
std::vector<std::vector<std::uint8_t>> encode_frames(const std::vector<const Scene*>& scenes,
                                                     double scale, Check&& check, Encode&& encode) {
  if (scenes.empty()) throw_value_error("animation needs at least one frame");
  Pixmap first = render_pixmap(*scenes[0], false, scale);
  check(first);
  const double frame_bytes = std::max(1.0, static_cast<double>(first.pixels.size()));
  const auto window = static_cast<std::size_t>(std::clamp(FRAMES_IN_FLIGHT_BYTES / frame_bytes, 1.0,
                                                          static_cast<double>(pool_parallelism())));
  std::vector<std::vector<std::uint8_t>> out;
  out.reserve(scenes.size());
  for (std::size_t start = 0; start < scenes.size(); start += window) {
    const std::size_t count = std::min(window, scenes.size() - start);
    std::vector<std::vector<std::uint8_t>> encoded =
        parallel_map<std::vector<std::uint8_t>>(count, [&](std::size_t i) {
          const std::size_t k = start + i;
          if (k == 0) return encode(k, first);
          const Pixmap frame = render_pixmap(*scenes[k], false, scale);
          return encode(k, frame);
        });
    if (start == 0) first = Pixmap{};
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

// The graphic control extension, image descriptor, local colour table and LZW data of one
// frame, cut out of a one-frame stream so that frames are coded in parallel.
std::vector<std::uint8_t> gif_frame_body(const IndexedFrame& frame, std::uint32_t width,
                                         std::uint32_t height, std::uint16_t delay_cs) {
  GifStream stream(width, height);
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = delay_cs;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  const auto ext_len = EGifGCBToExtension(&gcb, ext);
  if (EGifPutExtension(stream.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(ext_len), ext) ==
      GIF_ERROR) {
    stream.fail();
  }
  // Colour tables come in powers of two of at least two entries; the padding is black.
  int table = 2;
  while (table < static_cast<int>(frame.palette.size())) table *= 2;
  std::vector<GifColorType> colors(static_cast<std::size_t>(table), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < frame.palette.size(); ++i) {
    colors[i] = {frame.palette[i][0], frame.palette[i][1], frame.palette[i][2]};
  }
  std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(
      GifMakeMapObject(table, colors.data()), GifFreeMapObject);
  if (!map) gif_failed(E_GIF_ERR_NOT_ENOUGH_MEM);
  if (EGifPutImageDesc(stream.get(), 0, 0, static_cast<int>(width), static_cast<int>(height), false,
                       map.get()) == GIF_ERROR) {
    stream.fail();
  }
  std::vector<GifPixelType> row(width);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = frame.indices.data() + static_cast<std::size_t>(y) * width;
    std::copy(src, src + width, row.begin());
    if (EGifPutLine(stream.get(), row.data(), static_cast<int>(width)) == GIF_ERROR) {
      stream.fail();
    }
  }
  std::vector<std::uint8_t> bytes = stream.finish();
  if (bytes.size() < GIF_HEADER_BYTES + 1) gif_failed(E_GIF_ERR_WRITE_FAILED);
  return {bytes.begin() + GIF_HEADER_BYTES, bytes.end() - 1};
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
