// NeuQuant (Dekker 1994): a self-organising map of 256 colours learned from sampled pixels,
// plus the exact palette of frames with few colours and nearest-entry mapping.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/simd.h"

#include "neuquant_p.h"

namespace corvane::raster {

namespace {

constexpr int NET_SIZE = 256;
constexpr int CYCLES = 100;         // learning rate and radius shrink this many times
constexpr int NET_BIAS_SHIFT = 4;   // colour values are kept with 4 fraction bits
constexpr int INT_BIAS_SHIFT = 16;  // frequencies and biases in 16.16
constexpr int INT_BIAS = 1 << INT_BIAS_SHIFT;
constexpr int GAMMA_SHIFT = 10;
constexpr int BETA_SHIFT = 10;
constexpr int BETA = INT_BIAS >> BETA_SHIFT;  // 1/1024 of the frequency per step
constexpr int BETA_GAMMA = INT_BIAS << (GAMMA_SHIFT - BETA_SHIFT);
constexpr int RADIUS_BIAS_SHIFT = 6;
constexpr int RADIUS_BIAS = 1 << RADIUS_BIAS_SHIFT;
constexpr int INIT_RADIUS = (NET_SIZE >> 3) * RADIUS_BIAS;
constexpr int RADIUS_DEC = 30;
constexpr int ALPHA_BIAS_SHIFT = 10;
constexpr int INIT_ALPHA = 1 << ALPHA_BIAS_SHIFT;
constexpr int RAD_BIAS_SHIFT = 8;
constexpr int RAD_BIAS = 1 << RAD_BIAS_SHIFT;
constexpr int ALPHA_RAD_BIAS = 1 << (ALPHA_BIAS_SHIFT + RAD_BIAS_SHIFT);
// Sampling steps through the image; a prime that does not divide the length visits pixels
// spread over the whole frame.
constexpr int PRIMES[4] = {499, 491, 487, 503};

// Learning and mapping spend nearly all their time in loops over the 256 entries. With AVX2
// they run eight lanes at a time and absolute values and 32-bit minima are single
// instructions, which more than halves their time; a second copy for such processors is
// chosen when the module loads. Integer arithmetic gives the same results either way.

class Network {
 public:
  Network() {
    for (int i = 0; i < NET_SIZE; ++i) {
      const int v = (i << (NET_BIAS_SHIFT + 8)) / NET_SIZE;
      net_r_[i] = net_g_[i] = net_b_[i] = v;
      freq_[i] = INT_BIAS / NET_SIZE;
      bias_[i] = 0;
    }
  }

  // Learns from pixels / `sample_factor` samples, visited with a prime step.
  void learn(const std::uint8_t* rgba, std::size_t pixels, int sample_factor);

  std::vector<std::array<std::uint8_t, 3>> palette() const {
    std::vector<std::array<std::uint8_t, 3>> out(NET_SIZE);
    for (int i = 0; i < NET_SIZE; ++i) {
      const int channels[3] = {net_r_[i], net_g_[i], net_b_[i]};
      for (int k = 0; k < 3; ++k) {
        const int v = (channels[k] + (1 << (NET_BIAS_SHIFT - 1))) >> NET_BIAS_SHIFT;
        out[i][k] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    }
    return out;
  }

 private:
  void set_rad_power(int rad, int alpha) {
    for (int i = 0; i < rad; ++i) {
      rad_power_[i] = alpha * (((rad * rad - i * i) * RAD_BIAS) / (rad * rad));
    }
  }

  // The winning neuron for a colour: the closest one after the bias that favours neurons that
  // rarely win; frequencies and biases move towards the winner.
  //
  // Each distance is packed with its index as distance × 256 + index, so one minimum finds the
  // lowest distance and, among equals, the lowest index. |bias| < 2^31 keeps bias >> 12 within
  // ±2^19, so the packed values stay far inside int.
  int contest(int r, int g, int b) {
    int best_packed = 0x7FFFFFFF, best_bias_packed = 0x7FFFFFFF;
    for (int i = 0; i < NET_SIZE; ++i) {
      const int dist = std::abs(net_r_[i] - r) + std::abs(net_g_[i] - g) + std::abs(net_b_[i] - b);
      const int bias_dist = dist - (bias_[i] >> (INT_BIAS_SHIFT - NET_BIAS_SHIFT));
      best_packed = std::min(best_packed, dist * NET_SIZE + i);
      best_bias_packed = std::min(best_bias_packed, bias_dist * NET_SIZE + i);
    }
    // Every frequency decays by a 1/1024 share, rounded down, and its bias takes what it
    // lost: a no-op below 1024, so only the few neurons at or above it are visited.
    for (int k = 0; k < active_count_;) {
      const int i = active_[k];
      const int beta_freq = freq_[i] >> BETA_SHIFT;
      freq_[i] -= beta_freq;
      bias_[i] += beta_freq << GAMMA_SHIFT;
      if (freq_[i] < DECAY_MIN) {
        active_[k] = active_[--active_count_];
        in_active_[i] = false;
      } else {
        ++k;
      }
    }
    const int best = best_packed & (NET_SIZE - 1);
    freq_[best] += BETA;
    bias_[best] -= BETA_GAMMA;
    if (freq_[best] >= DECAY_MIN && !in_active_[best]) {
      in_active_[best] = true;
      active_[active_count_++] = best;
    }
    return best_bias_packed & (NET_SIZE - 1);
  }

  void alter_single(int alpha, int i, int r, int g, int b) {
    net_r_[i] -= (alpha * (net_r_[i] - r)) / INIT_ALPHA;
    net_g_[i] -= (alpha * (net_g_[i] - g)) / INIT_ALPHA;
    net_b_[i] -= (alpha * (net_b_[i] - b)) / INIT_ALPHA;
  }

  // Neighbours within `rad` of the winner move towards the colour, less the farther they are.
  void alter_neighbours(int rad, int i, int r, int g, int b) {
    const int lo = std::max(i - rad, -1), hi = std::min(i + rad, NET_SIZE);
    auto pull = [&](int n, int a) {
      net_r_[n] -= (a * (net_r_[n] - r)) / ALPHA_RAD_BIAS;
      net_g_[n] -= (a * (net_g_[n] - g)) / ALPHA_RAD_BIAS;
      net_b_[n] -= (a * (net_b_[n] - b)) / ALPHA_RAD_BIAS;
    };
    // Each neighbour moves once and independently, so the two sides run as separate loops
    // that vectorize.
    for (int m = 1; i + m < hi; ++m) pull(i + m, rad_power_[m]);
    for (int m = 1; i - m > lo; ++m) pull(i - m, rad_power_[m]);
  }

  // Neuron colours with NET_BIAS_SHIFT fraction bits, one array per channel.
  int net_r_[NET_SIZE], net_g_[NET_SIZE], net_b_[NET_SIZE];
  std::array<int, NET_SIZE> freq_;
  std::array<int, NET_SIZE> bias_;
  std::array<int, NET_SIZE> rad_power_{};
  // Neurons whose frequency is at least DECAY_MIN, the only ones the decay changes.
  static constexpr int DECAY_MIN = 1 << BETA_SHIFT;
  std::array<std::uint8_t, NET_SIZE> active_{};
  std::array<bool, NET_SIZE> in_active_{};
  int active_count_ = 0;
};

VECTOR_CLONES void Network::learn(const std::uint8_t* rgba, std::size_t pixels, int sample_factor) {
  const int alpha_dec = 30 + (sample_factor - 1) / 3;
  const std::size_t samples = pixels / static_cast<std::size_t>(sample_factor);
  std::size_t delta = samples / CYCLES;
  if (delta == 0) delta = 1;
  int alpha = INIT_ALPHA;
  int radius = INIT_RADIUS;
  int rad = radius >> RADIUS_BIAS_SHIFT;
  if (rad <= 1) rad = 0;
  set_rad_power(rad, alpha);
  std::size_t step = PRIMES[3];
  for (int prime : PRIMES) {
    if (pixels % static_cast<std::size_t>(prime) != 0) {
      step = static_cast<std::size_t>(prime);
      break;
    }
  }
  std::size_t pos = 0;
  for (std::size_t i = 0; i < samples;) {
    const std::uint8_t* p = rgba + pos * 4;
    const int r = p[0] << NET_BIAS_SHIFT, g = p[1] << NET_BIAS_SHIFT, b = p[2] << NET_BIAS_SHIFT;
    const int j = contest(r, g, b);
    alter_single(alpha, j, r, g, b);
    if (rad) alter_neighbours(rad, j, r, g, b);
    pos += step;
    if (pos >= pixels) pos %= pixels;
    ++i;
    if (i % delta == 0) {
      alpha -= alpha / alpha_dec;
      radius -= radius / RADIUS_DEC;
      rad = radius >> RADIUS_BIAS_SHIFT;
      if (rad <= 1) rad = 0;
      set_rad_power(rad, alpha);
    }
  }
}

inline std::uint32_t rgb_key(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// The palette entry closest to each pixel in squared RGB distance; ties take the lower index.
// Frames repeat colours heavily, in runs and across the frame: a direct-mapped memo of
// colour -> entry, recomputed on a miss, gives the same entries as searching for every pixel.
VECTOR_CLONES void map_to_palette(const std::vector<std::array<std::uint8_t, 3>>& palette,
                                  const std::uint8_t* rgba, std::size_t pixels,
                                  std::uint8_t* indices) {
  // Channels one array each; a distance (at most 3 x 255^2 < 2^18) packed with its index as
  // distance x 256 + index, so one minimum finds the lowest distance and then the lowest index.
  const int n = static_cast<int>(palette.size());
  int pr[NET_SIZE], pg[NET_SIZE], pb[NET_SIZE];
  for (int i = 0; i < n; ++i) {
    pr[i] = palette[i][0];
    pg[i] = palette[i][1];
    pb[i] = palette[i][2];
  }
  constexpr std::uint32_t MEMO = 1u << 16;
  std::vector<std::uint32_t> memo_keys(MEMO, 0);
  std::vector<std::uint8_t> memo_values(MEMO, 0);
  std::uint32_t last_key = 0;
  std::uint8_t last_index = 0;
  for (std::size_t k = 0; k < pixels; ++k) {
    const std::uint8_t* p = rgba + k * 4;
    const std::uint32_t key = rgb_key(p) | 1u << 24;
    if (key != last_key) {
      const std::uint32_t slot = (key * 2654435761u) >> 16;
      if (memo_keys[slot] != key) {
        const int r = p[0], g = p[1], b = p[2];
        int best = 0x7FFFFFFF;
        for (int i = 0; i < n; ++i) {
          const int dr = pr[i] - r, dg = pg[i] - g, db = pb[i] - b;
          best = std::min(best, (dr * dr + dg * dg + db * db) * NET_SIZE + i);
        }
        memo_keys[slot] = key;
        memo_values[slot] = static_cast<std::uint8_t>(best & (NET_SIZE - 1));
      }
      last_key = key;
      last_index = memo_values[slot];
    }
    indices[k] = last_index;
  }
}

}  // namespace

std::vector<std::array<std::uint8_t, 3>> neuquant_palette(const std::uint8_t* rgba,
                                                          std::size_t pixels, int sample_factor) {
  Network net;
  if (pixels > 0) net.learn(rgba, pixels, std::clamp(sample_factor, 1, 30));
  return net.palette();
}

IndexedFrame quantize_frame(const std::uint8_t* rgba, std::size_t pixels, int sample_factor) {
  IndexedFrame out;
  out.indices.resize(pixels);
  // Exact path: at most 256 distinct colours keep their values. Open addressing over 1024
  // slots stays sparse with 257 keys; a key carries bit 24 so that 0 marks an empty slot.
  constexpr std::uint32_t SLOTS = 1024;
  std::vector<std::uint32_t> keys(SLOTS, 0);
  std::vector<std::uint8_t> values(SLOTS, 0);
  bool fits = true;
  std::uint32_t last_key = 0;
  std::uint8_t last_index = 0;
  for (std::size_t i = 0; i < pixels && fits; ++i) {
    const std::uint32_t key = rgb_key(rgba + i * 4) | 1u << 24;
    if (key != last_key) {
      std::uint32_t slot = (key * 2654435761u) >> 22;
      while (keys[slot] != 0 && keys[slot] != key) slot = (slot + 1) & (SLOTS - 1);
      if (keys[slot] == 0) {
        if (out.palette.size() == 256) {
          fits = false;
          break;
        }
        keys[slot] = key;
        values[slot] = static_cast<std::uint8_t>(out.palette.size());
        const std::uint8_t* p = rgba + i * 4;
        out.palette.push_back({p[0], p[1], p[2]});
      }
      last_key = key;
      last_index = values[slot];
    }
    out.indices[i] = last_index;
  }
  if (pixels == 0) out.palette.push_back({255, 255, 255});
  if (fits) return out;

  out.palette = neuquant_palette(rgba, pixels, sample_factor);
  map_to_palette(out.palette, rgba, pixels, out.indices.data());
  return out;
}

}  // namespace corvane::raster
