// The resampler's weights, its pass-through cases and the embedded image size rule.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/image.h"
#include "core/image_resolution.h"
#include "core/resample.h"

namespace corvane {
namespace {

TEST(resample_test, box_filter_three_to_two) {
  const AxisTaps taps = AxisTaps::box_filter(3, 2);
  ASSERT_EQ(taps.offsets, (std::vector<std::uint32_t>{0, 2, 4}));
  const std::uint32_t index[] = {0, 1, 1, 2};
  const float weight[] = {2.0f / 3, 1.0f / 3, 1.0f / 3, 2.0f / 3};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(taps.taps[i].index, index[i]);
    EXPECT_NEAR(taps.taps[i].weight, weight[i], 1e-6);
  }
}

TEST(resample_test, box_filter_identity_and_enlargement) {
  const AxisTaps same = AxisTaps::box_filter(4, 4);
  ASSERT_EQ(same.offsets, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(same.taps[i].index, i);
    EXPECT_EQ(same.taps[i].weight, 1.0f);
  }
  // 2 to 3: the middle destination straddles the source boundary and blends both halves.
  const AxisTaps up = AxisTaps::box_filter(2, 3);
  ASSERT_EQ(up.offsets, (std::vector<std::uint32_t>{0, 1, 3, 4}));
  EXPECT_EQ(up.taps[0].index, 0u);
  EXPECT_EQ(up.taps[1].index, 0u);
  EXPECT_EQ(up.taps[2].index, 1u);
  EXPECT_NEAR(up.taps[1].weight, 0.5f, 1e-6);
  EXPECT_EQ(up.taps[3].index, 1u);
}

TEST(resample_test, zero_sizes_and_malformed_buffers_pass_through) {
  ImageData image;
  image.rgba = std::make_shared<const std::vector<std::uint8_t>>(
      std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
  image.width = 2;
  image.height = 1;
  for (auto [w, h] : {std::pair{0u, 3u}, std::pair{3u, 0u}}) {
    const ImageData out = image.resampled_to(w, h);
    EXPECT_EQ(out.width, w);
    EXPECT_EQ(out.height, h);
    EXPECT_EQ(*out.rgba, *image.rgba);
    EXPECT_FALSE(out.field);
  }
  ImageData short_one = image;
  short_one.height = 2;  // 8 bytes cannot hold 2 x 2 pixels
  EXPECT_EQ(*short_one.resampled_to(1, 1).rgba, *image.rgba);
  ImageData huge = image;
  huge.width = huge.height = 4294967295u;
  EXPECT_EQ(*huge.resampled_to(5, 5).rgba, *image.rgba);
}

TEST(resample_test, field_needs_a_full_table) {
  ImageData image;
  image.rgba = std::make_shared<const std::vector<std::uint8_t>>(
      std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255});
  image.width = 2;
  image.height = 1;
  // A table that is not 1024 bytes: the colours are averaged instead of the field.
  const ImageData mapped =
      ImageData::with_field(image, {0.0f, 1.0f}, std::vector<std::uint8_t>(1020, 9));
  const ImageData out = mapped.resampled_to(1, 1);
  EXPECT_EQ(*out.rgba, (std::vector<std::uint8_t>{128, 0, 128, 255}));
  EXPECT_FALSE(out.field);
}

TEST(resample_test, field_result_keeps_field_and_table) {
  ImageData image;
  image.rgba = std::make_shared<const std::vector<std::uint8_t>>(8, 0);
  image.width = 2;
  image.height = 1;
  std::vector<std::uint8_t> table(1024);
  for (int i = 0; i < 256; ++i) table[i * 4] = table[i * 4 + 3] = static_cast<std::uint8_t>(i);
  const ImageData out = ImageData::with_field(image, {0.5f, NAN}, table).resampled_to(1, 1);
  ASSERT_TRUE(out.field && out.lut);
  EXPECT_EQ(*out.field, (std::vector<float>{0.5f}));
  EXPECT_EQ(*out.lut, table);
  // Entry 128, alpha 128 scaled by the half coverage.
  EXPECT_EQ(*out.rgba, (std::vector<std::uint8_t>{128, 0, 0, 64}));
}

ImageData blank(std::uint32_t w, std::uint32_t h) {
  ImageData image;
  image.width = w;
  image.height = h;
  return image;
}

TEST(resample_test, embedded_size_rule) {
  const AffineMatrix id;
  EXPECT_EQ(embedded_image_size(blank(100, 50), 10, 10, id, 144), (PixelSize{20, 20}));
  EXPECT_EQ(embedded_image_size(blank(10, 10), 10, 10, id, 200), (PixelSize{10, 10}));
  EXPECT_EQ(embedded_image_size(blank(0, 10), 10, 10, id, 72), (PixelSize{0, 10}));
  EXPECT_EQ(embedded_image_size(blank(2, 2), 5000, 5000, id, 72), (PixelSize{4000, 4000}));
  // Rounding after the scale may leave the product a little above the cap, as the rule says.
  EXPECT_EQ(embedded_image_size(blank(2, 2), 5000, 3300, id, 72), (PixelSize{4924, 3250}));
}

TEST(resample_test, thin_targets_stay_within_the_cap) {
  const AffineMatrix id;
  // 1e12 x 1 would scale to 4e9 x 0.004, and raising the short side to 1 pixel would leave
  // 4e9 pixels: the long side is held at the cap.
  EXPECT_EQ(embedded_image_size(blank(2, 1), 1e12, 1, id, 72), (PixelSize{16000000, 1}));
  EXPECT_EQ(embedded_image_size(blank(1, 2), 1, 1e12, id, 72), (PixelSize{1, 16000000}));
  const AffineMatrix stretch{1e9, 0, 0, 1, 0, 0};
  const PixelSize s = embedded_image_size(blank(2, 1), 1e3, 1, stretch, 72);
  EXPECT_LE(static_cast<double>(s.width) * s.height, 16e6);
}

}  // namespace
}  // namespace corvane
