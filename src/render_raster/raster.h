// The raster renderer: a scene to premultiplied RGBA pixels, and to PNG bytes.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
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
/// opaque white, or fully transparent when `transparent`. Pixels stay premultiplied. Returns
/// the raster or the failure message (raster too large, impossible size).
std::variant<Pixmap, std::string> render_pixmap(const Scene& scene, bool transparent, double scale,
                                                Banding banding = Banding::Auto);

/// The work estimate that decides banding: roughly the device-space area the nodes cover.
/// Saturates instead of wrapping.
std::uint64_t scene_work(const std::vector<Node>& nodes, const AffineMatrix& transform);

/// Converts premultiplied pixels to straight alpha in place; opaque pixels are kept.
void unpremultiply(std::vector<std::uint8_t>& pixels);

/// The whole PNG output of a scene: render at dpi / 72 (dpi not finite or not positive means
/// 72), straight alpha when `transparent`, encode with pHYs. Failures throw a value error with
/// the renderer's or the encoder's message.
std::vector<std::uint8_t> to_png(const Scene& scene, double dpi, bool transparent);

}  // namespace corvane::raster
