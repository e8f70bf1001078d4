// Scene builders for large data series: lines, bands and marker clouds.
#include <optional>
#include <string>
#include <vector>

#include "core/scale.h"
#include "core/scene.h"
#include "core/series.h"
#include "core/style_names.h"
#include "py/args.h"
#include "py/array_arg.h"
#include "py/convert.h"
#include "py/registry.h"
#include "py/scene_object.h"

namespace corvane::py {

namespace {

// Shared by every builder in this file: each scale name is parsed by ScaleFn::parse, and the
// result maps a value v to a*f(v) + b per axis; with a linear x scale, ax = 2, bx = 10 and x = 3
// gives X = 16.
AxisMap axis_map(double ax, double bx, double ay, double by, const std::string& x_scale,
                 const std::string& y_scale) {
  // AxisMap is brace-initialised positionally: x scale, y scale, then ax, bx, ay, by.
  return {ScaleFn::parse(x_scale), ScaleFn::parse(y_scale), ax, bx, ay, by};
}

// ----------------------------------------------------------------------------
// add_line_xform
// ----------------------------------------------------------------------------

struct AddLine {
  // The coordinate arrays; build_line reads them through values().
  F64Arg xs, ys;
  double ax = 0, bx = 0, ay = 0, by = 0;
  Color stroke_color;
  double stroke_width = 1.0;
  std::optional<std::vector<float>> dash;
  std::string cap = "round";
  std::string join = "round";
  bool simplify = true;
  // Distance below which build_line drops a point from the line through its neighbours; used only
  // when simplify is true.
  double simplify_threshold = 0.1;
  // Scale names parsed by axis_map, such as linear, log, symlog, symlog:<threshold> or logit per
  // the binding's docstring.
  std::string x_scale = "linear";
  std::string y_scale = "linear";
};

// Builds the whole path, including mapping, breaks and simplification inside build_line, before
// taking ExclusiveAccess, so only the append happens under it.
PyObject* add_line_xform(PyObject* self, AddLine& args) {
  StrokeStyle stroke;
  stroke.color = args.stroke_color;
  stroke.width = args.stroke_width;
  stroke.cap = cap_from_name(args.cap);
  stroke.join = join_from_name(args.join);
  // Unlike add_path, the dash list is passed on as given, with no minimum-length filter.
  stroke.dash = std::move(args.dash);
  PathNode node =
      build_line(args.xs.values(), args.ys.values(),
                 axis_map(args.ax, args.bx, args.ay, args.by, args.x_scale, args.y_scale),
                 std::move(stroke), args.simplify, args.simplify_threshold);
  ExclusiveAccess access(self);
  push_node(access.state(), std::move(node));
  return none();
}

// ----------------------------------------------------------------------------
// add_band_xform
// ----------------------------------------------------------------------------

struct AddBand {
  // seq is the sampling axis, and lo and hi are the lower and upper curve values at each sample;
  // swap_axes puts seq along y.
  F64Arg seq, lo, hi;
  double ax = 0, bx = 0, ay = 0, by = 0;
  Color fill_color;
  bool swap_axes = false;
  std::string x_scale = "linear";
  std::string y_scale = "linear";
};

PyObject* add_band_xform(PyObject* self, AddBand& args) {
  // build_band returns an empty optional when there is nothing to draw, which the docstring gives
  // as fewer than 2 samples or 3 placed points.
  std::optional<PathNode> node =
      build_band(args.seq.values(), args.lo.values(), args.hi.values(),
                 axis_map(args.ax, args.bx, args.ay, args.by, args.x_scale, args.y_scale),
                 args.fill_color, args.swap_axes);
  ExclusiveAccess access(self);
  // An empty band adds nothing, but the call still returns None, so Python cannot tell it apart
  // from a band that was added.
  if (node) push_node(access.state(), std::move(*node));
  return none();
}

// ----------------------------------------------------------------------------
// add_markers_xform, add_markers_xform_colored
// ----------------------------------------------------------------------------

struct AddMarkers {
  // marker is a shape name that build_markers reads; the docstring lists ^ v s D + x and treats
  // anything else as a circle.
  F64Arg xs, ys;
  double ax = 0, bx = 0, ay = 0, by = 0;
  std::string marker;
  double diameter = 0;
  Color fill_color;
  // The outline colour; when it is empty, markers are filled with no outline, per the docstring.
  std::optional<Color> edge_color;
  double edge_width = 1.0;
  std::string x_scale = "linear";
  std::string y_scale = "linear";
};

PyObject* add_markers_xform(PyObject* self, AddMarkers& args) {
  // Every marker goes into one MarkersNode, built before ExclusiveAccess is taken, so a large
  // point cloud is a single appended node.
  MarkersNode node =
      build_markers(args.xs.values(), args.ys.values(),
                    axis_map(args.ax, args.bx, args.ay, args.by, args.x_scale, args.y_scale),
                    args.marker, args.diameter, args.fill_color, args.edge_color, args.edge_width);
  ExclusiveAccess access(self);
  push_node(access.state(), std::move(node));
  return none();
}

// Same as AddMarkers except that colors replaces fill_color, with one fill colour per marker.
struct AddMarkersColored {
  F64Arg xs, ys;
  double ax = 0, bx = 0, ay = 0, by = 0;
  std::string marker;
  double diameter = 0;
  // The docstring says the marker count is the shortest of xs, ys and colors, so surplus colours
  // are ignored.
  std::vector<Color> colors;
  std::optional<Color> edge_color;
  double edge_width = 1.0;
  std::string x_scale = "linear";
  std::string y_scale = "linear";
};

PyObject* add_markers_xform_colored(PyObject* self, AddMarkersColored& args) {
  // The colour list is passed before the axis map here, unlike build_markers, where fill_color
  // comes after diameter.
  MarkersNode node = build_markers_colored(
      args.xs.values(), args.ys.values(), args.colors,
      axis_map(args.ax, args.bx, args.ay, args.by, args.x_scale, args.y_scale), args.marker,
      args.diameter, args.edge_color, args.edge_width);
  ExclusiveAccess access(self);
  push_node(access.state(), std::move(node));
  return none();
}

}  // namespace

// ----------------------------------------------------------------------------
// Entries
// ----------------------------------------------------------------------------

const Entry ADD_BAND_XFORM = bind<
    "add_band_xform($self, seq, lo, hi, ax, bx, ay, by, fill_color, swap_axes=False, "
    "x_scale=\"linear\", y_scale=\"linear\")",
    &add_band_xform, &AddBand::seq, &AddBand::lo, &AddBand::hi, &AddBand::ax, &AddBand::bx,
    &AddBand::ay, &AddBand::by, &AddBand::fill_color, &AddBand::swap_axes, &AddBand::x_scale,
    &AddBand::y_scale>(
    "Append the filled region between the lo and hi curves sampled along seq: lower edge "
    "forward, upper edge back. Each value goes through its axis scale, then X = ax*f(x) + bx, "
    "Y = ay*f(y) + by; with swap_axes, seq runs along y. Points that cannot be placed are "
    "left out; nothing is added with fewer than 2 samples or 3 placed points.");

// The docstrings of the marker bindings refer to this one for their mapping, so its description of
// scales and X = ax*f(x) + bx also covers them.
const Entry ADD_LINE_XFORM = bind<
    "add_line_xform($self, xs, ys, ax, bx, ay, by, stroke_color, stroke_width=1.0, dash=None, "
    "cap=\"round\", join=\"round\", simplify=True, simplify_threshold=0.1, x_scale=\"linear\", "
    "y_scale=\"linear\")",
    &add_line_xform, &AddLine::xs, &AddLine::ys, &AddLine::ax, &AddLine::bx, &AddLine::ay,
    &AddLine::by, &AddLine::stroke_color, &AddLine::stroke_width, &AddLine::dash, &AddLine::cap,
    &AddLine::join, &AddLine::simplify, &AddLine::simplify_threshold, &AddLine::x_scale,
    &AddLine::y_scale>(
    "Append a stroked line through the points (xs[i], ys[i]), mapped through the axis scales "
    "(linear, log, symlog, symlog:<threshold>, logit) and X = ax*f(x) + bx, Y = ay*f(y) + by. "
    "The line breaks at points that cannot be placed (NaN, infinite, outside the scale's "
    "domain). With simplify, points closer than simplify_threshold to the line through their "
    "neighbours are dropped.");

// Points that cannot be placed get no marker, as in add_line_xform, per the docstring.
const Entry ADD_MARKERS_XFORM = bind<
    "add_markers_xform($self, xs, ys, ax, bx, ay, by, marker, diameter, fill_color, "
    "edge_color=None, edge_width=1.0, x_scale=\"linear\", y_scale=\"linear\")",
    &add_markers_xform, &AddMarkers::xs, &AddMarkers::ys, &AddMarkers::ax, &AddMarkers::bx,
    &AddMarkers::ay, &AddMarkers::by, &AddMarkers::marker, &AddMarkers::diameter,
    &AddMarkers::fill_color, &AddMarkers::edge_color, &AddMarkers::edge_width, &AddMarkers::x_scale,
    &AddMarkers::y_scale>(
    "Append one marker of the given shape (^ v s D + x; anything else is a circle) and "
    "diameter at every point that can be placed, mapped as in add_line_xform. Markers are "
    "filled with fill_color and outlined with edge_color when given; + and x are drawn as "
    "strokes.");

// Its parameters follow add_markers_xform exactly, with colors in the position of fill_color.
const Entry ADD_MARKERS_XFORM_COLORED = bind<
    "add_markers_xform_colored($self, xs, ys, ax, bx, ay, by, marker, diameter, colors, "
    "edge_color=None, edge_width=1.0, x_scale=\"linear\", y_scale=\"linear\")",
    &add_markers_xform_colored, &AddMarkersColored::xs, &AddMarkersColored::ys,
    &AddMarkersColored::ax, &AddMarkersColored::bx, &AddMarkersColored::ay, &AddMarkersColored::by,
    &AddMarkersColored::marker, &AddMarkersColored::diameter, &AddMarkersColored::colors,
    &AddMarkersColored::edge_color, &AddMarkersColored::edge_width, &AddMarkersColored::x_scale,
    &AddMarkersColored::y_scale>(
    "Like add_markers_xform, but each marker is filled with its own (r, g, b, a) entry of "
    "colors; the number of markers is the shortest of xs, ys and colors.");

}  // namespace corvane::py
