// Raster images in SVG: resampled to the requested density and embedded as PNG data URLs.
#include <cmath>
#include <vector>

#include "codec/png_encode.h"
#include "core/format.h"
#include "core/image_resolution.h"

#include "svg_writer_p.h"

namespace corvane::svg {

void write_image(SvgWriter& writer, const ImageNode& node, const AffineMatrix& transform) {
  // A NaN comparison keeps the first coordinate.
  const double left = node.x1 < node.x0 ? node.x1 : node.x0;
  const double top = node.y1 < node.y0 ? node.y1 : node.y0;
  const double width = std::fabs(node.x1 - node.x0);
  const double height = std::fabs(node.y1 - node.y0);

  const ImageData& own = node.image;
  const PixelSize size = embedded_image_size(own, width, height, transform, writer.dpi);
  const ImageData image =
      size == PixelSize{own.width, own.height} ? own : own.resampled_to(size.width, size.height);
  const std::uint8_t* pixels = image.rgba ? image.rgba->data() : nullptr;
  const std::size_t len = image.rgba ? image.rgba->size() : 0;
  const std::vector<std::uint8_t> png =
      codec::encode_png(pixels, len, image.width, image.height, std::nullopt);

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
  out += base64(png.data(), png.size());
  out += "\"/>\n";
}

}  // namespace corvane::svg
