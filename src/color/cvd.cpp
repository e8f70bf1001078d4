// Colour-vision-deficiency simulation, the CVD safety ratio and the uniformity measure.
#include <cmath>
#include <limits>

#include "color/color.h"
#include "core/errors.h"
#include "core/format.h"

namespace corvane::color {

namespace cvd {

namespace {

using Mat3 = std::array<std::array<double, 3>, 3>;

// Machado, Oliveira and Fernandes (2009), severity 1.0, on linear-light sRGB.
constexpr Mat3 MATRICES[3] = {
    {{
        {0.152286, 1.052583, -0.204868},
        {0.114503, 0.786281, 0.099216},
        {-0.003882, -0.048116, 1.051998},
    }},
    {{
        {0.367322, 0.860646, -0.227968},
        {0.280085, 0.672501, 0.047413},
        {-0.011820, 0.042940, 0.968881},
    }},
    {{
        {1.255528, -0.076749, -0.178779},
        {-0.078411, 0.930809, 0.147602},
        {0.004733, 0.691367, 0.303900},
    }},
};

}  // namespace

// Only these three exact lowercase names are accepted. Any other string, including one in a
// different case, throws a value error with the name quoted.
Kind parse_kind(std::string_view name) {
  if (name == "protanopia") return Kind::Protanopia;
  if (name == "deuteranopia") return Kind::Deuteranopia;
  if (name == "tritanopia") return Kind::Tritanopia;
  throw_value_error("unknown CVD kind " + quote_name(name));
}

Rgb simulate(Rgb color, Kind kind) {
  const Vec3 lin = srgb_to_linear(color);
  // The Kind's integer value selects one of the three matrices.
  const Mat3& m = MATRICES[static_cast<int>(kind)];
  Rgb out;
  for (int r = 0; r < 3; ++r) {
    // The matrix is applied to clamped linear-light values; unit_to_byte clips simulated results
    // that fall outside [0, 1].
    double s = m[r][0] * lin[0];
    s += m[r][1] * lin[1];
    s += m[r][2] * lin[2];
    out[r] = unit_to_byte(srgb_encode(s));
  }
  return out;
}

}  // namespace cvd

namespace {

// Smallest CAM16-UCS distance over all pairs; +∞ with fewer than two colours.
double min_pair_distance(const std::vector<Rgb>& colors) {
  // Starts at +∞, so an empty or one-colour list returns +∞ unchanged. All n(n−1)/2 pairs are
  // compared, which is 120 for 16 colours.
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    for (std::size_t j = i + 1; j < colors.size(); ++j) {
      best = std::min(best, cam16ucs_distance(colors[i], colors[j]));
    }
  }
  return best;
}

}  // namespace

double cvd_safety_ratio(std::span<const Rgb> table, cvd::Kind kind) {
  const std::size_t n = table.size();
  if (n == 0) return std::numeric_limits<double>::quiet_NaN();
  std::vector<Rgb> sample;
  if (n <= 16) {
    sample.assign(table.begin(), table.end());
  } else {
    // Picks 16 evenly spread indices that include both ends. For n = 256, k·255/15 gives 0, 17, 34
    // … 255.
    for (std::size_t k = 0; k < 16; ++k) sample.push_back(table[k * (n - 1) / 15]);
  }
  const double d_orig = min_pair_distance(sample);
  // Identical or near-identical colours have no contrast left to lose, so the ratio is 1.
  if (d_orig <= 1e-9) return 1.0;
  for (Rgb& c : sample) c = cvd::simulate(c, kind);
  // The smallest separation after simulation divided by the smallest before. Values at or above 1
  // mean the closest pair is no closer than it was, and they are clamped to 1.
  const double ratio = min_pair_distance(sample) / d_orig;
  // NaN (a single colour: ∞ / ∞) passes through the clamp.
  return ratio < 0 ? 0.0 : (ratio > 1 ? 1.0 : ratio);
}

double perceptual_uniformity(std::span<const Rgb> table) {
  const std::size_t n = table.size();
  // With fewer than two steps there is no spread to measure, so the result is 0.
  if (n < 3) return 0.0;
  std::vector<double> steps(n - 1);
  for (std::size_t i = 1; i < n; ++i) steps[i - 1] = cam16ucs_distance(table[i - 1], table[i]);
  double sum = 0;
  for (double d : steps) sum += d;
  const double mean = sum / static_cast<double>(n - 1);
  if (mean <= 1e-9) return 0.0;
  double var = 0;
  for (double d : steps) var += (d - mean) * (d - mean);
  // This is the coefficient of variation of the step lengths: the population standard deviation
  // over the mean. Example: steps 2 and 4 have mean 3 and variance 1, so the result is 1/3.
  return std::sqrt(var / static_cast<double>(n - 1)) / mean;
}

}  // namespace corvane::color
