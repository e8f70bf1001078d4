// Scene builders for raster images: ready RGBA pixels and colormapped scalar fields.
#include <cstdint>
#include <string>
#include <utility>

#include "core/image.h"
#include "core/scale.h"
#include "core/scene.h"
#include "py/args.h"
#include "py/array_arg.h"
#include "py/convert.h"
#include "py/registry.h"
#include "py/scene_object.h"

namespace corvane::py {

namespace {

// ----------------------------------------------------------------------------
// add_image
// ----------------------------------------------------------------------------

struct AddImage {
  // The converted bytes, later moved into the image.
  Bytes rgba;
  // width and height must agree with rgba's length; the check happens in ImageData::from_rgba.
  std::uint32_t width = 0, height = 0;
  double x = 0, y = 0, w = 0, h = 0;
  bool flip_x = false;
  bool flip_y = false;
};

PyObject* add_image(PyObject* self, AddImage& args) {
  // The bytes are moved rather than copied, which leaves args.rgba empty. The image is built and
  // placed before exclusive access is taken, so the scene is locked only while the node is pushed.
  ImageNode node = place_image(ImageData::from_rgba(std::move(args.rgba.data), args.width,
                                                    args.height, args.flip_x, args.flip_y),
                               args.x, args.y, args.w, args.h);
  // Exclusive access to the scene behind self lasts until the handler returns; push_node appends
  // the node to that state.
  ExclusiveAccess access(self);
  push_node(access.state(), std::move(node));
  return none();
}

// ----------------------------------------------------------------------------
// add_colormapped_image
// ----------------------------------------------------------------------------

struct AddColormapped {
  // F64Arg fits because this handler never releases the lock. A contiguous float64 buffer is read
  // in place, and the export is released when args is destroyed after the call.
  F64Arg values;
  std::uint32_t width = 0, height = 0;
  double vmin = 0, vmax = 0;
  // The lookup table is moved into the image by the handler.
  Bytes lut;
  bool origin_upper = false;
  double x = 0, y = 0, w = 0, h = 0;
  // The initializer matches the signature's default, and the string goes through ScaleFn::parse.
  std::string norm = "linear";
  bool flip_x = false;
};

PyObject* add_colormapped_image(PyObject* self, AddColormapped& args) {
  // values() gives the borrowed view or the converted copy, whichever from() chose. The norm is
  // parsed before the image is built.
  ImageData image = ImageData::colormapped(args.values.values(), args.width, args.height,
                                           std::move(args.lut.data), ScaleFn::parse(args.norm),
                                           args.vmin, args.vmax, args.origin_upper, args.flip_x);
  ImageNode node = place_image(std::move(image), args.x, args.y, args.w, args.h);
  // As in add_image, the scene is locked only for the push, after the colour mapping is done.
  ExclusiveAccess access(self);
  push_node(access.state(), std::move(node));
  return none();
}

}  // namespace

// ----------------------------------------------------------------------------
// Entries
// ----------------------------------------------------------------------------

const Entry ADD_COLORMAPPED_IMAGE = bind<
    "add_colormapped_image($self, values, width, height, vmin, vmax, lut, origin_upper, x, y, "
    "w, h, norm=\"linear\", flip_x=False)",
    &add_colormapped_image, &AddColormapped::values, &AddColormapped::width,
    &AddColormapped::height, &AddColormapped::vmin, &AddColormapped::vmax, &AddColormapped::lut,
    &AddColormapped::origin_upper, &AddColormapped::x, &AddColormapped::y, &AddColormapped::w,
    &AddColormapped::h, &AddColormapped::norm, &AddColormapped::flip_x>(
    "Append a heatmap: the width x height field values (row-major, data row 0 first) mapped "
    "through the norm (linear, log, symlog, symlog:<threshold>, logit) between vmin and vmax "
    "to the 256-entry RGBA table lut (1024 bytes), drawn into the rectangle (x, y, w, h). "
    "origin_upper puts data row 0 at the top; flip_x mirrors the columns; non-finite values "
    "are transparent. Raises ValueError when values or lut is too short.");

// flip_y exists only here; add_colormapped_image uses origin_upper for rows instead.
const Entry ADD_IMAGE =
    bind<"add_image($self, rgba, width, height, x, y, w, h, flip_x=False, flip_y=False)",
         &add_image, &AddImage::rgba, &AddImage::width, &AddImage::height, &AddImage::x,
         &AddImage::y, &AddImage::w, &AddImage::h, &AddImage::flip_x, &AddImage::flip_y>(
        "Append an image of width x height straight-alpha RGBA pixels (rows from the top, bytes or "
        "a sequence of ints 0-255) drawn into the rectangle (x, y, w, h); flip_x mirrors the "
        "columns and flip_y the rows.");

}  // namespace corvane::py
