// Colour conversions, the colormap and palette registry, value mapping and CVD diagnostics.
#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "color/color.h"
#include "core/scale.h"
#include "py/args.h"
#include "py/convert.h"
#include "py/errors.h"
#include "py/registry.h"

namespace corvane::py {

namespace {

using color::Rgb;
using color::Vec3;

// ----------------------------------------------------------------------------
// Colour spaces
// ----------------------------------------------------------------------------

struct OneRgb {
  // Each handler takes one struct, and the member pointers passed to bind say which member each
  // named parameter fills.
  Rgb rgb{};
};

struct OneVec {
  Vec3 v{};
};

// Instantiated once per conversion function, so every forward conversion shares this body: an sRGB
// byte triple in, three floats out.
template <Vec3 (*Fn)(Rgb)>
PyObject* from_srgb(PyObject*, OneRgb& args) {
  return to_py(Fn(args.rgb));
}

// The reverse direction: three floats in, an sRGB byte triple out.
template <Rgb (*Fn)(Vec3)>
PyObject* to_srgb(PyObject*, OneVec& args) {
  return to_py(Fn(args.v));
}

struct TwoRgb {
  Rgb a{};
  Rgb b{};
};

// Both colours reach the distance function as given; the arguments are not reordered or validated
// here.
PyObject* cam16ucs_distance(PyObject*, TwoRgb& args) {
  return to_py(color::cam16ucs_distance(args.a, args.b));
}

// ----------------------------------------------------------------------------
// Registry, tables and lookup
// ----------------------------------------------------------------------------

struct Name {
  std::string name;
};

PyObject* colormap_table(PyObject*, Name& args) {
  // Lookup, '_r' reversal and the unknown-name result all come from color::colormap_table.
  return to_py(color::colormap_table(args.name));
}

PyObject* categorical_palette(PyObject*, Name& args) {
  return to_py(color::categorical_palette(args.name));
}

struct ListColormaps {
  // std::nullopt when category is None or omitted, matching the signature's default.
  std::optional<std::string> category;
};

PyObject* list_colormaps(PyObject*, ListColormaps& args) {
  std::optional<std::string_view> category;
  // The view points into args.category, which lives until the handler returns, so it outlives the
  // list_colormaps call.
  if (args.category) category = *args.category;
  return to_py(color::list_colormaps(category));
}

PyObject* list_palettes(PyObject*) {
  return to_py(color::list_palettes());
}

struct TableFromStops {
  // Each stop arrives as a (position, (r, g, b)) pair.
  std::vector<std::tuple<double, Rgb>> stops;
  std::string space;
};

PyObject* colormap_table_from_stops(PyObject*, TableFromStops& args) {
  std::vector<color::Stop> stops;
  stops.reserve(args.stops.size());
  // Stops keep the order they were given in; nothing is sorted here.
  for (const auto& [position, c] : args.stops) stops.push_back({position, c});
  // The space name is parsed first, so the table builder receives an interpolation space rather
  // than a string.
  return to_py(color::colormap_table_from_stops(stops, color::parse_interp_space(args.space)));
}

struct RgbaLut {
  std::vector<Rgb> table;
  // The 1.0 initializer is not a Python default, because the signature requires alpha.
  double alpha = 1.0;
};

PyObject* colormap_rgba_lut(PyObject*, RgbaLut& args) {
  // Wrapping the result in Bytes selects the Bytes conversion instead of the one for a plain
  // vector.
  return to_py(Bytes{color::colormap_rgba_lut(args.table, args.alpha)});
}

struct MapColors {
  // A converted F64Data rather than an F64Arg, because the values are read inside without_gil;
  // F64Arg borrowing is meant for calls that keep the lock.
  F64Data values;
  Bytes lut;
  double vmin = 0;
  double vmax = 0;
  // No default here, unlike the "linear" default of add_colormapped_image.
  std::string norm;
};

PyObject* map_colors(PyObject*, MapColors& args) {
  // The norm is parsed while the lock is still held; only plain C++ data is used once the lock is
  // released.
  const ScaleFn norm = ScaleFn::parse(args.norm);
  // The result has one index per input value.
  const std::vector<std::uint16_t> indices = without_gil([&] {
    return color::map_color_indices(args.values.values, args.lut.data, args.vmin, args.vmax, norm);
  });
  // Tuples are immutable, so every value that picks one entry shares that entry's tuple.
  std::array<Ref, color::MASKED_INDEX + 1> tuples;
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(indices.size())));
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const std::uint16_t k = indices[i];
    // A null Ref marks an entry with no tuple yet. For example, 10000 values that fall into 3
    // entries build only 3 tuples.
    if (!tuples[k].get()) {
      // Entry k occupies lut bytes 4k to 4k+3; entry 255 reads bytes 1020 to 1023. The masked
      // index never reads the lut.
      const std::array<std::uint8_t, 4> rgba =
          k == color::MASKED_INDEX
              ? std::array<std::uint8_t, 4>{0, 0, 0, 0}
              : std::array<std::uint8_t, 4>{args.lut.data[4 * k], args.lut.data[4 * k + 1],
                                            args.lut.data[4 * k + 2], args.lut.data[4 * k + 3]};
      tuples[k] = to_ref(rgba);
    }
    PyObject* item = tuples[k].get();
    // PyList_SET_ITEM steals a reference, so each slot needs its own increment. The cache's own
    // references are dropped when tuples is destroyed.
    Py_INCREF(item);
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
  }
  // Ownership of the finished list passes to the caller.
  return list.release();
}

// ----------------------------------------------------------------------------
// Colour-vision diagnostics
// ----------------------------------------------------------------------------

struct SimulateCvd {
  Rgb rgb{};
  std::string kind;
};

PyObject* simulate_cvd(PyObject*, SimulateCvd& args) {
  // The kind string is parsed before simulation, so the simulator receives a parsed kind.
  return to_py(color::cvd::simulate(args.rgb, color::cvd::parse_kind(args.kind)));
}

struct TableKind {
  std::vector<Rgb> table;
  std::string kind;
};

PyObject* cvd_safety_ratio(PyObject*, TableKind& args) {
  // The table and the parsed kind are passed straight through; sampling and scoring happen in
  // color::cvd_safety_ratio.
  return to_py(color::cvd_safety_ratio(args.table, color::cvd::parse_kind(args.kind)));
}

struct Table {
  std::vector<Rgb> table;
};

PyObject* perceptual_uniformity(PyObject*, Table& args) {
  // The table is passed straight through; the step-size statistics are computed in
  // color::perceptual_uniformity.
  return to_py(color::perceptual_uniformity(args.table));
}

}  // namespace

// ----------------------------------------------------------------------------
// Entries
// ----------------------------------------------------------------------------

const Entry MAP_COLORS =
    bind<"map_colors(values, lut, vmin, vmax, norm)", &map_colors, &MapColors::values,
         &MapColors::lut, &MapColors::vmin, &MapColors::vmax, &MapColors::norm>(
        "Map every value through the norm (a scale name) and [vmin, vmax] to an entry of the "
        "1024-byte RGBA lookup table. Returns a list of (r, g, b, a) tuples; values the norm "
        "cannot place are (0, 0, 0, 0).");

// The name and docstring given to bind are what Python sees. Name::name is shared with
// categorical_palette.
const Entry COLORMAP_TABLE = bind<"colormap_table(name)", &colormap_table, &Name::name>(
    "The 256 (r, g, b) entries of a registered colormap, low end first; a name ending in "
    "'_r' gives the table reversed. None for an unknown name.");

// The two member pointers follow the signature's order: stops first, then space.
const Entry COLORMAP_TABLE_FROM_STOPS =
    bind<"colormap_table_from_stops(stops, space)", &colormap_table_from_stops,
         &TableFromStops::stops, &TableFromStops::space>(
        "Build a 256-entry table from (position, (r, g, b)) stops interpolated in 'lab', "
        "'linear', 'srgb' or (for any other name) Oklab. The ends hold outside the stops.");

const Entry CATEGORICAL_PALETTE =
    bind<"categorical_palette(name)", &categorical_palette, &Name::name>(
        "The (r, g, b) colours of a registered categorical palette, or None.");

// The signature's None default arrives as an empty optional in ListColormaps::category.
const Entry LIST_COLORMAPS =
    bind<"list_colormaps(category=None)", &list_colormaps, &ListColormaps::category>(
        "Registered colormap names in registry order, optionally of one category: "
        "perceptually_uniform, sequential, diverging, cyclic or miscellaneous.");

// bind_no_args is used because list_palettes takes no struct.
const Entry LIST_PALETTES =
    bind_no_args<"list_palettes()", &list_palettes>("The registered palette names in order.");

// alpha has no default in the signature, so both arguments are required.
const Entry COLORMAP_RGBA_LUT =
    bind<"colormap_rgba_lut(table, alpha)", &colormap_rgba_lut, &RgbaLut::table, &RgbaLut::alpha>(
        "The 1024-byte RGBA lookup table of a 256-entry (r, g, b) table, every entry with the "
        "alpha (0 to 1) given.");

// Each conversion entry instantiates from_srgb or to_srgb with its own color function, so every
// conversion pair shares the same two handlers.
const Entry SRGB_TO_OKLAB =
    bind<"srgb_to_oklab(rgb)", &from_srgb<color::srgb_to_oklab>, &OneRgb::rgb>(
        "Oklab (L, a, b) of an sRGB byte triple.");
const Entry OKLAB_TO_SRGB = bind<"oklab_to_srgb(lab)", &to_srgb<color::oklab_to_srgb>, &OneVec::v>(
    "The sRGB byte triple of an Oklab colour, clipped per channel.");
const Entry SRGB_TO_OKLCH =
    bind<"srgb_to_oklch(rgb)", &from_srgb<color::srgb_to_oklch>, &OneRgb::rgb>(
        "Oklch (L, chroma, hue in degrees) of an sRGB byte triple.");
const Entry OKLCH_TO_SRGB = bind<"oklch_to_srgb(lch)", &to_srgb<color::oklch_to_srgb>, &OneVec::v>(
    "The sRGB byte triple of an Oklch colour, clipped per channel.");
const Entry SRGB_TO_LAB = bind<"srgb_to_lab(rgb)", &from_srgb<color::srgb_to_lab>, &OneRgb::rgb>(
    "CIELAB (L*, a*, b*) under D65 of an sRGB byte triple.");
const Entry LAB_TO_SRGB = bind<"lab_to_srgb(lab)", &to_srgb<color::lab_to_srgb>, &OneVec::v>(
    "The sRGB byte triple of a CIELAB colour, clipped per channel.");
const Entry SRGB_TO_XYZ = bind<"srgb_to_xyz(rgb)", &from_srgb<color::srgb_to_xyz>, &OneRgb::rgb>(
    "CIE XYZ (D65, Y = 1 for white) of an sRGB byte triple.");
const Entry XYZ_TO_SRGB = bind<"xyz_to_srgb(xyz)", &to_srgb<color::xyz_to_srgb>, &OneVec::v>(
    "The sRGB byte triple of an XYZ colour, clipped per channel.");
const Entry SRGB_TO_LINEAR =
    bind<"srgb_to_linear(rgb)", &from_srgb<color::srgb_to_linear>, &OneRgb::rgb>(
        "Linear-light sRGB channels (0 to 1) of an sRGB byte triple.");
const Entry LINEAR_TO_SRGB =
    bind<"linear_to_srgb(rgb)", &to_srgb<color::linear_to_srgb>, &OneVec::v>(
        "The sRGB byte triple of linear-light channels, clipped per channel.");
const Entry SRGB_TO_CAM16UCS =
    bind<"srgb_to_cam16ucs(rgb)", &from_srgb<color::srgb_to_cam16ucs>, &OneRgb::rgb>(
        "CAM16-UCS (J', M', hue in degrees) of an sRGB byte triple under average viewing "
        "conditions (D65, L_A 40, Y_b 20).");
const Entry CAM16UCS_TO_SRGB =
    bind<"cam16ucs_to_srgb(ucs)", &to_srgb<color::cam16ucs_to_srgb>, &OneVec::v>(
        "The sRGB byte triple of a CAM16-UCS (J', M', hue) colour, clipped per channel.");
// The two colours fill TwoRgb::a and TwoRgb::b in signature order.
const Entry CAM16UCS_DISTANCE =
    bind<"cam16ucs_distance(a, b)", &cam16ucs_distance, &TwoRgb::a, &TwoRgb::b>(
        "Perceptual distance of two sRGB byte triples in CAM16-UCS.");

const Entry SIMULATE_CVD =
    bind<"simulate_cvd(rgb, kind)", &simulate_cvd, &SimulateCvd::rgb, &SimulateCvd::kind>(
        "The sRGB colour as seen with protanopia, deuteranopia or tritanopia "
        "(Machado et al. 2009, full severity).");

// The table and kind fill TableKind in signature order; the kind string is parsed in the handler.
const Entry CVD_SAFETY_RATIO =
    bind<"cvd_safety_ratio(table, kind)", &cvd_safety_ratio, &TableKind::table, &TableKind::kind>(
        "How much of the smallest perceptual distance between (up to 16 samples of) the "
        "table's colours survives the colour-vision deficiency, from 0 to 1.");

const Entry PERCEPTUAL_UNIFORMITY =
    bind<"perceptual_uniformity(table)", &perceptual_uniformity, &Table::table>(
        "Standard deviation over mean of the table's CAM16-UCS step sizes (0 is perfectly "
        "even).");

}  // namespace corvane::py
