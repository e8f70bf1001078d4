// The math box: what one atom or construct paints and measures, and the row builder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "core/scene.h"

namespace corvane::math {

// Geometry: points; a box's origin is the left end of its baseline; y grows downwards, so a
// point h above the baseline has y = -h. Ascent and descent are positive outwards.

/// A glyph a box starts or ends with, for the cut-in kerning of scripts. Only a glyph of the
/// main math face counts as set; its kern is looked up there at the stored size.
struct GlyphRef {
  bool from_math_face = false;
  std::uint16_t glyph = 0;
  float size = 0.0f;
  /// True when the reference takes part in kerning.
  bool is_set() const { return from_math_face; }
};

/// A glyph run painted with its origin at (dx, dy) of the box.
struct GlyphsDraw {
  GlyphRun run;
  float dx = 0.0f;
  float dy = 0.0f;
};

/// A path filled with the non-zero rule.
struct FillDraw {
  Path path;
};

/// A path stroked (never filled) with round caps and joins.
struct StrokeDraw {
  Path path;
  float width = 0.0f;
};

/// One drawing of a box. Without a colour it takes the colour given to the whole call.
struct Draw {
  std::variant<GlyphsDraw, FillDraw, StrokeDraw> shape;
  std::optional<Color> color;
};

/// The box of one atom or construct. The default value is the empty box.
struct Layout {
  std::vector<Draw> draws;  ///< in painting order, in box coordinates
  GlyphRef first;           ///< the first glyph, for the cut-in kern of a script before it
  GlyphRef last;            ///< the last glyph, for the cut-in kern of a script after it
  float width = 0.0f;
  float ascent = 0.0f;
  float descent = 0.0f;
  float italic = 0.0f;  ///< italic correction of the last glyph, added before a superscript
};

/// Moves every drawing of `box`, in order, to the end of `target`, shifted by (dx, dy): a glyph
/// drawing's offset grows by (dx, dy), every point of a path moves by them (in f64).
void place(std::vector<Draw>& target, Layout&& box, float dx, float dy);

/// Every point of `path` moved by (dx, dy).
void translate_path(Path& path, double dx, double dy);

/// The closed rectangle (x0, y0), (x1, y0), (x1, y1), (x0, y1).
Path rect_path(double x0, double y0, double x1, double y1);

/// A `Stroke` drawing without colour of the open polyline through `points` (at least two).
Draw stroke_poly(std::span<const Point> points, float width);

/// A `Fill` drawing without colour of the square of half side `r` centred at (cx, cy).
Draw filled_square(double cx, double cy, double r);

/// Sets boxes side by side on one baseline, left to right from a pen at 0.
class Hbuild {
 public:
  /// Places `box` at the pen shifted by (dx, dy) without moving the pen: drawings only.
  void place_at(Layout&& box, float dx, float dy);
  /// Places `box` at the pen on the baseline and advances the pen by its width; takes `first`
  /// from the first box given, `last` and `italic` from this one, and raises ascent and
  /// descent to the box's.
  void append(Layout&& box);
  /// Moves the pen by `dx`.
  void advance(float dx) { pen_ += dx; }
  /// The pen x.
  float pen() const { return pen_; }
  /// Raises the running ascent and descent to at least these.
  void extend(float ascent, float descent);
  /// The finished box: the drawings, width = the pen, the running metrics and references.
  Layout finish() &&;

 private:
  std::vector<Draw> draws_;
  GlyphRef first_;
  GlyphRef last_;
  bool first_taken_ = false;
  float pen_ = 0.0f;
  float ascent_ = 0.0f;
  float descent_ = 0.0f;
  float italic_ = 0.0f;
};

}  // namespace corvane::math
