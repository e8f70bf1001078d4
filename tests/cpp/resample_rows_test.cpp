// The row-parallel resampler against whole-image passes, bit for bit, and the table index rule.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/image.h"
#include "core/pixel.h"
#include "core/pool.h"
#include "core/resample.h"
#include "core/scale.h"

namespace corvane {
namespace {

// ----------------------------------------------------------------------------
// Reference: one whole horizontal pass and one whole vertical pass over the image
// ----------------------------------------------------------------------------

template <std::size_t N>
using Acc = std::array<float, N>;

// Reference horizontal pass: each output pixel in a row is the weighted sum of the source columns
// that taps lists for it, so the taps for column x run from offsets[x] up to offsets[x + 1].
template <std::size_t N>
std::vector<Acc<N>> pass_h(const std::vector<Acc<N>>& in, std::size_t rows, std::size_t src_w,
                           const AxisTaps& taps) {
  // offsets carries one entry more than there are outputs, so box_filter(3, 2) with offsets {0, 2,
  // 4} gives two columns.
  const std::size_t dst_w = taps.offsets.size() - 1;
  std::vector<Acc<N>> out(rows * dst_w);
  for (std::size_t y = 0; y < rows; ++y) {
    for (std::size_t x = 0; x < dst_w; ++x) {
      // Float sums depend on their order, so the taps are added in the order the table lists them,
      // starting from zero.
      Acc<N> acc{};
      for (std::uint32_t t = taps.offsets[x]; t < taps.offsets[x + 1]; ++t) {
        for (std::size_t i = 0; i < N; ++i) {
          acc[i] += taps.taps[t].weight * in[y * src_w + taps.taps[t].index][i];
        }
      }
      out[y * dst_w + x] = acc;
    }
  }
  return out;
}

// Reference vertical pass: the same sum as pass_h, but each tap index names a source row, read at
// column x of an image that is cols wide.
template <std::size_t N>
std::vector<Acc<N>> pass_v(const std::vector<Acc<N>>& in, std::size_t cols, const AxisTaps& taps) {
  const std::size_t dst_h = taps.offsets.size() - 1;
  std::vector<Acc<N>> out(dst_h * cols);
  for (std::size_t y = 0; y < dst_h; ++y) {
    for (std::size_t x = 0; x < cols; ++x) {
      Acc<N> acc{};
      for (std::uint32_t t = taps.offsets[y]; t < taps.offsets[y + 1]; ++t) {
        for (std::size_t i = 0; i < N; ++i) {
          acc[i] += taps.taps[t].weight * in[taps.taps[t].index * cols + x][i];
        }
      }
      out[y * cols + x] = acc;
    }
  }
  return out;
}

template <std::size_t N>
std::vector<Acc<N>> both_passes(const std::vector<Acc<N>>& in, std::uint32_t w, std::uint32_t h,
                                std::uint32_t nw, std::uint32_t nh, bool vertical_first) {
  // cols maps width w to nw and rows maps height h to nh; both are box filters.
  const AxisTaps cols = AxisTaps::box_filter(w, nw), rows = AxisTaps::box_filter(h, nh);
  // Vertical first makes an nh × w intermediate, horizontal first makes an h × nw one, and the two
  // orders can round differently, so the caller picks which one to run.
  if (vertical_first) return pass_h(pass_v(in, w, rows), nh, w, cols);
  return pass_v(pass_h(in, h, w, cols), nw, rows);
}

// NaN and values at or below zero give 0, values of 255 or more give 255, and anything else is
// truncated; callers add 0.5 first, so 127.7 becomes 128.2 and then 128.
std::uint8_t byte_of(float v) {
  return !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : std::uint8_t(v);
}

// The reference result: the RGBA bytes and, for field images only, the resampled field values.
struct Expected {
  std::vector<std::uint8_t> rgba;
  std::vector<float> field;  // empty for RGBA images
};

Expected reference(const ImageData& image, std::uint32_t nw, std::uint32_t nh) {
  const std::uint32_t w = image.width, h = image.height;
  Expected out;
  out.rgba.resize(std::size_t{nw} * nh * 4);
  if (image.field) {
    std::vector<Acc<2>> in;
    // Each finite value v becomes (v, 1) and a non-finite one becomes (0, 0), so after both passes
    // the second lane holds the weight of finite sources under each pixel, that is, its coverage.
    for (float v : *image.field) in.push_back(std::isfinite(v) ? Acc<2>{v, 1} : Acc<2>{0, 0});
    // Rows go first only when the horizontal-first buffer would pass 16e6 values and the other
    // order is smaller: for 2×4001 to 4000×2, 4001 × 4000 = 16,004,000 against 2 × 2 = 4.
    const bool v_first = double(h) * nw > 16e6 && double(w) * nh < double(h) * nw;
    const auto sums = both_passes(in, w, h, nw, nh, v_first);
    for (std::size_t i = 0; i < sums.size(); ++i) {
      const auto [s, cover] = sums[i];
      // With no finite source under the pixel, the field gets NaN and the RGBA bytes stay at the
      // zeros from the resize.
      if (!(cover > 0)) {
        out.field.push_back(NAN);
        continue;
      }
      const float t = std::clamp(s / cover, 0.0f, 1.0f);
      out.field.push_back(t);
      // The table index is round(t × 255) capped at 255, so t = 0.5 gives 127.5, which rounds to
      // 128, and the pixel reads bytes 512 to 515 of the table.
      const float r = std::isnan(t) ? 0.0f : std::min(255.0f, std::round(t * 255.0f));
      const std::uint8_t* e = image.lut->data() + static_cast<std::size_t>(r) * 4;
      out.rgba[i * 4] = e[0];
      out.rgba[i * 4 + 1] = e[1];
      out.rgba[i * 4 + 2] = e[2];
      // Alpha is scaled by coverage: half coverage of an alpha of 128 gives 64 + 0.5, which
      // becomes 64.
      out.rgba[i * 4 + 3] = byte_of(cover * e[3] + 0.5f);
    }
    return out;
  }
  // Colours are premultiplied by alpha / 255 and alpha is kept as the fourth lane, so a
  // transparent pixel adds no colour to any sum.
  std::vector<Acc<4>> in;
  const std::uint8_t* p = image.rgba->data();
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i, p += 4) {
    const float q = p[3] * 0.003921569f;
    in.push_back({p[0] * q, p[1] * q, p[2] * q, float(p[3])});
  }
  // For RGBA, the vertical pass goes first whenever its intermediate is smaller, with no size
  // threshold; the products are taken in 64 bits so that two 32-bit sizes cannot overflow.
  const auto sums = both_passes(in, w, h, nw, nh, std::uint64_t{w} * nh < std::uint64_t{h} * nw);
  for (std::size_t i = 0; i < sums.size(); ++i) {
    const Acc<4>& c = sums[i];
    // A zero alpha sum leaves all four bytes of the pixel at zero.
    if (!(c[3] > 0)) continue;
    // Un-premultiplies the colour: each colour sum is multiplied by 255 and divided by the alpha
    // sum.
    const float k = 255.0f / c[3];
    for (int ch = 0; ch < 3; ++ch) out.rgba[i * 4 + ch] = byte_of(c[ch] * k + 0.5f);
    out.rgba[i * 4 + 3] = byte_of(c[3] + 0.5f);
  }
  return out;
}

// The expected premultiplied output: each colour byte is combined with its pixel's alpha through
// mul_div_255.
std::vector<std::uint8_t> premultiplied(std::vector<std::uint8_t> px) {
  for (std::size_t i = 0; i < px.size(); i += 4) {
    for (int ch = 0; ch < 3; ++ch) px[i + ch] = std::uint8_t(mul_div_255(px[i + ch], px[i + 3]));
  }
  return px;
}

// ----------------------------------------------------------------------------
// Fixtures: noisy images with masked values, transparent and opaque pixels
// ----------------------------------------------------------------------------

ImageData random_rgba(std::mt19937& rng, std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
  for (auto& b : px) b = std::uint8_t(rng());
  // Each alpha is forced to 0 and then perhaps to 255, each with odds of 1 in 4, so both
  // transparent and opaque pixels appear among the random ones.
  for (std::size_t i = 3; i < px.size(); i += 4) {
    if (rng() % 4 == 0) px[i] = 0;
    if (rng() % 4 == 0) px[i] = 255;
  }
  return ImageData::from_rgba(std::move(px), w, h, false, false);
}

ImageData random_field(std::mt19937& rng, std::uint32_t w, std::uint32_t h) {
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<float> field(std::size_t{w} * h);
  // About one value in ten is NaN, and the rest are uniform in [0, 1).
  for (float& v : field) v = rng() % 10 == 0 ? NAN : unit(rng);
  // The table has 256 entries of 4 bytes each, the full size that the field path needs.
  std::vector<std::uint8_t> lut(1024);
  for (auto& b : lut) b = std::uint8_t(rng());
  ImageData image = random_rgba(rng, w, h);  // the pixels are not read by the field path
  return ImageData::with_field(std::move(image), std::move(field), std::move(lut));
}

// A source size w × h and its target size nw × nh.
struct Size {
  std::uint32_t w, h, nw, nh;
};

// Reductions and enlargements on each axis, one of each against the other, sizes that do not
// divide, single rows and columns, and a few source columns stretched wide enough that the
// field combines its rows first.
const Size SIZES[] = {{300, 200, 257, 173}, {200, 300, 97, 311},  {17, 13, 170, 130},
                      {1000, 3, 41, 9},     {3, 1000, 9, 41},     {64, 64, 64, 64},
                      {1, 1, 5, 3},         {7, 1, 3, 1},         {1, 400, 1, 150},
                      {2, 4001, 4000, 2},   {513, 257, 1024, 100}};

TEST(resample_rows_test, matches_whole_passes_bit_for_bit) {
  std::mt19937 rng(7);
  for (const Size& s : SIZES) {
    for (bool field : {false, true}) {
      const ImageData image = field ? random_field(rng, s.w, s.h) : random_rgba(rng, s.w, s.h);
      const Expected want = reference(image, s.nw, s.nh);
      const ImageData got = image.resampled_to(s.nw, s.nh);
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " -> " << s.nw << "x" << s.nh
                                      << (field ? " field" : " rgba"));
      ASSERT_EQ(got.width, s.nw);
      ASSERT_EQ(got.height, s.nh);
      EXPECT_EQ(*got.rgba, want.rgba);
      if (field) {
        ASSERT_TRUE(got.field);
        ASSERT_EQ(got.field->size(), want.field.size());
        // Bit patterns, so that NaN entries compare equal and -0 differs from +0.
        EXPECT_EQ(std::memcmp(got.field->data(), want.field.data(), want.field.size() * 4), 0);
      }
      // resampled_pixels must give the same bytes as resampled_to when not premultiplying, and
      // those bytes premultiplied when asked to.
      EXPECT_EQ(image.resampled_pixels(s.nw, s.nh, false), want.rgba);
      EXPECT_EQ(image.resampled_pixels(s.nw, s.nh, true), premultiplied(want.rgba));
    }
  }
}

TEST(resample_rows_test, one_thread_and_several_agree) {
  std::mt19937 rng(11);
  const ImageData field = random_field(rng, 700, 500);
  const ImageData rgba = random_rgba(rng, 500, 700);
  // The thread limit is process-wide; it is set to 0 again before the run that is compared with
  // this one.
  set_pool_thread_limit(1);
  const ImageData field_one = field.resampled_to(613, 389);
  const auto rgba_one = rgba.resampled_pixels(389, 613, true);
  set_pool_thread_limit(0);
  EXPECT_EQ(*field.resampled_to(613, 389).rgba, *field_one.rgba);
  EXPECT_EQ(rgba.resampled_pixels(389, 613, true), rgba_one);
}

TEST(resample_rows_test, pixels_alone_pass_nothing_through) {
  // Where resampled_to would hand back the buffer unchanged, there are no resampled pixels.
  ImageData image = ImageData::from_rgba({1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, false, false);
  // A zero target size in either direction gives no pixels at all.
  EXPECT_FALSE(image.resampled_pixels(0, 3, false));
  EXPECT_FALSE(image.resampled_pixels(3, 0, true));
  image.height = 2;  // 8 bytes cannot hold 2 x 2 pixels
  EXPECT_FALSE(image.resampled_pixels(1, 1, false));
}

// ----------------------------------------------------------------------------
// Table index
// ----------------------------------------------------------------------------

std::uint32_t index_by_library_round(float t) {
  // Library rounding: NaN maps to 0, std::round sends halves away from zero, and results of 255 or
  // more are capped at 255.
  if (std::isnan(t)) return 0;
  const float r = std::round(t * 255.0f);
  return r >= 255.0f ? 255u : static_cast<std::uint32_t>(r);
}

TEST(resample_rows_test, table_index_rounds_halves_away_from_zero) {
  // Every float within 200 steps of each decision point (t × 255 = k + 0.5), the ends, and a
  // spread of values between.
  std::vector<float> ts = {0.0f, -0.0f, 1.0f, NAN, std::numeric_limits<float>::denorm_min()};
  for (int k = 0; k < 256; ++k) {
    // Start 200 floats below each tie point t × 255 = k + 0.5 and record 400 floats upward, so
    // every run crosses the tie.
    float t = (k + 0.5f) / 255.0f;
    for (int i = 0; i < 200; ++i) t = std::nextafter(t, 0.0f);
    for (int i = 0; i < 400; ++i, t = std::nextafter(t, 2.0f)) ts.push_back(t);
  }
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int i = 0; i < 100000; ++i) ts.push_back(unit(rng));
  for (float t : ts) {
    // For k = 255 the tie point lies above 1, and those values are skipped.
    if (t > 1.0f) continue;
    ASSERT_EQ(ColorMapper::table_index(t), index_by_library_round(t)) << t;
  }
  // 0.5 / 255 sits on the tie at 0.5, which must go up to index 1.
  EXPECT_EQ(ColorMapper::table_index(0.5f / 255.0f), 1u);  // a tie goes up
}

}  // namespace
}  // namespace corvane
