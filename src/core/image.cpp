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
#include "core/simd.h"

namespace corvane {

namespace {

// A 256-entry RGBA table.
constexpr std::size_t LUT_BYTES = 1024;

std::shared_ptr<const std::vector<std::uint8_t>> shared_bytes(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// ----------------------------------------------------------------------------
// Mapping a row of normalised values
// ----------------------------------------------------------------------------

// Four values at a time where AVX2 is present, with the same rounding as `ColorMapper::map`:
// (s − lo) / span in doubles, clamped, narrowed to float, then the table index. Returns how
// many leading values it mapped; the baseline copy leaves them all to the scalar loop.
VECTOR_COPY_BASELINE std::size_t map_lanes(const double*, std::size_t, double, double,
                                           const std::uint8_t*, std::uint8_t*, float*) {
  return 0;
}
#if CORVANE_AVX2_DISPATCH
VECTOR_COPY_AVX2 std::size_t map_lanes(const double* s, std::size_t n, double lo, double span,
                                       const std::uint8_t* lut, std::uint8_t* px, float* t) {
  using D4 = double __attribute__((vector_size(32)));
  using M4 = std::int64_t __attribute__((vector_size(32)));
  using F4 = float __attribute__((vector_size(16)));
  using I4 = std::int32_t __attribute__((vector_size(16)));
  const D4 lo4 = {lo, lo, lo, lo}, span4 = {span, span, span, span}, one = {1, 1, 1, 1};
  const F4 top = {255, 255, 255, 255};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const F4 nan4 = {nan, nan, nan, nan};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    D4 v;
    std::memcpy(&v, s + i, sizeof v);
    const M4 finite = (v - v) == 0.0;  // false for NaN and both infinities
    D4 d = (v - lo4) / span4;
    d = d < 0.0 ? D4{} : d;  // a NaN passes both comparisons unchanged
    d = d > 1.0 ? one : d;
    const F4 tf = __builtin_convertvector(d, F4);
    // The table index: 0 for NaN, else round(t × 255) half away from zero.
    F4 scaled = tf * 255.0f;
    scaled = scaled > 0.0f ? scaled : F4{};
    scaled = scaled >= 255.0f ? top : scaled;
    const I4 whole = __builtin_convertvector(scaled, I4);
    const I4 index = whole - ((scaled - __builtin_convertvector(whole, F4)) >= 0.5f);
    const I4 keep = __builtin_convertvector(finite, I4);
    const F4 out_t = keep ? tf : nan4;
    std::memcpy(t + i, &out_t, sizeof out_t);
    for (int j = 0; j < 4; ++j) {
      std::uint32_t colour = 0;
      if (keep[j]) std::memcpy(&colour, lut + index[j] * 4, 4);
      std::memcpy(px + (i + j) * 4, &colour, 4);
    }
  }
  return i;
}
#endif

// Maps `n` values that have been through the norm with `linear` (a linear mapper): colours
// into `px`, normalised values into `t`; masked values leave both as they are (transparent,
// NaN).
void map_normed(const ColorMapper& linear, const double* s, std::size_t n, std::uint8_t* px,
                float* t) {
  const std::uint8_t* lut = linear.lut().data();
  std::size_t i = map_lanes(s, n, linear.lo(), linear.span(), lut, px, t);
  for (; i < n; ++i) {
    const ColorMapper::Mapped m = linear.map(s[i]);
    if (m.masked) continue;
    t[i] = m.t;
    std::memcpy(px + i * 4, lut + m.index * 4, 4);
  }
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
  std::vector<std::uint8_t> rgba(count * 4, 0);
  std::vector<float> field(count, std::numeric_limits<float>::quiet_NaN());
  // Rows are independent: ranges of them are mapped in parallel, each written by one task.
  // The norm is applied a row at a time (in bulk, as `ScaleFn::apply` does with the same
  // results), then the row is mapped by a linear mapper between norm(vmin) and norm(vmax):
  // the mapper of the norm, with the norm already applied.
  const ColorMapper linear(lut, ScaleFn{}, norm(vmin), norm(vmax));
  const bool in_place = norm.kind() == ScaleFn::Kind::Linear && !flip_x;
  const auto map_rows = [&](std::size_t r0, std::size_t r1) {
    std::vector<double> normed(in_place ? 0 : w);
    for (std::size_t r = r0; r < r1; ++r) {
      const double* s = values.data() + (origin_upper ? r : h - 1 - r) * w;
      if (!in_place) {
        norm.apply(s, normed.data(), w);
        if (flip_x) std::reverse(normed.begin(), normed.end());
        s = normed.data();
      }
      map_normed(linear, s, w, rgba.data() + r * w * 4, field.data() + r * w);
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
