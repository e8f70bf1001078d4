// Raster images in SVG: resampled to the requested density and embedded as PNG data URLs.
#include "core/errors.h"
#include "render_svg/svg_writer_p.h"

namespace corvane::svg {

void write_image(SvgWriter&, const ImageNode&) {
  // Image nodes come only from the image builders, which this build does not register yet.
  throw_internal_error("image output is not available in this build");
}

}  // namespace corvane::svg
