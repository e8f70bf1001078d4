// Scene builders for raster images: ready RGBA pixels and colormapped scalar fields.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/errors.h"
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

constexpr std::size_t LUT_BYTES = 1024;

// The caller's (x, y, w, h) with its min corner first; a NaN bound falls back to x or y.
ImageNode image_node(ImageData image, double x, double y, double w, double h) {
  const auto lo = [](double a, double b, double fallback) {
    const double v = std::fmin(a, b);
    return std::isnan(v) ? fallback : v;
  };
  const auto hi = [](double a, double b, double fallback) {
    const double v = std::fmax(a, b);
    return std::isnan(v) ? fallback : v;
  };
  ImageNode node;
  node.image = std::move(image);
  node.x0 = lo(x, x + w, x);
  node.x1 = hi(x, x + w, x);
  node.y0 = lo(y, y + h, y);
  node.y1 = hi(y, y + h, y);
  return node;
}

// ----------------------------------------------------------------------------
// add_image
// ----------------------------------------------------------------------------

struct AddImage {
  Bytes rgba;
  std::uint32_t width = 0, height = 0;
  double x = 0, y = 0, w = 0, h = 0;
  bool flip_x = false;
  bool flip_y = false;
};

PyObject* add_image(PyObject* self, AddImage& args) {
  const auto bytes = ImageData::byte_size(args.width, args.height);
  std::vector<std::uint8_t>& src = args.rgba.data;
  ImageData image;
  image.width = args.width;
  image.height = args.height;
  // A buffer shorter than the image is stored as given: there are no whole rows to flip.
  if ((!args.flip_x && !args.flip_y) || !bytes || src.size() < *bytes) {
    image.rgba = std::make_shared<const std::vector<std::uint8_t>>(std::move(src));
  } else {
    std::vector<std::uint8_t> out(*bytes);
    const std::size_t w = args.width, h = args.height, row = w * 4;
    for (std::size_t r = 0; r < h; ++r) {
      const std::uint8_t* from = src.data() + (args.flip_y ? h - 1 - r : r) * row;
      std::uint8_t* to = out.data() + r * row;
      if (!args.flip_x) {
        std::memcpy(to, from, row);
      } else {
        for (std::size_t c = 0; c < w; ++c) std::memcpy(to + c * 4, from + (w - 1 - c) * 4, 4);
      }
    }
    image.rgba = std::make_shared<const std::vector<std::uint8_t>>(std::move(out));
  }
  ImageNode node = image_node(std::move(image), args.x, args.y, args.w, args.h);
  ExclusiveAccess access(self);
  push_node(access.state(), std::move(node));
  return none();
}

// ----------------------------------------------------------------------------
// add_colormapped_image
// ----------------------------------------------------------------------------

struct AddColormapped {
  F64Arg values;
  std::uint32_t width = 0, height = 0;
  double vmin = 0, vmax = 0;
  Bytes lut;
  bool origin_upper = false;
  double x = 0, y = 0, w = 0, h = 0;
  std::string norm = "linear";
  bool flip_x = false;
};

PyObject* add_colormapped_image(PyObject* self, AddColormapped& args) {
  const std::span<const double> values = args.values.values();
  const std::size_t w = args.width, h = args.height;
  // Both lengths are checked before anything is built, so a short input changes nothing.
  const std::uint64_t count = static_cast<std::uint64_t>(w) * h;
  if (values.size() < count) {
    throw_value_error("values holds " + std::to_string(values.size()) +
                      " entries, fewer than width x height = " + std::to_string(count));
  }
  if (args.lut.data.size() < LUT_BYTES) {
    throw_value_error("lut holds " + std::to_string(args.lut.data.size()) +
                      " bytes, fewer than the 1024 of a 256-entry RGBA table");
  }
  // count <= values.size(), so these sizes are bounded by memory already held.
  const ColorMapper mapper(args.lut.data, ScaleFn::parse(args.norm), args.vmin, args.vmax);
  std::vector<std::uint8_t> rgba(count * 4, 0);
  std::vector<float> field(count, std::numeric_limits<float>::quiet_NaN());
  const std::uint8_t* lut = args.lut.data.data();
  for (std::size_t r = 0; r < h; ++r) {
    const double* row = values.data() + (args.origin_upper ? r : h - 1 - r) * w;
    for (std::size_t c = 0; c < w; ++c) {
      const ColorMapper::Mapped m = mapper.map(row[args.flip_x ? w - 1 - c : c]);
      if (m.masked) continue;
      const std::size_t i = r * w + c;
      field[i] = m.t;
      std::memcpy(rgba.data() + i * 4, lut + m.index * 4, 4);
    }
  }
  ImageData image;
  image.rgba = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
  image.width = args.width;
  image.height = args.height;
  image = ImageData::with_field(std::move(image), std::move(field), std::move(args.lut.data));
  ImageNode node = image_node(std::move(image), args.x, args.y, args.w, args.h);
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

const Entry ADD_IMAGE =
    bind<"add_image($self, rgba, width, height, x, y, w, h, flip_x=False, flip_y=False)",
         &add_image, &AddImage::rgba, &AddImage::width, &AddImage::height, &AddImage::x,
         &AddImage::y, &AddImage::w, &AddImage::h, &AddImage::flip_x, &AddImage::flip_y>(
        "Append an image of width x height straight-alpha RGBA pixels (rows from the top, bytes or "
        "a sequence of ints 0-255) drawn into the rectangle (x, y, w, h); flip_x mirrors the "
        "columns and flip_y the rows.");

}  // namespace corvane::py
