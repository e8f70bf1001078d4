// Coloured content and colour boxes.
#include "math/layout.h"

namespace corvane::math {

void apply_color(Layout& content, Color color) {
  // A drawing that already has a colour keeps it, so inner colours win over outer ones.
  for (Draw& d : content.draws) {
    if (!d.color) d.color = color;
  }
}

Layout color_box(Layout content, Color color, float size) {
  const float p = 0.1f * size;
  Layout out;
  out.draws.reserve(content.draws.size() + 1);
  out.draws.push_back(Draw{
      FillDraw{rect_path(-p, -content.ascent - p, content.width + p, content.descent + p)}, color});
  out.first = content.first;
  out.last = content.last;
  out.width = content.width;
  out.ascent = content.ascent;
  out.descent = content.descent;
  out.italic = content.italic;
  place(out.draws, std::move(content), 0.0f, 0.0f);
  return out;
}

}  // namespace corvane::math
