// Colour science: colour spaces, the colormap and palette registry, tables from stops, value
// lookup and colour-vision diagnostics.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/scale.h"

namespace corvane::color {

/// An 8-bit sRGB colour (r, g, b).
using Rgb = std::array<std::uint8_t, 3>;
/// Three components of a colour in some space (linear RGB, XYZ, Lab, Oklab, ...).
using Vec3 = std::array<double, 3>;
/// An RGBA colour, straight alpha.
using Rgba = std::array<std::uint8_t, 4>;

// ----------------------------------------------------------------------------
// Building blocks
// ----------------------------------------------------------------------------

/// sRGB decode (IEC 61966-2-1) of a unit value, no clamp.
double srgb_decode(double c);
/// sRGB encode of a linear value, no clamp.
double srgb_encode(double v);
/// 255 above 1, 0 at or below 0 and for NaN, else round(v × 255) with halves away from zero.
std::uint8_t unit_to_byte(double v);

// ----------------------------------------------------------------------------
// Conversions (none of them fails)
// ----------------------------------------------------------------------------

/// Decoded channels, each clamped to [0, 1].
Vec3 srgb_to_linear(Rgb rgb);
/// Encodes linear channels to bytes (clipped by the byte conversion).
Rgb linear_to_srgb(Vec3 rgb);
/// CIE XYZ (D65, Y = 1 for white), clamped to the white point.
Vec3 srgb_to_xyz(Rgb rgb);
/// XYZ to bytes, clipped per channel.
Rgb xyz_to_srgb(Vec3 xyz);
/// CIELAB (D65) with L* in [0, 100] and a*, b* in [−128, 127].
Vec3 srgb_to_lab(Rgb rgb);
/// CIELAB to bytes; the input is not clamped.
Rgb lab_to_srgb(Vec3 lab);
/// Oklab with L clamped to [0, 1].
Vec3 srgb_to_oklab(Rgb rgb);
/// Oklab to bytes, clipped per channel.
Rgb oklab_to_srgb(Vec3 lab);
/// Oklch: (L, chroma, hue in degrees [0, 360)).
Vec3 srgb_to_oklch(Rgb rgb);
/// Oklch to bytes; a negative chroma counts as 0.
Rgb oklch_to_srgb(Vec3 lch);
/// CAM16-UCS (J', M', h in degrees) under the module's fixed viewing conditions.
Vec3 srgb_to_cam16ucs(Rgb rgb);
/// CAM16-UCS to bytes, clipped per channel.
Rgb cam16ucs_to_srgb(Vec3 ucs);
/// Euclidean distance of two colours in CAM16-UCS (J', a', b').
double cam16ucs_distance(Rgb a, Rgb b);

// ----------------------------------------------------------------------------
// Registry
// ----------------------------------------------------------------------------

/// The colormap categories, in their numeric order.
enum class Category : std::uint8_t {
  PerceptuallyUniform,
  Sequential,
  Diverging,
  Cyclic,
  Miscellaneous,
};

/// Number of entries of every registered colormap table.
inline constexpr std::size_t TABLE_SIZE = 256;

/// The table of a registered colormap (`<name>_r` gives it reversed), or nothing.
std::optional<std::vector<Rgb>> colormap_table(std::string_view name);
/// Registered colormap names in registry order; with a category name, only that category's
/// (an unknown category gives none).
std::vector<std::string> list_colormaps(std::optional<std::string_view> category);
/// The colours of a registered palette, or nothing.
std::optional<std::vector<Rgb>> categorical_palette(std::string_view name);
/// The palette names in registry order.
std::vector<std::string> list_palettes();

// ----------------------------------------------------------------------------
// Tables from stops and value lookup
// ----------------------------------------------------------------------------

/// The space that stops are interpolated in.
enum class InterpSpace : std::uint8_t { Oklab, Lab, Linear, Srgb };

/// "lab", "linear" and "srgb" by exact name; anything else is Oklab.
InterpSpace parse_interp_space(std::string_view name);

/// A colour stop of `colormap_table_from_stops`.
struct Stop {
  double position;
  Rgb color;
};

/// A 256-entry table interpolated between `stops` (sorted stably by IEEE total order) in
/// `space`; no stops is an internal error.
std::vector<Rgb> colormap_table_from_stops(std::span<const Stop> stops, InterpSpace space);

/// A 1024-byte RGBA lookup table with one alpha; a table of other than 256 entries is a
/// value error.
std::vector<std::uint8_t> colormap_rgba_lut(std::span<const Rgb> table, double alpha);

/// The index `map_color_indices` gives a value the norm cannot place (transparent black).
inline constexpr std::uint16_t MASKED_INDEX = 256;

/// The lookup-table entry that `ColorMapper` picks for every value, or `MASKED_INDEX`; an entry
/// past the end of `lut` is an internal error.
std::vector<std::uint16_t> map_color_indices(std::span<const double> values,
                                             std::span<const std::uint8_t> lut, double vmin,
                                             double vmax, ScaleFn norm);

// ----------------------------------------------------------------------------
// Colour-vision diagnostics
// ----------------------------------------------------------------------------

namespace cvd {

/// The simulated colour-vision deficiencies.
enum class Kind : std::uint8_t { Protanopia, Deuteranopia, Tritanopia };

/// The kind of an exact name; any other name is a value error
/// ("unknown CVD kind " and the name as a quoted literal).
Kind parse_kind(std::string_view name);

/// `color` as seen with full dichromacy of `kind` (Machado, Oliveira and Fernandes 2009).
Rgb simulate(Rgb color, Kind kind);

}  // namespace cvd

/// How much of the smallest CAM16-UCS distance between (up to 16 samples of) `table`'s colours
/// survives the simulation, in [0, 1]; NaN when no pair exists.
double cvd_safety_ratio(std::span<const Rgb> table, cvd::Kind kind);

/// The population standard deviation of `table`'s CAM16-UCS step sizes over their mean.
double perceptual_uniformity(std::span<const Rgb> table);

}  // namespace corvane::color
