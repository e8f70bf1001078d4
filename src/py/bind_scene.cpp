// Scene builders for groups and paths, and the SVG export.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/scene.h"
#include "core/style_names.h"
#include "py/args.h"
#include "py/convert.h"
#include "py/registry.h"
#include "py/scene_object.h"
#include "render_svg/svg.h"

namespace corvane::py {

namespace {

// ----------------------------------------------------------------------------
// begin_group / end_group
// ----------------------------------------------------------------------------

struct BeginGroup {
  // Affine coefficients, copied into group.transform in the order a, b, c, d, e, f.
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  // Rectangle (x, y, w, h) in the group's own coordinates; ignored when clip_circle is also given.
  std::optional<std::array<double, 4>> clip;
  float opacity = 1.0f;
  // Circle (cx, cy, r); takes priority over clip.
  std::optional<std::array<double, 3>> clip_circle;
};

PyObject* begin_group(PyObject* self, BeginGroup& args) {
  // The group is fully built before ExclusiveAccess is taken, so only the push onto open_groups
  // happens under it.
  Group group;
  group.transform = {args.a, args.b, args.c, args.d, args.e, args.f};
  group.opacity = args.opacity;
  // The circle is tested first, so passing both clip=(0, 0, 10, 10) and clip_circle=(5, 5, 3)
  // gives a circular clip and drops the rectangle.
  if (args.clip_circle) {
    const auto [cx, cy, r] = *args.clip_circle;
    group.clip = circle_clip(cx, cy, r);
  } else if (args.clip) {
    const auto [x, y, w, h] = *args.clip;
    group.clip = rect_clip(x, y, w, h);
  }
  ExclusiveAccess access(self);
  // The group goes onto the open_groups stack instead of the scene; it reaches its parent only
  // when end_group pops it.
  access.state().open_groups.push_back(std::move(group));
  return none();
}

PyObject* end_group(PyObject* self) {
  ExclusiveAccess access(self);
  SceneState& state = access.state();
  // An unmatched end_group is silently ignored and returns None.
  if (state.open_groups.empty()) return none();
  // The group is moved out before pop_back destroys the element, and it is popped before push_node
  // so it lands in its parent rather than inside itself.
  Group group = std::move(state.open_groups.back());
  state.open_groups.pop_back();
  push_node(state, std::move(group));
  return none();
}

// ----------------------------------------------------------------------------
// add_path
// ----------------------------------------------------------------------------

struct AddPath {
  // Vertices of the polyline, passed with close to append_polyline.
  std::vector<Point> points;
  std::optional<Color> stroke_color;
  double stroke_width = 1.0;
  std::optional<Color> fill_color;
  bool close = false;
  std::optional<std::vector<float>> dash;
  std::string cap = "butt";
  std::string join = "round";
  std::string fill_rule = "nonzero";
};

PyObject* add_path(PyObject* self, AddPath& args) {
  PathNode node;
  // The path is built once and shared by the fill and the stroke.
  append_polyline(node.path, args.points, args.close);
  // fill and fill_rule are set whether or not a stroke is requested; with no fill_color the path
  // is only stroked.
  node.fill = args.fill_color;
  node.fill_rule = fill_rule_from_name(args.fill_rule);
  // Without stroke_color, stroke_width, cap, join and dash are ignored and no stroke is set.
  if (args.stroke_color) {
    StrokeStyle stroke;
    stroke.width = args.stroke_width;
    stroke.color = *args.stroke_color;
    stroke.cap = cap_from_name(args.cap);
    stroke.join = join_from_name(args.join);
    // A dash list of zero or one entries is not assigned, so the stroke keeps its default dash
    // setting.
    if (args.dash && args.dash->size() >= 2) stroke.dash = std::move(args.dash);
    node.stroke = std::move(stroke);
  }
  ExclusiveAccess access(self);
  push_node(access.state(), std::move(node));
  return none();
}

// ----------------------------------------------------------------------------
// to_svg
// ----------------------------------------------------------------------------

struct ToSvg {
  double dpi = 200.0;
};

PyObject* to_svg(PyObject* self, ToSvg& args) {
  SharedAccess access(self);
  // SharedAccess stays held while rendering runs inside without_gil; to_py turns the resulting
  // document into a Python string.
  std::string document = without_gil([&] { return render_svg(access.scene(), args.dpi); });
  return to_py(document);
}

}  // namespace

// ----------------------------------------------------------------------------
// Entries
// ----------------------------------------------------------------------------

const Entry BEGIN_GROUP =
    bind<"begin_group($self, a, b, c, d, e, f, clip=None, opacity=1.0, clip_circle=None)",
         &begin_group, &BeginGroup::a, &BeginGroup::b, &BeginGroup::c, &BeginGroup::d,
         &BeginGroup::e, &BeginGroup::f, &BeginGroup::clip, &BeginGroup::opacity,
         &BeginGroup::clip_circle>(
        "Open a group with the affine transform (a, b, c, d, e, f), an optional rectangular clip "
        "(x, y, w, h) or circular clip (cx, cy, r) in the group's own coordinates, and an "
        "opacity. Content added until the matching end_group() lands in this group.");

// Takes no arguments besides self, so it uses bind_no_args instead of an argument struct.
const Entry END_GROUP = bind_no_args<"end_group($self)", &end_group>(
    "Close the innermost open group and append it to its parent (or the page). Does nothing "
    "when no group is open.");

// The member pointers follow the signature's parameter order after $self, so a new parameter is
// added at the matching position in both lists.
const Entry ADD_PATH = bind<
    "add_path($self, points, stroke_color=None, stroke_width=1.0, fill_color=None, close=False, "
    "dash=None, cap=\"butt\", join=\"round\", fill_rule=\"nonzero\")",
    &add_path, &AddPath::points, &AddPath::stroke_color, &AddPath::stroke_width,
    &AddPath::fill_color, &AddPath::close, &AddPath::dash, &AddPath::cap, &AddPath::join,
    &AddPath::fill_rule>(
    "Append a polyline through the (x, y) points, optionally closed, filled and stroked. "
    "Colours are (r, g, b, a) tuples of 0-255 ints; cap is butt, round or square; join is "
    "round, miter or bevel; fill_rule is nonzero or evenodd.");

const Entry TO_SVG = bind<"to_svg($self, dpi=...)", &to_svg, &ToSvg::dpi>(
    "Render to an SVG document string with real text elements. dpi sets the resolution of "
    "any embedded raster (a heatmap or contour fill); the page itself is "
    "resolution-independent.");

}  // namespace corvane::py
