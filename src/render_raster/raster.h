// The raster renderer: a scene to premultiplied RGBA pixels, and to PNG bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/scene.h"

namespace corvane::raster {

/// A finished raster: width × height RGBA pixels, rows top to bottom, no padding.
struct Pixmap {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

/// How `render_pixmap` splits the page. `Auto` applies the size and work thresholds; the other
/// two force one band or 32-row bands so that tests can compare both on the same scene.
enum class Banding { Auto, Single, Bands };

/// Renders `scene` at `scale` pixels per point (not finite or not positive means 1). The page is
/// opaque white, or fully transparent when `transparent`. Pixels stay premultiplied. Throws a
/// value error when the raster would be too large or cannot be drawn at its size.
Pixmap render_pixmap(const Scene& scene, bool transparent, double scale,
                     Banding banding = Banding::Auto);

/// The work estimate that decides banding: roughly the device-space area the nodes cover.
/// Saturates instead of wrapping.
std::uint64_t scene_work(const std::vector<Node>& nodes, const AffineMatrix& transform);

/// Takes back the pixel buffer of a finished raster so that a later `render_pixmap` can draw
/// into it instead of faulting in and clearing fresh memory. A few buffers are kept; others
/// are freed.
void recycle_pixels(std::vector<std::uint8_t>&& pixels);

/// Converts premultiplied pixels to straight alpha in place; opaque pixels are kept.
void unpremultiply(std::vector<std::uint8_t>& pixels);

/// The whole PNG output of a scene: render at dpi / 72 (dpi not finite or not positive means
/// 72), straight alpha when `transparent`, encode with pHYs. Failures throw a value error with
/// the renderer's or the encoder's message.
std::vector<std::uint8_t> to_png(const Scene& scene, double dpi, bool transparent);

/// An animated GIF of the scenes rendered at `scale` on white: a local palette per frame
/// (exact up to 256 colours, NeuQuant otherwise), `delay_cs` hundredths of a second per frame,
/// looping forever when `infinite`. Frames render, quantize and compress in parallel. Throws
/// a value error for no scenes, a render failure, frames over 65535 px or of unequal size.
std::vector<std::uint8_t> scenes_to_gif(const std::vector<const Scene*>& scenes, double scale,
                                        std::uint16_t delay_cs, bool infinite);

/// An animated PNG of the scenes rendered at `dpi` (not finite or not positive means 72) on
/// white, each frame shown delay_num / delay_den seconds, looping forever when `infinite`.
/// Throws a value error for no scenes, a render failure or frames of unequal size.
std::vector<std::uint8_t> scenes_to_apng(const std::vector<const Scene*>& scenes, double dpi,
                                         std::uint16_t delay_num, std::uint16_t delay_den,
                                         bool infinite);

}  // namespace corvane::raster
