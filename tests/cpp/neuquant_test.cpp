// The GIF colour quantizer against a plain transcription of NeuQuant and of nearest-entry
// mapping: the fast loops must give the same palettes and indices.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "neuquant_p.h"

namespace corvane::raster {
namespace {

using Palette = std::vector<std::array<std::uint8_t, 3>>;

// NeuQuant with one neuron per row of (r, g, b), scanning neighbours alternately above and
// below the winner as in the published code.
Palette reference_neuquant(const std::uint8_t* rgba, std::size_t pixels, int factor) {
  constexpr int N = 256;
  int net[N][3], freq[N], bias[N], radpower[N] = {};
  for (int i = 0; i < N; ++i) {
    net[i][0] = net[i][1] = net[i][2] = (i << 12) / N;
    freq[i] = 65536 / N;
    bias[i] = 0;
  }
  auto set_radpower = [&](int rad, int alpha) {
    for (int i = 0; i < rad; ++i) radpower[i] = alpha * (((rad * rad - i * i) * 256) / (rad * rad));
  };
  if (pixels > 0) {
    factor = std::clamp(factor, 1, 30);
    const int alphadec = 30 + (factor - 1) / 3;
    const std::size_t samples = pixels / static_cast<std::size_t>(factor);
    const std::size_t delta = std::max<std::size_t>(1, samples / 100);
    int alpha = 1024, radius = 32 * 64;
    int rad = radius >> 6;
    if (rad <= 1) rad = 0;
    set_radpower(rad, alpha);
    std::size_t step = 503;
    for (std::size_t prime : {499, 491, 487, 503}) {
      if (pixels % prime != 0) {
        step = prime;
        break;
      }
    }
    std::size_t pos = 0;
    for (std::size_t s = 1; s <= samples; ++s) {
      const std::uint8_t* p = rgba + pos * 4;
      const int c[3] = {p[0] << 4, p[1] << 4, p[2] << 4};
      int bestd = 0x7FFFFFFF, bestbiasd = bestd, bestpos = -1, bestbiaspos = -1;
      for (int i = 0; i < N; ++i) {
        const int dist =
            std::abs(net[i][0] - c[0]) + std::abs(net[i][1] - c[1]) + std::abs(net[i][2] - c[2]);
        if (dist < bestd) {
          bestd = dist;
          bestpos = i;
        }
        const int biasdist = dist - (bias[i] >> 12);
        if (biasdist < bestbiasd) {
          bestbiasd = biasdist;
          bestbiaspos = i;
        }
        const int betafreq = freq[i] >> 10;
        freq[i] -= betafreq;
        bias[i] += betafreq << 10;
      }
      freq[bestpos] += 64;
      bias[bestpos] -= 65536;
      const int j0 = bestbiaspos;
      for (int k = 0; k < 3; ++k) net[j0][k] -= (alpha * (net[j0][k] - c[k])) / 1024;
      if (rad) {
        const int lo = std::max(j0 - rad, -1), hi = std::min(j0 + rad, N);
        int j = j0 + 1, k = j0 - 1, m = 1;
        while (j < hi || k > lo) {
          const int a = radpower[m++];
          if (j < hi) {
            for (int ch = 0; ch < 3; ++ch) net[j][ch] -= (a * (net[j][ch] - c[ch])) / (1 << 18);
            ++j;
          }
          if (k > lo) {
            for (int ch = 0; ch < 3; ++ch) net[k][ch] -= (a * (net[k][ch] - c[ch])) / (1 << 18);
            --k;
          }
        }
      }
      pos = (pos + step) % pixels;
      if (s % delta == 0) {
        alpha -= alpha / alphadec;
        radius -= radius / 30;
        rad = radius >> 6;
        if (rad <= 1) rad = 0;
        set_radpower(rad, alpha);
      }
    }
  }
  Palette out(N);
  for (int i = 0; i < N; ++i) {
    for (int k = 0; k < 3; ++k) {
      out[i][k] = static_cast<std::uint8_t>(std::clamp((net[i][k] + 8) >> 4, 0, 255));
    }
  }
  return out;
}

std::uint8_t reference_nearest(const Palette& palette, const std::uint8_t* p) {
  int best = 0, best_d = 0x7FFFFFFF;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = palette[i][0] - p[0], dg = palette[i][1] - p[1], db = palette[i][2] - p[2];
    if (dr * dr + dg * dg + db * db < best_d) {
      best_d = dr * dr + dg * dg + db * db;
      best = static_cast<int>(i);
    }
  }
  return static_cast<std::uint8_t>(best);
}

// Pixels drawn from `colors` random colours, in runs of 1 to `run` pixels, so that the
// memo of the mapping sees both repeats and misses; alpha varies and must be ignored.
std::vector<std::uint8_t> random_pixels(std::size_t pixels, int colors, int run, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::array<std::uint8_t, 3>> table(static_cast<std::size_t>(colors));
  for (auto& c : table) c = {std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng())};
  std::vector<std::uint8_t> out(pixels * 4);
  for (std::size_t i = 0; i < pixels;) {
    const auto& c = table[rng() % table.size()];
    for (std::size_t n = 1 + rng() % static_cast<unsigned>(run); n > 0 && i < pixels; --n, ++i) {
      std::copy(c.begin(), c.end(), &out[i * 4]);
      out[i * 4 + 3] = static_cast<std::uint8_t>(rng());
    }
  }
  return out;
}

struct Case {
  std::size_t pixels;
  int colors, run, factor;
};

// Pixel counts that are multiples of the first sampling primes (499 · 491, 499 · 10) take
// another step; fewer pixels than the sampling factor learn nothing; factors outside 1..30
// are clamped.
const Case CASES[] = {
    {1, 1000, 1, 10},      {7, 1000, 1, 10},     {20000, 40, 1, 1},
    {4990, 5000, 1, 10},   {245009, 600, 9, 10}, {30001, 20000, 3, 1},
    {12345, 20000, 1, 30}, {9000, 300, 5, 0},    {9000, 300, 5, 99},
};

TEST(neuquant_test, palette_matches_reference) {
  unsigned seed = 1;
  for (const Case& c : CASES) {
    const auto rgba = random_pixels(c.pixels, c.colors, c.run, seed++);
    EXPECT_EQ(neuquant_palette(rgba.data(), c.pixels, c.factor),
              reference_neuquant(rgba.data(), c.pixels, c.factor))
        << c.pixels << " pixels, factor " << c.factor;
  }
}

TEST(neuquant_test, many_colours_map_to_nearest_entry) {
  unsigned seed = 100;
  for (const Case& c : CASES) {
    if (c.colors <= 256) continue;
    const auto rgba = random_pixels(c.pixels, c.colors, c.run, seed++);
    const IndexedFrame frame = quantize_frame(rgba.data(), c.pixels, 10);
    if (c.pixels < 257) continue;  // too few pixels for more than 256 colours
    ASSERT_EQ(frame.palette, reference_neuquant(rgba.data(), c.pixels, 10));
    ASSERT_EQ(frame.indices.size(), c.pixels);
    for (std::size_t i = 0; i < c.pixels; ++i) {
      ASSERT_EQ(frame.indices[i], reference_nearest(frame.palette, &rgba[i * 4]))
          << "pixel " << i << " of " << c.pixels;
    }
  }
}

// Up to 256 distinct colours keep exactly those colours in order of first appearance; the
// 257th sends the frame to NeuQuant.
TEST(neuquant_test, exact_palette_up_to_256_colours) {
  for (int colors : {1, 2, 255, 256, 257}) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 3 * colors; ++i) {
      const int c = (i * 7) % colors;  // every colour appears, out of order, three times
      rgba.insert(rgba.end(), {std::uint8_t(c), std::uint8_t(c * 3), std::uint8_t(c >> 8), 255});
    }
    const std::size_t pixels = rgba.size() / 4;
    const IndexedFrame frame = quantize_frame(rgba.data(), pixels, 10);
    ASSERT_EQ(frame.palette.size(), static_cast<std::size_t>(std::min(colors, 256))) << colors;
    if (colors == 257) {
      EXPECT_EQ(frame.palette, reference_neuquant(rgba.data(), pixels, 10));
      continue;
    }
    std::vector<std::array<std::uint8_t, 3>> first_seen;
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::array<std::uint8_t, 3> c = {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]};
      if (std::find(first_seen.begin(), first_seen.end(), c) == first_seen.end()) {
        first_seen.push_back(c);
      }
      EXPECT_EQ(frame.palette[frame.indices[i]], c);
    }
    EXPECT_EQ(Palette(frame.palette.begin(), frame.palette.begin() + colors), first_seen);
  }
}

}  // namespace
}  // namespace corvane::raster
