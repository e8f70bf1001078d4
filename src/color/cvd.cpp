// Colour-vision-deficiency simulation, the CVD safety ratio and the uniformity measure.
#include <cmath>
#include <cstdio>
#include <limits>

#include "color/color.h"
#include "core/errors.h"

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

// Appends code point `cp` (< 0x110000) as UTF-8.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at `i` (advancing it); malformed bytes decode as U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  int extra = 0;
  char32_t cp = 0;
  if (b0 < 0x80) return b0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

// The name as a double-quoted literal: quotes, backslashes and control characters escaped.
std::string quoted(std::string_view name) {
  std::string out = "\"";
  for (std::size_t i = 0; i < name.size();) {
    const char32_t cp = next_code_point(name, i);
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
          out += buf;
        } else {
          append_utf8(out, cp);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

Kind parse_kind(std::string_view name) {
  if (name == "protanopia") return Kind::Protanopia;
  if (name == "deuteranopia") return Kind::Deuteranopia;
  if (name == "tritanopia") return Kind::Tritanopia;
  throw_value_error("unknown CVD kind " + quoted(name));
}

Rgb simulate(Rgb color, Kind kind) {
  const Vec3 lin = srgb_to_linear(color);
  const Mat3& m = MATRICES[static_cast<int>(kind)];
  Rgb out;
  for (int r = 0; r < 3; ++r) {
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
    for (std::size_t k = 0; k < 16; ++k) sample.push_back(table[k * (n - 1) / 15]);
  }
  const double d_orig = min_pair_distance(sample);
  if (d_orig <= 1e-9) return 1.0;
  for (Rgb& c : sample) c = cvd::simulate(c, kind);
  const double ratio = min_pair_distance(sample) / d_orig;
  // NaN (a single colour: ∞ / ∞) passes through the clamp.
  return ratio < 0 ? 0.0 : (ratio > 1 ? 1.0 : ratio);
}

double perceptual_uniformity(std::span<const Rgb> table) {
  const std::size_t n = table.size();
  if (n < 3) return 0.0;
  std::vector<double> steps(n - 1);
  for (std::size_t i = 1; i < n; ++i) steps[i - 1] = cam16ucs_distance(table[i - 1], table[i]);
  double sum = 0;
  for (double d : steps) sum += d;
  const double mean = sum / static_cast<double>(n - 1);
  if (mean <= 1e-9) return 0.0;
  double var = 0;
  for (double d : steps) var += (d - mean) * (d - mean);
  return std::sqrt(var / static_cast<double>(n - 1)) / mean;
}

}  // namespace corvane::color
