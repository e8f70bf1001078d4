// Glyph outlines from HarfBuzz, recorded as path verbs and points in font units.
#include "text/outline.h"

#include <hb.h>

#include <algorithm>

#include "shape_p.h"

namespace corvane::text {

namespace {

// Appends one point as two floats, x then y, so point k sits at xy[2k] and xy[2k+1].
void push_point(GlyphOutline& g, float x, float y) {
  g.xy.push_back(x);
  g.xy.push_back(y);
}

// HarfBuzz calls these while walking the glyph, with `data` being the GlyphOutline passed to
// hb_font_get_glyph_shape; each verb appends its points: one for MoveTo and LineTo, two for
// QuadTo, three for CubicTo and none for ClosePath.
void on_move(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  auto& g = *static_cast<GlyphOutline*>(data);
  g.verbs.push_back(PathVerb::MoveTo);
  push_point(g, x, y);
}
void on_line(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  auto& g = *static_cast<GlyphOutline*>(data);
  g.verbs.push_back(PathVerb::LineTo);
  push_point(g, x, y);
}
void on_quad(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y,
             void*) {
  auto& g = *static_cast<GlyphOutline*>(data);
  g.verbs.push_back(PathVerb::QuadTo);
  push_point(g, cx, cy);
  push_point(g, x, y);
}
void on_cubic(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
              float c2y, float x, float y, void*) {
  auto& g = *static_cast<GlyphOutline*>(data);
  g.verbs.push_back(PathVerb::CubicTo);
  push_point(g, c1x, c1y);
  push_point(g, c2x, c2y);
  push_point(g, x, y);
}
void on_close(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
  static_cast<GlyphOutline*>(data)->verbs.push_back(PathVerb::ClosePath);
}

hb_draw_funcs_t* draw_funcs() {
  // Built once on the first call and then made immutable, so every outline call shares one
  // callback table; static initialisation runs only once, even across threads.
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, on_move, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, on_line, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, on_quad, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, on_cubic, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, on_close, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

}  // namespace

OutlineFace::OutlineFace(const FontData& font) : face_(hb_face_for(font)) {}

unsigned int OutlineFace::units_per_em() const {
  return face_ ? face_->upem : 0;
}

GlyphOutline OutlineFace::outline(std::uint16_t glyph_id) const {
  GlyphOutline g;
  // A null face, or an id at or past the face's glyph count, gives the default outline: not
  // present, with zero bounds.
  if (!face_ || glyph_id >= hb_face_get_glyph_count(face_->face)) return g;
  // The face's font is at one unit per em unit, unhinted, at the default variation location.
  hb_font_get_glyph_shape(face_->font, glyph_id, draw_funcs(), &g);
  // A glyph without contours, such as a space, draws nothing and stays not present.
  if (g.xy.empty()) return g;
  g.present = true;
  g.x_lo = g.x_hi = g.xy[0];
  g.y_lo = g.y_hi = g.xy[1];
  // Bounds include control points, so they can exceed the curve's own extent; points (10,0),
  // (50,700), (-5,300) give x -5..50 and y 0..700.
  for (std::size_t i = 0; i < g.xy.size(); i += 2) {
    g.x_lo = std::min(g.x_lo, g.xy[i]);
    g.x_hi = std::max(g.x_hi, g.xy[i]);
    g.y_lo = std::min(g.y_lo, g.xy[i + 1]);
    g.y_hi = std::max(g.y_hi, g.xy[i + 1]);
  }
  return g;
}

}  // namespace corvane::text
