// The PNG encoder: filter choice, piecewise deflate framing and the APNG chunk sequence.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "codec/png_encode.h"
#include "core/errors.h"
#include "core/pool.h"

namespace corvane::codec {
namespace {

std::vector<std::uint8_t> inflate_all(const std::vector<std::uint8_t>& z, std::size_t expected) {
  std::vector<std::uint8_t> out(expected + 16);
  uLongf len = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &len, z.data(), static_cast<uLong>(z.size())), Z_OK);
  out.resize(len);
  return out;
}

// Undoes the row filters, to compare with the source pixels.
std::vector<std::uint8_t> unfilter(const std::vector<std::uint8_t>& f, std::size_t stride,
                                   std::size_t height) {
  std::vector<std::uint8_t> out(stride * height);
  for (std::size_t r = 0; r < height; ++r) {
    const std::uint8_t type = f[r * (stride + 1)];
    const std::uint8_t* in = &f[r * (stride + 1) + 1];
    std::uint8_t* x = &out[r * stride];
    const std::uint8_t* p = r ? &out[(r - 1) * stride] : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      const int a = i >= 4 ? x[i - 4] : 0, b = p ? p[i] : 0, c = (p && i >= 4) ? p[i - 4] : 0;
      int pred = 0;
      switch (type) {
        case 1:
          pred = a;
          break;
        case 2:
          pred = b;
          break;
        case 3:
          pred = (a + b) / 2;
          break;
        case 4: {
          const int pp = a + b - c, pa = std::abs(pp - a), pb = std::abs(pp - b),
                    pc = std::abs(pp - c);
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
      }
      x[i] = static_cast<std::uint8_t>(in[i] + pred);
    }
  }
  return out;
}

TEST(png_encode_test, pieces_around_the_boundary_join_into_one_stream) {
  std::mt19937 rng(3);
  const std::uint32_t width = 64;  // a filtered row is 257 bytes
  for (std::uint32_t height : {1u, 1020u, 1021u, 2100u}) {
    std::vector<std::uint8_t> px(width * 4 * height);
    for (auto& v : px) v = static_cast<std::uint8_t>(rng() % 7 == 0 ? rng() : 40);
    const auto z = frame_zlib(px.data(), width * 4, height);
    ASSERT_EQ(z[0], 0x78);
    ASSERT_EQ(z[1], 0x9C);
    const std::size_t filtered_size = static_cast<std::size_t>(height) * (width * 4 + 1);
    const auto f = inflate_all(z, filtered_size);  // uncompress checks the Adler-32 too
    ASSERT_EQ(f.size(), filtered_size) << height;
    EXPECT_EQ(unfilter(f, width * 4, height), px) << height;
  }
}

TEST(png_encode_test, uniform_colour_rows_choose_sub_then_up) {
  const std::uint32_t w = 5, h = 3;
  std::vector<std::uint8_t> px;
  for (std::uint32_t i = 0; i < w * h; ++i) px.insert(px.end(), {10, 20, 30, 255});
  const auto f = inflate_all(frame_zlib(px.data(), w * 4, h), h * (w * 4 + 1));
  EXPECT_EQ(f[0], 1);
  EXPECT_EQ(f[w * 4 + 1], 2);
  EXPECT_EQ(f[2 * (w * 4 + 1)], 2);
  std::vector<std::uint8_t> zeros(w * 4 * h, 0);
  const auto fz = inflate_all(frame_zlib(zeros.data(), w * 4, h), h * (w * 4 + 1));
  for (std::uint32_t r = 0; r < h; ++r) EXPECT_EQ(fz[r * (w * 4 + 1)], 0);
}

// The filter of a row as the PNG format scores it: every candidate computed in full, the
// smallest sum of absolute signed bytes, ties to the lower filter number.
std::vector<std::uint8_t> reference_filtered(const std::vector<std::uint8_t>& px,
                                             std::size_t stride, std::size_t height) {
  std::vector<std::uint8_t> out;
  const std::vector<std::uint8_t> zeros(stride, 0);
  for (std::size_t r = 0; r < height; ++r) {
    const std::uint8_t* x = &px[r * stride];
    const std::uint8_t* p = r ? &px[(r - 1) * stride] : zeros.data();
    std::vector<std::uint8_t> rows[5];
    std::uint64_t score[5] = {};
    for (std::size_t i = 0; i < stride; ++i) {
      const int a = i >= 4 ? x[i - 4] : 0, b = p[i], c = i >= 4 ? p[i - 4] : 0;
      const int pp = a + b - c, pa = std::abs(pp - a), pb = std::abs(pp - b), pc = std::abs(pp - c);
      const int paeth = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
      const int pred[5] = {0, a, b, (a + b) / 2, paeth};
      for (int t = 0; t < 5; ++t) {
        const auto v = static_cast<std::uint8_t>(x[i] - pred[t]);
        rows[t].push_back(v);
        score[t] += v < 128 ? v : 256 - v;
      }
    }
    const int best = static_cast<int>(std::min_element(score, score + 5) - score);
    out.push_back(static_cast<std::uint8_t>(best));
    out.insert(out.end(), rows[best].begin(), rows[best].end());
  }
  return out;
}

// Plain backgrounds, noise, half-noise rows and rows copied from above with a run recoloured
// or a few bytes changed: spans that equal the row above without repeating the pixel to
// their left must still be scored in full.
TEST(png_encode_test, filter_choice_matches_full_scoring) {
  std::mt19937 rng(11);
  for (std::uint32_t width : {1u, 3u, 16u, 17u, 65u, 130u, 700u}) {
    const std::size_t stride = width * 4, height = 40;
    std::vector<std::uint8_t> px(stride * height);
    for (std::size_t r = 0; r < height; ++r) {
      std::uint8_t* row = &px[r * stride];
      const std::uint8_t bg[4] = {std::uint8_t(rng() % 2 ? 255 : rng()), 255, 255, 255};
      switch (rng() % 6) {
        case 0:  // one colour, maybe the one above
          for (std::size_t i = 0; i < stride; ++i) row[i] = bg[i % 4];
          break;
        case 1:  // noise
          for (std::size_t i = 0; i < stride; ++i) row[i] = static_cast<std::uint8_t>(rng());
          break;
        case 2:  // noise, then one colour
          for (std::size_t i = 0; i < stride; ++i) {
            row[i] = i < stride / 2 ? static_cast<std::uint8_t>(rng()) : bg[i % 4];
          }
          break;
        case 3: {  // the row above with a run of pixels recoloured
          const std::size_t from = rng() % width * 4, to = std::min(stride, from + rng() % 80);
          for (std::size_t i = 0; i < stride; ++i) {
            row[i] = r ? row[i - stride] : bg[i % 4];
            if (i >= from && i < to) row[i] = static_cast<std::uint8_t>(bg[i % 4] + 99);
          }
          break;
        }
        default:  // the row above (or a background) with a few bytes changed
          for (std::size_t i = 0; i < stride; ++i) row[i] = r ? row[i - stride] : bg[i % 4];
          for (int n = static_cast<int>(rng() % 4); n > 0; --n) {
            row[rng() % stride] = static_cast<std::uint8_t>(rng());
          }
      }
    }
    const auto f = inflate_all(frame_zlib(px.data(), stride, height), height * (stride + 1));
    EXPECT_EQ(f, reference_filtered(px, stride, height)) << width;
  }
}

// An image and how its pixels are made.
struct ImageCase {
  std::string name;
  std::uint32_t width, height;
  std::function<std::uint8_t(std::size_t x, std::size_t y, std::size_t channel)> pixel;
};

std::vector<std::uint8_t> pixels_of(const ImageCase& c) {
  std::vector<std::uint8_t> px(std::size_t{c.width} * c.height * 4);
  for (std::size_t y = 0; y < c.height; ++y) {
    for (std::size_t x = 0; x < c.width; ++x) {
      for (std::size_t k = 0; k < 4; ++k) px[(y * c.width + x) * 4 + k] = c.pixel(x, y, k);
    }
  }
  return px;
}

// Noise that is a pure function of its position, so a case can be built in any order.
std::uint8_t hashed(std::size_t x, std::size_t y, std::size_t k) {
  std::uint64_t v = (x * 0x9E3779B97F4A7C15ull) ^ (y * 0xC2B2AE3D27D4EB4Full) ^ (k << 7);
  v ^= v >> 29;
  v *= 0xBF58476D1CE4E5B9ull;
  return static_cast<std::uint8_t>(v >> 40);
}

std::vector<ImageCase> image_cases() {
  return {
      {"blank page", 1280, 96, [](auto, auto, auto) { return std::uint8_t{255}; }},
      {"all zero", 300, 200, [](auto, auto, auto) { return std::uint8_t{0}; }},
      {"uniform colour", 333, 100,
       [](auto, auto, std::size_t k) { return std::uint8_t(10 * k + 10 + (k == 3) * 205); }},
      {"horizontal gradient", 700, 60,
       [](std::size_t x, auto, std::size_t k) {
         return std::uint8_t(k == 3 ? 255 : x * (k + 1) / 3);
       }},
      {"vertical gradient", 90, 600,
       [](auto, std::size_t y, std::size_t k) { return std::uint8_t(k == 3 ? 255 : y / 2 + k); }},
      {"noise", 256, 256, hashed},
      // Filtered size 513 × 511 = 262143: one byte short of two pieces.
      {"one byte under a piece", 128, 511,
       [](std::size_t x, std::size_t y, std::size_t k) {
         return y % 50 < 3 ? hashed(x, y, k) : std::uint8_t{255};
       }},
      // Filtered size 5 × 52429 = 262145: the second piece is the last byte.
      {"one byte over a piece", 1, 52429,
       [](std::size_t, std::size_t y, std::size_t k) {
         return std::uint8_t(y > 52400 ? hashed(0, y, k) : 255);
       }},
      {"no rows", 3, 0, hashed},
      {"one pixel", 1, 1, [](auto, auto, std::size_t k) { return std::uint8_t(k * 60 + 1); }},
      // Pieces start and end in the middle of the row.
      {"one very wide row", 200000, 1,
       [](std::size_t x, auto, std::size_t k) {
         return (x / 5000) % 2 ? hashed(x, 0, k) : std::uint8_t{255};
       }},
      // A band of one colour over the border between the first two pieces (row 65.5), in noise.
      {"run across a piece border", 1000, 200,
       [](std::size_t x, std::size_t y, std::size_t k) {
         if (y >= 60 && y < 72) return std::uint8_t(k == 0 || k == 3 ? 255 : 0);
         return y % 2 ? hashed(x, y, k) : std::uint8_t{255};
       }},
  };
}

TEST(png_encode_test, images_inflate_to_their_filtered_rows) {
  for (const ImageCase& c : image_cases()) {
    const std::vector<std::uint8_t> px = pixels_of(c);
    const std::size_t stride = std::size_t{c.width} * 4;
    const auto z = frame_zlib(px.data(), stride, c.height);
    // uncompress checks the blocks, the markers between pieces and the joined Adler-32.
    const auto f = inflate_all(z, c.height * (stride + 1));
    EXPECT_TRUE(f == reference_filtered(px, stride, c.height)) << c.name;
  }
}

// Pieces are compressed on whichever thread takes them, with that thread's buffers: one thread
// or several, and several callers at once, give the same bytes.
TEST(png_encode_test, same_stream_on_any_thread_count_and_from_concurrent_callers) {
  const std::vector<ImageCase> cases = image_cases();
  std::vector<std::vector<std::uint8_t>> pixels, serial;
  set_pool_thread_limit(1);
  for (const ImageCase& c : cases) {
    pixels.push_back(pixels_of(c));
    serial.push_back(frame_zlib(pixels.back().data(), std::size_t{c.width} * 4, c.height));
  }
  set_pool_thread_limit(0);
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
          const std::size_t i = (k + t) % cases.size();
          const auto z =
              frame_zlib(pixels[i].data(), std::size_t{cases[i].width} * 4, cases[i].height);
          mismatches[t] += z != serial[i];
        }
      }
    });
  }
  for (auto& c : callers) c.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "caller " << t;
}

std::vector<std::string> chunk_types(const std::vector<std::uint8_t>& file) {
  std::vector<std::string> types;
  std::size_t at = 8;
  while (at + 8 <= file.size()) {
    const std::uint32_t len =
        (file[at] << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    types.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
    at += 12 + len;
  }
  EXPECT_EQ(at, file.size());
  return types;
}

TEST(png_encode_test, single_image_chunk_order) {
  const std::vector<std::uint8_t> px = {1, 2, 3, 4};
  EXPECT_EQ(chunk_types(encode_png(px.data(), px.size(), 1, 1, ppm_from_dpi(200))),
            (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
  EXPECT_EQ(chunk_types(encode_png(px.data(), px.size(), 1, 1, std::nullopt)),
            (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(ppm_from_dpi(200), 7874u);
}

// The kind and message of the error `call` throws; an empty message when it throws none.
template <typename Call>
std::pair<ErrorKind, std::string> error_of(Call call) {
  try {
    call();
  } catch (const Error& e) {
    return {e.kind(), e.what()};
  }
  return {ErrorKind::Internal, ""};
}

TEST(png_encode_test, bad_sizes_are_reported) {
  const std::vector<std::uint8_t> px(16, 0);
  EXPECT_THROW(encode_png(px.data(), px.size(), 0, 0, std::nullopt), std::exception);
  EXPECT_THROW(encode_png(px.data(), px.size() - 1, 2, 2, std::nullopt), std::exception);
  // The encoder's own check names the part of the file it could not write.
  EXPECT_EQ(error_of([&] { encode_png(px.data(), px.size() - 1, 2, 2, std::nullopt); }),
            (std::pair{ErrorKind::Internal,
                       std::string("png data: pixel buffer is 15 bytes, expected 16 for 2 x 2")}));
  EXPECT_EQ(error_of([] { check_frame_len(39999, 400, 100, 100, true, 1); }),
            (std::pair{ErrorKind::Value,
                       std::string("frame 1 is 39999 bytes, expected 40000 for 100 x 100")}));
  EXPECT_EQ(
      error_of([] { check_frame_len(3, 4, 1, 1, false, 0); }),
      (std::pair{ErrorKind::Value, std::string("pixel buffer is 3 bytes, expected 4 for 1 x 1")}));
  EXPECT_NO_THROW(check_frame_len(4, 4, 1, 1, false, 0));
  // stride × height = 2^64 must not wrap to 0 and accept an empty buffer.
  EXPECT_EQ(
      error_of([] { check_frame_len(0, std::size_t{1} << 62, 1, 4, false, 0); }),
      (std::pair{ErrorKind::Value,
                 std::string("pixel buffer is 0 bytes, expected 18446744073709551616 for 1 x 4")}));
}

TEST(png_encode_test, apng_sequence_numbers) {
  std::vector<std::uint8_t> a(4, 1), b(4, 2), c(4, 3);
  const auto file = encode_apng({a.data(), b.data(), c.data()}, 1, 1, 7874, 1, 10, 0);
  EXPECT_EQ(chunk_types(file), (std::vector<std::string>{"IHDR", "pHYs", "acTL", "fcTL", "IDAT",
                                                         "fcTL", "fdAT", "fcTL", "fdAT", "IEND"}));
  // Sequence numbers of fcTL/fdAT chunks in file order: 0, 1, 2, 3, 4.
  std::vector<std::uint32_t> seq;
  std::size_t at = 8;
  while (at + 8 <= file.size()) {
    const std::uint32_t len =
        (file[at] << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    if (type == "fcTL" || type == "fdAT") {
      const std::uint8_t* d = &file[at + 8];
      seq.push_back((d[0] << 24) | (d[1] << 16) | (d[2] << 8) | d[3]);
    }
    if (type == "acTL") EXPECT_EQ(file[at + 11], 3);
    at += 12 + len;
  }
  EXPECT_EQ(seq, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace corvane::codec
