// Images built from caller data: RGBA pixels mirrored as asked, colormapped scalar fields.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/errors.h"
#include "core/image.h"
#include "core/pool.h"
#include "core/scale.h"
#include "core/scene.h"

namespace corvane {

namespace {

// A 256-entry RGBA table.
constexpr std::size_t LUT_BYTES = 1024;

std::shared_ptr<const std::vector<std::uint8_t>> shared_bytes(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

}  // namespace

ImageData ImageData::from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width,
                               std::uint32_t height, bool flip_x, bool flip_y) {
  const auto bytes = byte_size(width, height);
  ImageData image;
  image.width = width;
  image.height = height;
  if ((!flip_x && !flip_y) || !bytes || *bytes == 0 || rgba.size() < *bytes) {
    image.rgba = shared_bytes(std::move(rgba));
    return image;
  }
  std::vector<std::uint8_t> out(*bytes);
  const std::size_t w = width, h = height, row = w * 4;
  for (std::size_t r = 0; r < h; ++r) {
    const std::uint8_t* from = rgba.data() + (flip_y ? h - 1 - r : r) * row;
    std::uint8_t* to = out.data() + r * row;
    if (!flip_x) {
      std::memcpy(to, from, row);
    } else {
      for (std::size_t c = 0; c < w; ++c) std::memcpy(to + c * 4, from + (w - 1 - c) * 4, 4);
    }
  }
  image.rgba = shared_bytes(std::move(out));
  return image;
}

ImageData ImageData::colormapped(std::span<const double> values, std::uint32_t width,
                                 std::uint32_t height, std::vector<std::uint8_t> lut,
                                 const ScaleFn& norm, double vmin, double vmax, bool origin_upper,
                                 bool flip_x) {
  const std::size_t w = width, h = height;
  // Both lengths are checked before anything is built, so a short input changes nothing.
  const std::uint64_t count = static_cast<std::uint64_t>(w) * h;
  if (values.size() < count) {
    throw_value_error("values holds " + std::to_string(values.size()) +
                      " entries, fewer than width x height = " + std::to_string(count));
  }
  if (lut.size() < LUT_BYTES) {
    throw_value_error("lut holds " + std::to_string(lut.size()) +
                      " bytes, fewer than the 1024 of a 256-entry RGBA table");
  }
  // count <= values.size(), so these sizes are bounded by memory already held.
  const ColorMapper mapper(lut, norm, vmin, vmax);
  std::vector<std::uint8_t> rgba(count * 4, 0);
  std::vector<float> field(count, std::numeric_limits<float>::quiet_NaN());
  // Rows are independent: ranges of them are mapped in parallel, each written by one task.
  const auto map_rows = [&](std::size_t r0, std::size_t r1) {
    for (std::size_t r = r0; r < r1; ++r) {
      const double* row = values.data() + (origin_upper ? r : h - 1 - r) * w;
      std::uint8_t* px = rgba.data() + r * w * 4;
      float* t = field.data() + r * w;
      for (std::size_t c = 0; c < w; ++c) {
        const ColorMapper::Mapped m = mapper.map(row[flip_x ? w - 1 - c : c]);
        if (m.masked) continue;
        t[c] = m.t;
        std::memcpy(px + c * 4, lut.data() + m.index * 4, 4);
      }
    }
  };
  constexpr std::uint64_t MIN_PARALLEL_VALUES = 1 << 16;
  const std::size_t chunks =
      count < MIN_PARALLEL_VALUES ? 1 : std::min<std::size_t>(h, pool_parallelism() * 4);
  if (chunks <= 1) {
    map_rows(0, h);
  } else {
    parallel_for(chunks, [&](std::size_t i) { map_rows(h * i / chunks, h * (i + 1) / chunks); });
  }
  ImageData image;
  image.rgba = shared_bytes(std::move(rgba));
  image.width = width;
  image.height = height;
  return with_field(std::move(image), std::move(field), std::move(lut));
}

ImageNode place_image(ImageData image, double x, double y, double w, double h) {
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

}  // namespace corvane
