// The image resampler: per-axis box-filter weights, field averaging and premultiplied RGBA.
#include "core/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/errors.h"
#include "core/format.h"
#include "core/image.h"
#include "core/image_resolution.h"

namespace corvane {

// ----------------------------------------------------------------------------
// Per-axis weights
// ----------------------------------------------------------------------------

AxisTaps AxisTaps::box_filter(std::uint32_t src_len, std::uint32_t dst_len) {
  constexpr double MAX_INDEX = 4294967295.0;
  AxisTaps out;
  out.offsets.reserve(static_cast<std::size_t>(dst_len) + 1);
  out.offsets.push_back(0);
  out.taps.reserve(static_cast<std::size_t>(src_len) + dst_len);
  const double scale = static_cast<double>(src_len) / dst_len;
  const double last = src_len > 0 ? src_len - 1.0 : 0.0;
  for (std::uint32_t d = 0; d < dst_len; ++d) {
    const double x0 = d * scale;
    const double x1 = x0 + scale;
    const double first = std::min(std::clamp(std::floor(x0), 0.0, MAX_INDEX), last);
    double end = std::clamp(std::ceil(x1), 0.0, MAX_INDEX);
    end = first < end ? std::min(end, static_cast<double>(src_len)) : first + 1;
    const std::size_t begin = out.taps.size();
    double sum = 0;
    for (double k = first; k < end; ++k) {
      const double overlap = std::min(x1, k + 1) - std::max(x0, k);
      if (overlap > 0) {
        out.taps.push_back({static_cast<std::uint32_t>(k), static_cast<float>(overlap)});
        sum += overlap;
      }
    }
    if (sum > 0) {
      const float inv = static_cast<float>(1.0 / sum);
      for (std::size_t i = begin; i < out.taps.size(); ++i) out.taps[i].weight *= inv;
    }
    if (out.taps.size() == begin) out.taps.push_back({static_cast<std::uint32_t>(first), 1.0f});
    out.offsets.push_back(static_cast<std::uint32_t>(out.taps.size()));
  }
  return out;
}

// ----------------------------------------------------------------------------
// Separable passes
// ----------------------------------------------------------------------------

namespace {

// One accumulated value: N floats (the weighted sum and covered weight of a field, or a
// premultiplied RGBA quadruple).
template <std::size_t N>
using Acc = std::array<float, N>;

template <std::size_t N>
void add_scaled(Acc<N>& acc, float w, const Acc<N>& v) {
  for (std::size_t i = 0; i < N; ++i) acc[i] += w * v[i];
}

// Horizontal pass: rows × src_w values (read through `at(row, col)`) to rows × taps' length.
template <std::size_t N, class At>
std::vector<Acc<N>> horizontal(std::uint32_t rows, const AxisTaps& taps, At&& at) {
  const std::size_t dst_w = taps.offsets.size() - 1;
  std::vector<Acc<N>> out(rows * dst_w);
  for (std::uint32_t y = 0; y < rows; ++y) {
    Acc<N>* row = out.data() + y * dst_w;
    for (std::size_t x = 0; x < dst_w; ++x) {
      Acc<N> acc{};
      for (std::uint32_t t = taps.offsets[x]; t < taps.offsets[x + 1]; ++t) {
        add_scaled(acc, taps.taps[t].weight, at(y, taps.taps[t].index));
      }
      row[x] = acc;
    }
  }
  return out;
}

// Vertical pass: src_h × cols values to taps' length × cols. Whole rows are accumulated at a
// time (the same additions, in the same tap order, as one destination at a time).
template <std::size_t N, class At>
std::vector<Acc<N>> vertical(std::uint32_t cols, const AxisTaps& taps, At&& at) {
  const std::size_t dst_h = taps.offsets.size() - 1;
  std::vector<Acc<N>> out(dst_h * cols);
  for (std::size_t y = 0; y < dst_h; ++y) {
    Acc<N>* row = out.data() + y * cols;
    for (std::uint32_t t = taps.offsets[y]; t < taps.offsets[y + 1]; ++t) {
      const float w = taps.taps[t].weight;
      const std::uint32_t k = taps.taps[t].index;
      for (std::uint32_t x = 0; x < cols; ++x) add_scaled(row[x], w, at(k, x));
    }
  }
  return out;
}

std::uint8_t to_byte(float v) {
  // clamp first so the truncation is defined; a NaN gives 0
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : static_cast<std::uint8_t>(v);
}

std::size_t checked_pixels(std::uint32_t width, std::uint32_t height) {
  const auto bytes = ImageData::byte_size(width, height);
  if (!bytes)
    throw_memory_error("image of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels is too large");
  return *bytes / 4;
}

// Refuses an intermediate pass of `entries` accumulators of N floats, before it is allocated.
template <std::size_t N>
void check_intermediate(double entries) {
  check_alloc("image resampling", "an intermediate of " + fixed(entries, 0) + " values",
              AllocCount().buffer(entries, sizeof(Acc<N>)), "reduce the image or the dpi");
}

ImageData resample_field(const ImageData& src, std::uint32_t new_w, std::uint32_t new_h) {
  const std::vector<float>& field = *src.field;
  const std::uint8_t* lut = src.lut->data();
  const std::size_t n = checked_pixels(new_w, new_h);
  const AxisTaps col_taps = AxisTaps::box_filter(src.width, new_w);
  const AxisTaps row_taps = AxisTaps::box_filter(src.height, new_h);

  // Masked values add nothing, so the covered weight W says how much of a destination pixel
  // has data under it.
  const std::size_t w = src.width;
  const auto value = [&](std::uint32_t y, std::uint32_t x) {
    const float v = field[y * w + x];
    return std::isfinite(v) ? Acc<2>{v, 1.0f} : Acc<2>{0.0f, 0.0f};
  };
  std::vector<Acc<2>> sums;
  const double rows_first = static_cast<double>(src.width) * new_h;
  const double columns_first = static_cast<double>(src.height) * new_w;
  if (columns_first > IMAGE_MAX_PIXELS && rows_first < columns_first) {
    // A few tall source columns stretched very wide (source rows x output width could reach
    // gigabytes): the rows are combined first, so the intermediate is the smaller one.
    check_intermediate<2>(rows_first);
    const auto v_pass = vertical<2>(src.width, row_taps, value);
    sums = horizontal<2>(new_h, col_taps,
                         [&](std::uint32_t y, std::uint32_t x) { return v_pass[y * w + x]; });
  } else {
    check_intermediate<2>(columns_first);
    const auto h_pass = horizontal<2>(src.height, col_taps, value);
    sums = vertical<2>(new_w, row_taps, [&](std::uint32_t y, std::uint32_t x) {
      return h_pass[static_cast<std::size_t>(y) * new_w + x];
    });
  }

  auto rgba = std::make_shared<std::vector<std::uint8_t>>(n * 4, 0);
  auto new_field = std::make_shared<std::vector<float>>(n, std::numeric_limits<float>::quiet_NaN());
  for (std::size_t i = 0; i < n; ++i) {
    const auto [s, cover] = sums[i];
    if (!(cover > 0.0f)) continue;
    const float t = std::clamp(s / cover, 0.0f, 1.0f);
    (*new_field)[i] = t;
    std::uint32_t index = 0;
    if (!std::isnan(t)) index = std::min(255u, static_cast<std::uint32_t>(std::round(t * 255.0f)));
    const std::uint8_t* entry = lut + index * 4;
    std::uint8_t* px = rgba->data() + i * 4;
    px[0] = entry[0];
    px[1] = entry[1];
    px[2] = entry[2];
    px[3] = to_byte(cover * static_cast<float>(entry[3]) + 0.5f);
  }
  ImageData out;
  out.rgba = std::move(rgba);
  out.field = std::move(new_field);
  out.lut = std::make_shared<const std::vector<std::uint8_t>>(*src.lut);
  out.width = new_w;
  out.height = new_h;
  return out;
}

ImageData resample_rgba(const ImageData& src, std::uint32_t new_w, std::uint32_t new_h) {
  const std::uint8_t* px = src.rgba->data();
  const std::size_t n = checked_pixels(new_w, new_h);
  const AxisTaps col_taps = AxisTaps::box_filter(src.width, new_w);
  const AxisTaps row_taps = AxisTaps::box_filter(src.height, new_h);
  const std::size_t w = src.width;
  const auto premultiplied = [&](std::uint32_t y, std::uint32_t x) {
    const std::uint8_t* p = px + (y * w + x) * 4;
    const float q = static_cast<float>(p[3]) * 0.003921569f;
    return Acc<4>{p[0] * q, p[1] * q, p[2] * q, static_cast<float>(p[3])};
  };
  // The pass that shrinks the image more runs first, so the intermediate is the smaller one.
  std::vector<Acc<4>> sums;
  if (static_cast<std::uint64_t>(src.width) * new_h <
      static_cast<std::uint64_t>(src.height) * new_w) {
    check_intermediate<4>(static_cast<double>(src.width) * new_h);
    const auto v_pass = vertical<4>(src.width, row_taps, premultiplied);
    sums = horizontal<4>(new_h, col_taps,
                         [&](std::uint32_t y, std::uint32_t x) { return v_pass[y * w + x]; });
  } else {
    check_intermediate<4>(static_cast<double>(src.height) * new_w);
    const auto h_pass = horizontal<4>(src.height, col_taps, premultiplied);
    sums = vertical<4>(new_w, row_taps, [&](std::uint32_t y, std::uint32_t x) {
      return h_pass[static_cast<std::size_t>(y) * new_w + x];
    });
  }

  auto rgba = std::make_shared<std::vector<std::uint8_t>>(n * 4, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const Acc<4>& c = sums[i];
    if (!(c[3] > 0.0f)) continue;
    const float k = 255.0f / c[3];
    std::uint8_t* out = rgba->data() + i * 4;
    for (int ch = 0; ch < 3; ++ch) out[ch] = to_byte(c[ch] * k + 0.5f);
    out[3] = to_byte(c[3] + 0.5f);
  }
  ImageData out;
  out.rgba = std::move(rgba);
  out.width = new_w;
  out.height = new_h;
  return out;
}

}  // namespace

// ----------------------------------------------------------------------------
// ImageData
// ----------------------------------------------------------------------------

std::optional<std::size_t> ImageData::byte_size(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
  if (pixels > std::numeric_limits<std::size_t>::max() / 4) return std::nullopt;
  return static_cast<std::size_t>(pixels) * 4;
}

ImageData ImageData::with_field(ImageData image, std::vector<float> field,
                                std::vector<std::uint8_t> table) {
  image.field = std::make_shared<const std::vector<float>>(std::move(field));
  image.lut = std::make_shared<const std::vector<std::uint8_t>>(std::move(table));
  return image;
}

ImageData ImageData::resampled_to(std::uint32_t new_width, std::uint32_t new_height) const {
  const bool sized = new_width != 0 && new_height != 0 && width != 0 && height != 0;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;  // u32 × u32 fits
  if (sized && field && lut && field->size() == pixels && lut->size() == 1024) {
    return resample_field(*this, new_width, new_height);
  }
  if (sized && rgba && byte_size(width, height) == rgba->size()) {
    return resample_rgba(*this, new_width, new_height);
  }
  ImageData out;
  out.rgba = rgba;
  out.width = new_width;
  out.height = new_height;
  return out;
}

}  // namespace corvane
