// The one table that says what the module registers and in which order.
#include "py/registry.h"

#include <deque>
#include <string>

#include "py/scene_object.h"

namespace corvane::py {

namespace {

// clang-format off
// Module functions, in registration order.
const Entry* const FUNCTIONS[] = {
    &NICE_TICKS,
    &CUBE_SCREEN_BBOX,
    &PROJECT3D,
    &SOLVE_LAYOUT,
    &DATA_RANGE,
    &POSITIVE_RANGE,
    &PAIRED_RANGE,
    &OFFSET_RANGE,
    &HISTOGRAM,
    &MAP_COLORS,
    &SCENES_TO_GIF,
    &SCENES_TO_APNG,
    &SET_SANS_SERIF,
    &GET_SANS_SERIF,
    &SET_MATHTEXT_FONTSET,
    &GET_MATHTEXT_FONTSET,
    &RESOLVED_FONT_NAME,
    &RESOLVED_FONT_VARIANTS,
    &BODY_FONT_BYTES,
    &CONTOUR_LINES,
    &CONTOURF_IMAGE,
    &HIST2D,
    &GAUSSIAN_KDE,
    &HEXBIN,
    &COLORMAP_TABLE,
    &COLORMAP_TABLE_FROM_STOPS,
    &CATEGORICAL_PALETTE,
    &LIST_COLORMAPS,
    &LIST_PALETTES,
    &COLORMAP_RGBA_LUT,
    &SRGB_TO_OKLAB,
    &OKLAB_TO_SRGB,
    &SRGB_TO_OKLCH,
    &OKLCH_TO_SRGB,
    &SRGB_TO_LAB,
    &LAB_TO_SRGB,
    &SRGB_TO_XYZ,
    &XYZ_TO_SRGB,
    &SRGB_TO_LINEAR,
    &LINEAR_TO_SRGB,
    &SRGB_TO_CAM16UCS,
    &CAM16UCS_TO_SRGB,
    &CAM16UCS_DISTANCE,
    &SIMULATE_CVD,
    &CVD_SAFETY_RATIO,
    &PERCEPTUAL_UNIFORMITY,
};

// Scene methods, in the order of the class's method table.
const Entry* const SCENE_METHODS[] = {
    &ADD_PATH,
    &ADD_BAND_XFORM,
    &ADD_LINE_XFORM,
    &ADD_MARKERS_XFORM,
    &ADD_MARKERS_XFORM_COLORED,
    &ADD_COLORMAPPED_IMAGE,
    &ADD_TEXT,
    &ADD_MATH,
    &MEASURE_MATH,
    &MISSING_GLYPHS,
    &MATH_UNKNOWN_COMMANDS,
    &ADD_IMAGE,
    &BEGIN_GROUP,
    &END_GROUP,
    &MEASURE_TEXT,
    &FONT_VMETRICS,
    &TEXT_DECORATIONS,
    &TO_PDF,
    &TO_SVG,
    &TO_PNG,
};
// clang-format on

// Doc strings live as long as the process: "<signature>\n--\n\n<description>".
const char* doc_string(const Entry& e) {
  // A deque never moves existing elements when it grows, so every returned c_str stays valid for
  // the process; each call appends another string, even for an entry seen before.
  static std::deque<std::string> docs;
  // The signature, a "--" line and a blank line let Python take the part before "--" as the
  // callable's text signature and show only the description as its doc.
  docs.push_back(std::string(e.signature) + "\n--\n\n" + e.description);
  return docs.back().c_str();
}

const char* name_of(const Entry& e) {
  static std::deque<std::string> names;
  const std::string sig = e.signature;
  // The name is the signature up to the first '(', so "f(a, b)" gives "f"; a signature without '('
  // is used whole, because find returns npos.
  names.push_back(sig.substr(0, sig.find('(')));
  return names.back().c_str();
}

// One PyMethodDef per entry, in array order, with no terminator; callers decide whether one is
// needed.
template <std::size_t N>
std::vector<PyMethodDef> build(const Entry* const (&entries)[N]) {
  std::vector<PyMethodDef> defs;
  for (const Entry* e : entries) {
    defs.push_back({name_of(*e), e->function, e->flags, doc_string(*e)});
  }
  return defs;
}

}  // namespace

std::vector<PyMethodDef> scene_method_table() {
  auto defs = build(SCENE_METHODS);
  // A type's method table is read up to an all-null entry, so Scene's table needs this sentinel.
  defs.push_back({nullptr, nullptr, 0, nullptr});
  return defs;
}

std::vector<PyMethodDef> module_function_table() {
  // Left unterminated because module_exec walks the vector itself.
  return build(FUNCTIONS);
}

const std::vector<ClassEntry>& module_classes() {
  // Built once on first call; the vector order is the order in which module_exec adds the classes.
  static const std::vector<ClassEntry> classes = {
      {"Scene", &scene_type_create},
      {"Rect", &rect_type_create},
      {"AxesLayout", &axes_layout_type_create},
      {"Layout", &layout_type_create},
  };
  return classes;
}

}  // namespace corvane::py
