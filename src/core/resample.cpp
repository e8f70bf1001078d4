// The image resampler: per-axis box-filter weights, field averaging and premultiplied RGBA.
#include "core/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/errors.h"
#include "core/image.h"
#include "core/image_resolution.h"
#include "core/pixel.h"
#include "core/pool.h"
#include "core/scale.h"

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
// Separable passes, one destination row at a time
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

// Destination rows are computed independently, each from the few source rows under it, so the
// intermediate is one row (not a whole pass) and row ranges run in parallel. Every
// destination value is formed by the same additions, in the same tap order, as a pass over the
// whole image: horizontal pass first, S(y, x) = sum over row taps of w_r * (sum over column
// taps of w_c * v); vertical first, the two sums swapped.

// The columns of one row through the column taps: `in` holds a source row, `out` the row at
// the destination width.
template <std::size_t N>
void columns(const AxisTaps& taps, const Acc<N>* in, Acc<N>* out) {
  const std::size_t dst_w = taps.offsets.size() - 1;
  const AxisTap* t = taps.taps.data();
  for (std::size_t x = 0; x < dst_w; ++x) {
    Acc<N> acc{};
    for (std::uint32_t i = taps.offsets[x]; i < taps.offsets[x + 1]; ++i) {
      add_scaled(acc, t[i].weight, in[t[i].index]);
    }
    out[x] = acc;
  }
}

// `acc[x] += w * row[x]` over a whole row.
template <std::size_t N>
void add_row(Acc<N>* acc, float w, const Acc<N>* row, std::size_t n) {
  float* a = acc[0].data();
  const float* r = row[0].data();
  for (std::size_t i = 0; i < n * N; ++i) a[i] += w * r[i];
}

// What a source kind supplies to the row loop: `load(y, row)` fills one source row of
// accumulator values, `finish(acc, n, px, field)` turns n destination values into pixels (and
// field entries when `field` is not null).
template <class Kind, std::size_t N = Kind::N>
class RowResampler {
 public:
  RowResampler(const Kind& kind, std::uint32_t src_w, std::uint32_t src_h, std::uint32_t dst_w,
               std::uint32_t dst_h, bool vertical_first)
      : kind_(kind),
        src_w_(src_w),
        dst_w_(dst_w),
        col_taps_(AxisTaps::box_filter(src_w, dst_w)),
        row_taps_(AxisTaps::box_filter(src_h, dst_h)),
        vertical_first_(vertical_first) {}

  // Destination rows [y0, y1) into `pixels` (4 bytes per pixel, rows packed from y0) and, when
  // not null, `field` (one float per pixel, likewise).
  void rows(std::uint32_t y0, std::uint32_t y1, std::uint8_t* pixels, float* field) const {
    std::vector<Acc<N>> acc(vertical_first_ ? src_w_ : dst_w_);
    std::vector<Acc<N>> out(vertical_first_ ? dst_w_ : 0);
    std::vector<Acc<N>> source(src_w_);
    // The last two source rows through the column taps: neighbouring destination rows share
    // the source row on their boundary (or, enlarging, both of theirs).
    std::array<std::vector<Acc<N>>, 2> cached;
    std::array<std::int64_t, 2> cached_row{-1, -1};
    std::size_t next_slot = 0;
    if (!vertical_first_) {
      for (auto& c : cached) c.resize(dst_w_);
    }
    for (std::uint32_t y = y0; y < y1; ++y) {
      std::fill(acc.begin(), acc.end(), Acc<N>{});
      for (std::uint32_t t = row_taps_.offsets[y]; t < row_taps_.offsets[y + 1]; ++t) {
        const float w = row_taps_.taps[t].weight;
        const std::uint32_t k = row_taps_.taps[t].index;
        if (vertical_first_) {
          kind_.load(k, source.data());
          add_row(acc.data(), w, source.data(), src_w_);
          continue;
        }
        std::size_t slot = 0;
        if (cached_row[0] == k) {
          slot = 0;
        } else if (cached_row[1] == k) {
          slot = 1;
        } else {
          slot = next_slot;
          next_slot ^= 1;
          kind_.load(k, source.data());
          columns(col_taps_, source.data(), cached[slot].data());
          cached_row[slot] = k;
        }
        add_row(acc.data(), w, cached[slot].data(), dst_w_);
      }
      const Acc<N>* done = acc.data();
      if (vertical_first_) {
        columns(col_taps_, acc.data(), out.data());
        done = out.data();
      }
      const std::size_t offset = static_cast<std::size_t>(y - y0) * dst_w_;
      kind_.finish(done, dst_w_, pixels + offset * 4, field ? field + offset : nullptr);
    }
  }

  // Every destination row, split into ranges across the pool when the work is worth it.
  void all_rows(std::uint32_t dst_h, std::uint8_t* pixels, float* field) const {
    // Multiply-adds per destination row, roughly: the column taps of each source row under it
    // and the row sums.
    const double per_row = static_cast<double>(col_taps_.taps.size()) *
                               (static_cast<double>(row_taps_.taps.size()) / dst_h) +
                           static_cast<double>(std::max(src_w_, dst_w_));
    const double work = per_row * dst_h;
    constexpr double MIN_PARALLEL_WORK = 1 << 16;
    const std::size_t threads = work < MIN_PARALLEL_WORK ? 1 : pool_parallelism();
    const std::size_t chunks = std::min<std::size_t>(dst_h, threads * 4);
    if (chunks <= 1) {
      rows(0, dst_h, pixels, field);
      return;
    }
    parallel_for(chunks, [&](std::size_t i) {
      const auto y0 = static_cast<std::uint32_t>(dst_h * i / chunks);
      const auto y1 = static_cast<std::uint32_t>(dst_h * (i + 1) / chunks);
      const std::size_t offset = static_cast<std::size_t>(y0) * dst_w_;
      rows(y0, y1, pixels + offset * 4, field ? field + offset : nullptr);
    });
  }

 private:
  const Kind& kind_;
  std::uint32_t src_w_, dst_w_;
  AxisTaps col_taps_, row_taps_;
  bool vertical_first_;
};

std::uint8_t to_byte(float v) {
  // clamp first so the truncation is defined; a NaN gives 0
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : static_cast<std::uint8_t>(v);
}

// Writes straight RGBA, or premultiplied by c·a/255 rounded (an opaque pixel unchanged).
void put_pixel(std::uint8_t* px, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a,
               bool premultiply) {
  if (premultiply && a != 255) {
    r = static_cast<std::uint8_t>(mul_div_255(r, a));
    g = static_cast<std::uint8_t>(mul_div_255(g, a));
    b = static_cast<std::uint8_t>(mul_div_255(b, a));
  }
  px[0] = r;
  px[1] = g;
  px[2] = b;
  px[3] = a;
}

// A colormapped field: masked values add nothing, so the covered weight W says how much of a
// destination pixel has data under it.
struct FieldKind {
  static constexpr std::size_t N = 2;
  const float* field;
  const std::uint8_t* lut;
  std::size_t width;
  bool premultiply;

  void load(std::uint32_t y, Acc<2>* out) const {
    const float* row = field + y * width;
    for (std::size_t x = 0; x < width; ++x) {
      const float v = row[x];
      out[x] = std::isfinite(v) ? Acc<2>{v, 1.0f} : Acc<2>{0.0f, 0.0f};
    }
  }

  void finish(const Acc<2>* sums, std::size_t n, std::uint8_t* px, float* t_out) const {
    for (std::size_t i = 0; i < n; ++i, px += 4) {
      const auto [s, cover] = sums[i];
      if (!(cover > 0.0f)) {
        std::memset(px, 0, 4);
        if (t_out) t_out[i] = std::numeric_limits<float>::quiet_NaN();
        continue;
      }
      const float t = std::clamp(s / cover, 0.0f, 1.0f);
      if (t_out) t_out[i] = t;
      const std::uint8_t* entry = lut + ColorMapper::table_index(t) * 4;
      put_pixel(px, entry[0], entry[1], entry[2],
                to_byte(cover * static_cast<float>(entry[3]) + 0.5f), premultiply);
    }
  }
};

// Straight RGBA pixels, averaged premultiplied so that a transparent pixel's colour does not
// bleed into its neighbours.
struct RgbaKind {
  static constexpr std::size_t N = 4;
  const std::uint8_t* rgba;
  std::size_t width;
  bool premultiply;

  void load(std::uint32_t y, Acc<4>* out) const {
    const std::uint8_t* p = rgba + y * width * 4;
    for (std::size_t x = 0; x < width; ++x, p += 4) {
      const float q = static_cast<float>(p[3]) * 0.003921569f;
      out[x] = Acc<4>{p[0] * q, p[1] * q, p[2] * q, static_cast<float>(p[3])};
    }
  }

  void finish(const Acc<4>* sums, std::size_t n, std::uint8_t* px, float*) const {
    for (std::size_t i = 0; i < n; ++i, px += 4) {
      const Acc<4>& c = sums[i];
      if (!(c[3] > 0.0f)) {
        std::memset(px, 0, 4);
        continue;
      }
      const float k = 255.0f / c[3];
      put_pixel(px, to_byte(c[0] * k + 0.5f), to_byte(c[1] * k + 0.5f), to_byte(c[2] * k + 0.5f),
                to_byte(c[3] + 0.5f), premultiply);
    }
  }
};

// Refuses a result of `new_w` × `new_h` pixels of `bytes_per_pixel` bytes before it is
// allocated.
std::size_t checked_pixels(std::uint32_t new_w, std::uint32_t new_h, double bytes_per_pixel) {
  const double pixels = static_cast<double>(new_w) * new_h;
  check_alloc("image resampling",
              "an image of " + std::to_string(new_w) + " x " + std::to_string(new_h) + " pixels",
              AllocCount().buffer(pixels, bytes_per_pixel), "reduce the image or the dpi");
  return static_cast<std::size_t>(new_w) * new_h;
}

// How a resampling is done: by field or by colour, and which pass goes first. `None` when the
// image passes through unchanged.
enum class Route { None, Field, Rgba };

Route resample_route(const ImageData& src, std::uint32_t new_w, std::uint32_t new_h) {
  const bool sized = new_w != 0 && new_h != 0 && src.width != 0 && src.height != 0;
  if (!sized) return Route::None;
  const std::size_t pixels = static_cast<std::size_t>(src.width) * src.height;  // u32 × u32 fits
  if (src.field && src.lut && src.field->size() == pixels && src.lut->size() == 1024) {
    return Route::Field;
  }
  if (src.rgba && ImageData::byte_size(src.width, src.height) == src.rgba->size()) {
    return Route::Rgba;
  }
  return Route::None;
}

// The field is combined along rows first, except for a few tall source columns stretched very
// wide, where combining the rows first is the cheaper order.
bool field_vertical_first(const ImageData& src, std::uint32_t new_w, std::uint32_t new_h) {
  const double rows_first = static_cast<double>(src.width) * new_h;
  const double columns_first = static_cast<double>(src.height) * new_w;
  return columns_first > IMAGE_MAX_PIXELS && rows_first < columns_first;
}

// The RGBA passes run in the order that shrinks the image more first.
bool rgba_vertical_first(const ImageData& src, std::uint32_t new_w, std::uint32_t new_h) {
  return static_cast<std::uint64_t>(src.width) * new_h <
         static_cast<std::uint64_t>(src.height) * new_w;
}

void resample_into(const ImageData& src, Route route, std::uint32_t new_w, std::uint32_t new_h,
                   bool premultiply, std::uint8_t* pixels, float* field) {
  if (route == Route::Field) {
    const FieldKind kind{src.field->data(), src.lut->data(), src.width, premultiply};
    RowResampler<FieldKind>(kind, src.width, src.height, new_w, new_h,
                            field_vertical_first(src, new_w, new_h))
        .all_rows(new_h, pixels, field);
  } else {
    const RgbaKind kind{src.rgba->data(), src.width, premultiply};
    RowResampler<RgbaKind>(kind, src.width, src.height, new_w, new_h,
                           rgba_vertical_first(src, new_w, new_h))
        .all_rows(new_h, pixels, nullptr);
  }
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
  const Route route = resample_route(*this, new_width, new_height);
  ImageData out;
  out.width = new_width;
  out.height = new_height;
  if (route == Route::None) {
    out.rgba = rgba;
    return out;
  }
  const bool with_field = route == Route::Field;
  const std::size_t n = checked_pixels(new_width, new_height, with_field ? 8.0 : 4.0);
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(n * 4);
  std::shared_ptr<std::vector<float>> new_field;
  if (with_field) new_field = std::make_shared<std::vector<float>>(n);
  resample_into(*this, route, new_width, new_height, false, pixels->data(),
                with_field ? new_field->data() : nullptr);
  out.rgba = std::move(pixels);
  if (with_field) {
    out.field = std::move(new_field);
    out.lut = std::make_shared<const std::vector<std::uint8_t>>(*lut);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> ImageData::resampled_pixels(std::uint32_t new_width,
                                                                     std::uint32_t new_height,
                                                                     bool premultiply) const {
  const Route route = resample_route(*this, new_width, new_height);
  if (route == Route::None) return std::nullopt;
  const std::size_t n = checked_pixels(new_width, new_height, 4.0);
  std::vector<std::uint8_t> pixels(n * 4);
  resample_into(*this, route, new_width, new_height, premultiply, pixels.data(), nullptr);
  return pixels;
}

}  // namespace corvane
