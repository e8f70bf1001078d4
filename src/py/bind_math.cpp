// The Scene's math methods: typesetting a string with `$...$` segments, measuring it, and the
// commands its math segments use that the parser does not implement.
#include <string>

#include "core/scene.h"
#include "math/math_string.h"
#include "py/args.h"
#include "py/convert.h"
#include "py/registry.h"
#include "py/scene_object.h"

namespace corvane::py {

namespace {

// Arguments of add_math; the member pointers in ADD_MATH name these fields in the order of the
// signature's parameters after $self, and the initialisers for color (opaque black, alpha 255) and
// font ("body") match that signature's defaults.
struct AddMath {
  double x = 0;
  double y = 0;
  std::string text;
  float size = 0;
  Color color{0, 0, 0, 255};
  std::string font = "body";
};

PyObject* add_math(PyObject* self, AddMath& args) {
  // The access object lives until the function returns, so it covers both the typesetting call and
  // every append below.
  ExclusiveAccess access(self);
  // Every node is built before the first is appended, so a failure appends nothing.
  std::vector<Node> nodes =
      math::math_nodes(args.x, args.y, args.text, args.size, args.color, args.font);
  // Nodes are appended one at a time in the order math_nodes returned them, so their drawing order
  // follows that vector.
  for (Node& node : nodes) push_node(access.state(), std::move(node));
  return none();
}

// One argument struct serves both read-only queries, measure_math and math_unknown_commands, since
// they take the same text, size and font.
struct MathQuery {
  std::string text;
  float size = 0;
  std::string font = "body";
};

PyObject* measure_math(PyObject* self, MathQuery& args) {
  // Only a SharedAccess is taken because nothing is appended; the result goes through to_py, which
  // the docstring gives as (width, ascent, depth).
  SharedAccess access(self);
  return to_py(math::measure_math(args.text, args.size, args.font));
}

PyObject* math_unknown_commands(PyObject* self, MathQuery& args) {
  // Takes the same arguments as measure_math, so a caller can check a string before passing it to
  // add_math with identical text, size and font.
  SharedAccess access(self);
  return to_py(math::unknown_commands(args.text, args.size, args.font));
}

}  // namespace

const Entry ADD_MATH =
    bind<"add_math($self, x, y, text, size, color=..., font=\"body\")", &add_math, &AddMath::x,
         &AddMath::y, &AddMath::text, &AddMath::size, &AddMath::color, &AddMath::font>(
        "Lay out a string of text and math with its left edge at x and its baseline at y, size "
        "in points. A string without a dollar sign is shaped as a single body-font run; spans "
        "between dollar signs are typeset in a subset of TeX notation with the math font's "
        "OpenType MATH table, as real glyphs plus vector rules. color is an (r, g, b, a) tuple "
        "of 0-255 ints (default opaque black) for every part without a colour of its own; font "
        "selects the body face of the text parts. The result is appended to the current group "
        "or to the scene.");

const Entry MEASURE_MATH = bind<"measure_math($self, text, size, font=\"body\")", &measure_math,
                                &MathQuery::text, &MathQuery::size, &MathQuery::font>(
    "Measure a math/text string: (width, ascent, depth) in points.");

const Entry MATH_UNKNOWN_COMMANDS =
    bind<"math_unknown_commands($self, text, size, font=\"body\")", &math_unknown_commands,
         &MathQuery::text, &MathQuery::size, &MathQuery::font>(
        "The TeX command names in the math segments of text that the math engine does not "
        "implement, in order of occurrence. They are still typeset as their own letters (so a "
        "fraction command of another dialect with arguments 1 and 2 renders as its name "
        "followed by 12); the Python layer warns on whatever this returns.");

}  // namespace corvane::py
