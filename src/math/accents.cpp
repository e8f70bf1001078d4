// Accents drawn above a base with strokes and filled squares, never taken from the font.
#include <algorithm>

#include "math/layout.h"

namespace corvane::math {

namespace {

bool is_wide(Accent accent) {
  return accent == Accent::Bar || accent == Accent::Vec || accent == Accent::Overline ||
         accent == Accent::Widehat || accent == Accent::Widetilde;
}

}  // namespace

Layout make_accent(Layout base, Accent accent, float size) {
  // The stroke has a floor so small accents stay visible: at size 10, 0.55 is raised to 0.7.
  const float stroke = std::max(0.055f * size, 0.7f);
  // Wide accents cover the whole base; the others take 0.9 of it, kept between 0.3 and 0.66 of the
  // size. With base width 20 and size 10, a hat gets min(max(18, 3), 6.6) = 6.6.
  const float w = is_wide(accent)
                      ? std::max(base.width, 0.4f * size)
                      : std::min(std::max(0.9f * base.width, 0.3f * size), 0.66f * size);
  // Reference lines: bottom, top and middle of the accent; centre and ends across.
  const double yb = -(base.ascent + 0.05f * size);
  const double yt = yb - 0.16f * size;
  const double ym = (yt + yb) / 2.0;
  const double cx = base.width / 2.0;
  const double xl = cx - w / 2.0, xr = cx + w / 2.0;

  Layout out;
  // The width stays the base's, so a wide accent longer than its base overhangs equally on both
  // sides without taking extra room in the row.
  out.width = base.width;
  out.ascent = base.ascent + 0.21f * size;
  out.descent = base.descent;
  out.italic = base.italic;
  // The base goes in first, at the origin, so the accent paints over it. Because out.draws is
  // still empty, place takes the base's whole list without copying it.
  place(out.draws, std::move(base), 0.0f, 0.0f);
  const auto poly = [&](std::initializer_list<Point> points) {
    out.draws.push_back(stroke_poly(std::span<const Point>(points.begin(), points.size()), stroke));
  };
  // So a dot square has side 2.2 strokes.
  const double half = 1.1 * stroke;  // half side of a dot
  switch (accent) {
    case Accent::Bar:
    case Accent::Overline:
      poly({{xl, yb}, {xr, yb}});
      break;
    case Accent::Hat:
    case Accent::Widehat:
      poly({{xl, yb}, {cx, yt}, {xr, yb}});
      break;
    case Accent::Check:
      poly({{xl, yt}, {cx, yb}, {xr, yt}});
      break;
    case Accent::Tilde:
    case Accent::Widetilde:
      poly({{xl, ym}, {xl + w / 4.0, yt}, {cx, ym}, {xr - w / 4.0, yb}, {xr, ym}});
      break;
    case Accent::Acute:
      poly({{cx - 0.28 * w, yb}, {cx + 0.28 * w, yt}});
      break;
    case Accent::Grave:
      poly({{cx - 0.28 * w, yt}, {cx + 0.28 * w, yb}});
      break;
    case Accent::Breve:
      poly({{xl, yt}, {xl + 0.22 * w, yb}, {xr - 0.22 * w, yb}, {xr, yt}});
      break;
    case Accent::Vec: {
      const double head = std::min(0.34 * w, 0.22 * size);
      // The arrowhead's half height is 0.55 of the accent band's 0.16·size height.
      const double h = 0.55 * 0.16 * size;
      poly({{xl, ym}, {xr, ym}});
      poly({{xr - head, ym - h}, {xr, ym}, {xr - head, ym + h}});
      break;
    }
    case Accent::Dot:
      out.draws.push_back(filled_square(cx, ym, half));
      break;
    case Accent::Ddot:
      out.draws.push_back(filled_square(cx - 0.26 * w, ym, half));
      out.draws.push_back(filled_square(cx + 0.26 * w, ym, half));
      break;
  }
  return out;
}

}  // namespace corvane::math
