// The math box: placing drawings, rectangles and polylines, and the row builder.
#include "math/box.h"

#include <algorithm>

namespace corvane::math {

void translate_path(Path& path, double dx, double dy) {
  Path moved;
  // The copy is rebuilt command by command with each point shifted, and it reserves the source's
  // command and point counts.
  moved.reserve(path.size(), path.points().size());
  path.for_each([&](const PathCommand& c) {
    auto at = [&](int i) { return Point{c.pts[i].x + dx, c.pts[i].y + dy}; };
    switch (c.verb) {
      case PathVerb::MoveTo:
        moved.move_to(at(0));
        break;
      case PathVerb::LineTo:
        moved.line_to(at(0));
        break;
      case PathVerb::QuadTo:
        moved.quad_to(at(0), at(1));
        break;
      case PathVerb::CubicTo:
        moved.cubic_to(at(0), at(1), at(2));
        break;
      case PathVerb::ClosePath:
        moved.close();
        break;
    }
  });
  path = std::move(moved);
}

void place(std::vector<Draw>& target, Layout&& box, float dx, float dy) {
  // Taking the whole list keeps a chain of scripts, each with the last atom as its base at the
  // origin, linear instead of quadratic in the length of the chain.
  if (target.empty() && dx == 0.0f && dy == 0.0f) {
    // The fast path moves the list whole: draws keep their coordinates because the shift is zero.
    target = std::move(box.draws);
    box.draws.clear();
    return;
  }
  // Widened once, so that every point of every path moves by the same f64 amounts.
  const double wdx = dx, wdy = dy;
  // Glyph drawings only change their offsets; paths are rewritten only when the shift is not zero.
  for (Draw& d : box.draws) {
    if (auto* g = std::get_if<GlyphsDraw>(&d.shape)) {
      g->dx += dx;
      g->dy += dy;
    } else if (auto* f = std::get_if<FillDraw>(&d.shape)) {
      if (wdx != 0 || wdy != 0) translate_path(f->path, wdx, wdy);
    } else if (auto* s = std::get_if<StrokeDraw>(&d.shape)) {
      if (wdx != 0 || wdy != 0) translate_path(s->path, wdx, wdy);
    }
    target.push_back(std::move(d));
  }
  // Clearing leaves the moved-from box with a known empty list.
  box.draws.clear();
}

Path rect_path(double x0, double y0, double x1, double y1) {
  Path p;
  // One move, three lines and a close make five commands over four points.
  p.reserve(5, 4);
  p.move_to({x0, y0});
  p.line_to({x1, y0});
  p.line_to({x1, y1});
  p.line_to({x0, y1});
  p.close();
  return p;
}

Draw stroke_poly(std::span<const Point> points, float width) {
  Path p;
  p.reserve(points.size(), points.size());
  // The first point starts the polyline and each later one adds a segment; it is never closed.
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 0) {
      p.move_to(points[i]);
    } else {
      p.line_to(points[i]);
    }
  }
  return Draw{StrokeDraw{std::move(p), width}, std::nullopt};
}

Draw filled_square(double cx, double cy, double r) {
  return Draw{FillDraw{rect_path(cx - r, cy - r, cx + r, cy + r)}, std::nullopt};
}

// ----------------------------------------------------------------------------
// Row builder
// ----------------------------------------------------------------------------

void Hbuild::place_at(Layout&& box, float dx, float dy) {
  // The box is offset from the pen, but neither the pen nor the metrics change, so a caller that
  // needs the box measured must call extend itself.
  place(draws_, std::move(box), pen_ + dx, dy);
}

void Hbuild::append(Layout&& box) {
  // The flag makes first come from the first box appended, even when that box's reference is
  // unset.
  if (!first_taken_) {
    first_ = box.first;
    first_taken_ = true;
  }
  // last and italic are overwritten by each append, so they come from the most recent box.
  last_ = box.last;
  italic_ = box.italic;
  ascent_ = std::max(ascent_, box.ascent);
  descent_ = std::max(descent_, box.descent);
  const float width = box.width;
  place(draws_, std::move(box), pen_, 0.0f);
  pen_ += width;
}

void Hbuild::extend(float ascent, float descent) {
  ascent_ = std::max(ascent_, ascent);
  descent_ = std::max(descent_, descent);
}

Layout Hbuild::finish() && {
  Layout out;
  out.draws = std::move(draws_);
  out.first = first_;
  out.last = last_;
  // The width is the pen, so an advance after the last box adds trailing space to the finished
  // box.
  out.width = pen_;
  out.ascent = ascent_;
  out.descent = descent_;
  out.italic = italic_;
  return out;
}

}  // namespace corvane::math
