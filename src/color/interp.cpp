// Tables interpolated from colour stops, RGBA lookup tables and value-to-colour mapping.
#include <algorithm>
#include <bit>
#include <cmath>

#include "color/color.h"
#include "core/errors.h"

namespace corvane::color {

namespace {

// A key whose unsigned order is IEEE 754 total order: −NaN, −∞ … −0, +0 … +∞, +NaN.
std::uint64_t total_order_key(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  constexpr std::uint64_t SIGN = std::uint64_t{1} << 63;
  // Negative values have every bit flipped, so larger magnitudes sort lower. Non-negative values
  // gain the sign bit, so they sort above all negatives.
  return (bits & SIGN) ? ~bits : bits | SIGN;
}

// Oklab is handled after the switch, so any value outside the listed cases also converts through
// Oklab.
Vec3 to_space(Rgb c, InterpSpace space) {
  switch (space) {
    case InterpSpace::Lab:
      return srgb_to_lab(c);
    case InterpSpace::Linear:
      return srgb_to_linear(c);
    case InterpSpace::Srgb:
      return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0};
    case InterpSpace::Oklab:
      break;
  }
  return srgb_to_oklab(c);
}

// As in to_space, any value not listed falls through to Oklab.
Rgb from_space(const Vec3& v, InterpSpace space) {
  switch (space) {
    case InterpSpace::Lab:
      return lab_to_srgb(v);
    case InterpSpace::Linear:
      return linear_to_srgb(v);
    case InterpSpace::Srgb:
      return {unit_to_byte(v[0]), unit_to_byte(v[1]), unit_to_byte(v[2])};
    case InterpSpace::Oklab:
      break;
  }
  return oklab_to_srgb(v);
}

}  // namespace

// Names other than these three fall back to Oklab without an error.
InterpSpace parse_interp_space(std::string_view name) {
  if (name == "lab") return InterpSpace::Lab;
  if (name == "linear") return InterpSpace::Linear;
  if (name == "srgb") return InterpSpace::Srgb;
  return InterpSpace::Oklab;
}

std::vector<Rgb> colormap_table_from_stops(std::span<const Stop> stops, InterpSpace space) {
  if (stops.empty()) throw_internal_error("table_from_stops needs at least one stop");
  std::vector<Stop> sorted(stops.begin(), stops.end());
  // The sort is stable, so stops that share a position keep their input order. The total-order key
  // also places NaN positions at the ends by their sign, and the comparator stays a strict weak
  // order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Stop& a, const Stop& b) {
    return total_order_key(a.position) < total_order_key(b.position);
  });
  std::vector<Vec3> comps;
  comps.reserve(sorted.size());
  // Each stop colour is converted once, and interpolation works on these components.
  for (const Stop& s : sorted) comps.push_back(to_space(s.color, space));

  const std::size_t n = sorted.size();
  std::vector<Rgb> table(TABLE_SIZE);
  for (std::size_t i = 0; i < TABLE_SIZE; ++i) {
    // t steps by 1/255 from 0, so with 256 entries the last entry is at 1.
    const double t = static_cast<double>(i) / 255.0;
    Vec3 c;
    // A single stop, or a t at or before the first stop, takes the first colour.
    if (n == 1 || t <= sorted.front().position) {
      c = comps.front();
    } else if (t >= sorted.back().position) {
      c = comps.back();
    } else {
      std::size_t j = 1;
      while (j < n - 1 && !(sorted[j].position >= t)) ++j;
      const double p0 = sorted[j - 1].position;
      const double p1 = sorted[j].position;
      // Coincident stops give a zero-width span, and f = 0 avoids dividing by zero there. Example:
      // stops at 0.25 and 0.75 with t = 0.5 give f = 0.5.
      const double f = p1 > p0 ? (t - p0) / (p1 - p0) : 0.0;
      for (int k = 0; k < 3; ++k) c[k] = comps[j - 1][k] + f * (comps[j][k] - comps[j - 1][k]);
    }
    // Each entry is converted back to bytes, which clips components that leave the gamut.
    table[i] = from_space(c, space);
  }
  return table;
}

std::vector<std::uint8_t> colormap_rgba_lut(std::span<const Rgb> table, double alpha) {
  if (table.size() != TABLE_SIZE) {
    throw_value_error("colormap_rgba_lut needs exactly 256 entries");
  }
  // NaN alpha becomes 0, and other values are clamped to [0, 1]. Example: 0.5 gives 127.5, which
  // rounds to 128.
  const double a = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
  const auto a_byte = static_cast<std::uint8_t>(std::round(a * 255.0));
  std::vector<std::uint8_t> lut(TABLE_SIZE * 4);
  for (std::size_t i = 0; i < TABLE_SIZE; ++i) {
    // The output is interleaved RGBA, four bytes per entry, and every entry shares the one alpha
    // byte.
    lut[4 * i] = table[i][0];
    lut[4 * i + 1] = table[i][1];
    lut[4 * i + 2] = table[i][2];
    lut[4 * i + 3] = a_byte;
  }
  return lut;
}

std::vector<std::uint16_t> map_color_indices(std::span<const double> values,
                                             std::span<const std::uint8_t> lut, double vmin,
                                             double vmax, ScaleFn norm) {
  const ColorMapper mapper(lut, norm, vmin, vmax);
  std::vector<std::uint16_t> out;
  out.reserve(values.size());
  // Holds the highest unmasked index seen. 'any' records whether one exists, since 0 is also a
  // valid index.
  std::uint32_t highest = 0;
  bool any = false;
  for (double v : values) {
    const ColorMapper::Mapped m = mapper.map(v);
    if (m.masked) {
      out.push_back(MASKED_INDEX);
    } else {
      // Unmasked indices are narrowed to 16 bits; masked values get MASKED_INDEX instead.
      out.push_back(static_cast<std::uint16_t>(m.index));
      highest = std::max(highest, m.index);
      any = true;
    }
  }
  // Every chosen entry lies at or below the highest one, so reading that one checks them all.
  if (any) mapper.entry(highest);
  return out;
}

}  // namespace corvane::color
