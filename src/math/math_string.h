// Whole math strings: text and `$...$` segments set as one box, and that box as scene nodes.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/scene.h"
#include "math/box.h"
#include "text/text.h"

namespace corvane::math {

/// The box of a whole string: without a dollar sign (or when the math face does not parse) the
/// text shaped as one body run; otherwise its text and math segments side by side. The names
/// of the commands the parser did not implement are appended to `unknown` when given.
Layout build_layout(const text::MathFaces& faces, std::string_view text, float size,
                    std::vector<std::string>* unknown = nullptr);

/// The drawings of `box` as scene nodes with the box's origin at (x, y) (both rounded to f32):
/// fills and strokes as path nodes, glyph runs as text nodes; a drawing without a colour of its
/// own takes `color`.
std::vector<Node> box_nodes(Layout&& box, double x, double y, Color color);

/// The nodes of `text` set at `size` in the faces of the font kind `font` with the baseline's
/// left end at (x, y): what `add_math` appends.
std::vector<Node> math_nodes(double x, double y, std::string_view text, float size, Color color,
                             std::string_view font);

/// (width, ascent, descent) of `text` set at `size` in the faces of the font kind `font`.
std::tuple<double, double, double> measure_math(std::string_view text, float size,
                                                std::string_view font);

/// The names of the commands in the math segments of `text` that the parser does not
/// implement, in order, duplicates kept; empty without a dollar sign or a usable math face.
std::vector<std::string> unknown_commands(std::string_view text, float size, std::string_view font);

}  // namespace corvane::math
