// Text runs on the raster: glyph outlines from the font, filled one by one.
#pragma once

#include <memory>
#include <vector>

#include "core/scene.h"

#include "raster_p.h"

namespace corvane::raster {

/// Receives a glyph's outline in points (y up, relative to the glyph origin) and appends it to
/// a path in page coordinates with the pen origin (ox, oy): (x, y) becomes (ox + x, oy − y).
class GlyphPen {
 public:
  /// A pen whose glyph origin is (ox, oy) in points.
  GlyphPen(float ox, float oy) : ox_(ox), oy_(oy) {}

  /// Starts a contour.
  void move_to(float x, float y) { path_.move_to(map(x, y)); }
  /// A straight segment.
  void line_to(float x, float y) { path_.line_to(map(x, y)); }
  /// A quadratic segment: control point, end point.
  void quad_to(float cx, float cy, float x, float y) { path_.quad_to(map(cx, cy), map(x, y)); }
  /// A cubic segment: two control points, end point.
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    path_.cubic_to(map(c1x, c1y), map(c2x, c2y), map(x, y));
  }
  /// Closes the contour.
  void close() { path_.close(); }

  /// The path drawn so far.
  const Path& path() const { return path_; }

 private:
  Point map(float x, float y) const {
    const float px = ox_ + x;
    const float py = oy_ - y;
    return {px, py};
  }

  Path path_;
  float ox_;
  float oy_;
};

/// The outlines of every glyph of every text node in `nodes` (groups included), read once for
/// all the bands of a render.
std::shared_ptr<const GlyphCache> build_glyph_cache(const std::vector<Node>& nodes);

/// Fills every glyph of `node` in run order, then glyph order, with the node colour under
/// `transform` and `mask`. Glyphs the face lacks are skipped; face bytes that cannot be opened
/// are an internal failure.
void draw_text(Painter& painter, const Canvas& canvas, const TextNode& node,
               const AffineMatrix& transform, const Mask* mask);

}  // namespace corvane::raster
