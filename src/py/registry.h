// The registration table: every class, module function and Scene method, in registration order.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <vector>

#include "py/args.h"

namespace corvane::py {

// Entries are defined next to their bindings (bind_*.cpp) and listed, in order, in registry.cpp.
// Declared here all at once, one per binding.

// Module functions.
extern const Entry NICE_TICKS;
extern const Entry CUBE_SCREEN_BBOX;
extern const Entry PROJECT3D;
extern const Entry SOLVE_LAYOUT;
extern const Entry DATA_RANGE;
extern const Entry POSITIVE_RANGE;
extern const Entry PAIRED_RANGE;
extern const Entry OFFSET_RANGE;
extern const Entry HISTOGRAM;
extern const Entry MAP_COLORS;
extern const Entry SCENES_TO_GIF;
extern const Entry SCENES_TO_APNG;
extern const Entry SET_SANS_SERIF;
extern const Entry GET_SANS_SERIF;
extern const Entry SET_MATHTEXT_FONTSET;
extern const Entry GET_MATHTEXT_FONTSET;
extern const Entry RESOLVED_FONT_NAME;
extern const Entry RESOLVED_FONT_VARIANTS;
extern const Entry BODY_FONT_BYTES;
extern const Entry CONTOUR_LINES;
extern const Entry CONTOURF_IMAGE;
extern const Entry HIST2D;
extern const Entry GAUSSIAN_KDE;
extern const Entry HEXBIN;
extern const Entry COLORMAP_TABLE;
extern const Entry COLORMAP_TABLE_FROM_STOPS;
extern const Entry CATEGORICAL_PALETTE;
extern const Entry LIST_COLORMAPS;
extern const Entry LIST_PALETTES;
extern const Entry COLORMAP_RGBA_LUT;
extern const Entry SRGB_TO_OKLAB;
extern const Entry OKLAB_TO_SRGB;
extern const Entry SRGB_TO_OKLCH;
extern const Entry OKLCH_TO_SRGB;
extern const Entry SRGB_TO_LAB;
extern const Entry LAB_TO_SRGB;
extern const Entry SRGB_TO_XYZ;
extern const Entry XYZ_TO_SRGB;
extern const Entry SRGB_TO_LINEAR;
extern const Entry LINEAR_TO_SRGB;
extern const Entry SRGB_TO_CAM16UCS;
extern const Entry CAM16UCS_TO_SRGB;
extern const Entry CAM16UCS_DISTANCE;
extern const Entry SIMULATE_CVD;
extern const Entry CVD_SAFETY_RATIO;
extern const Entry PERCEPTUAL_UNIFORMITY;

// Scene methods.
extern const Entry ADD_PATH;
extern const Entry ADD_BAND_XFORM;
extern const Entry ADD_LINE_XFORM;
extern const Entry ADD_MARKERS_XFORM;
extern const Entry ADD_MARKERS_XFORM_COLORED;
extern const Entry ADD_COLORMAPPED_IMAGE;
extern const Entry ADD_TEXT;
extern const Entry ADD_MATH;
extern const Entry MEASURE_MATH;
extern const Entry MISSING_GLYPHS;
extern const Entry MATH_UNKNOWN_COMMANDS;
extern const Entry ADD_IMAGE;
extern const Entry BEGIN_GROUP;
extern const Entry END_GROUP;
extern const Entry MEASURE_TEXT;
extern const Entry FONT_VMETRICS;
extern const Entry TEXT_DECORATIONS;
extern const Entry TO_PDF;
extern const Entry TO_SVG;
extern const Entry TO_PNG;

// Classes other than Scene (the layout results).
PyObject* rect_type_create(PyObject* module);
PyObject* axes_layout_type_create(PyObject* module);
PyObject* layout_type_create(PyObject* module);

/// The Scene method table built from the registration table (null-terminated).
std::vector<PyMethodDef> scene_method_table();
/// The module functions built from the registration table (not terminated).
std::vector<PyMethodDef> module_function_table();

/// A class registered by the module, in order: its name and a function creating its type.
struct ClassEntry {
  const char* name;
  PyObject* (*create)(PyObject* module);
};
/// The classes, in registration order.
const std::vector<ClassEntry>& module_classes();

}  // namespace corvane::py
