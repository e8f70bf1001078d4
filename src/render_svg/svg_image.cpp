// Raster images in SVG: resampled to the requested density and embedded as PNG data URLs.
#include <cmath>
#include <vector>

#include "codec/png_encode.h"
#include "core/format.h"
#include "core/image_resolution.h"

#include "svg_writer_p.h"

namespace corvane::svg {

namespace {

// The image's buffer as PNG; the encoder refuses a buffer that does not hold its pixels.
std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>* rgba, std::uint32_t width,
                                 std::uint32_t height) {
  const std::uint8_t* pixels = rgba ? rgba->data() : nullptr;
  return codec::encode_png(pixels, rgba ? rgba->size() : 0, width, height, std::nullopt);
}

}  // namespace

void write_image(SvgWriter& writer, const ImageNode& node, const AffineMatrix& transform) {
  // A NaN comparison keeps the first coordinate.
  const double left = node.x1 < node.x0 ? node.x1 : node.x0;
  const double top = node.y1 < node.y0 ? node.y1 : node.y0;
  const double width = std::fabs(node.x1 - node.x0);
  const double height = std::fabs(node.y1 - node.y0);

  const ImageData& own = node.image;
  const PixelSize size = embedded_image_size(own, width, height, transform, writer.dpi);
  std::vector<std::uint8_t> png;
  if (size == PixelSize{own.width, own.height}) {
    png = encode(own.rgba.get(), own.width, own.height);
  } else if (auto pixels = own.resampled_pixels(size.width, size.height, false)) {
    // Only the pixels are embedded, so the resampled field is never built.
    png = codec::encode_png(pixels->data(), pixels->size(), size.width, size.height, std::nullopt);
  } else {
    const ImageData passed = own.resampled_to(size.width, size.height);
    png = encode(passed.rgba.get(), passed.width, passed.height);
  }

  std::string& out = writer.body;
  out += "<image x=\"";
  append_n3(out, left);
  out += "\" y=\"";
  append_n3(out, top);
  out += "\" width=\"";
  append_n3(out, width);
  out += "\" height=\"";
  append_n3(out, height);
  out += "\" preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64,";
  append_base64(out, png.data(), png.size());
  out += "\"/>\n";
}

}  // namespace corvane::svg
