// The PDF renderer: walks a scene and draws each node through the page writer.
#include <cmath>
#include <limits>
#include <utility>

#include "core/errors.h"
#include "core/format.h"
#include "core/image_resolution.h"
#include "core/walk.h"
#include "pdf_renderer_p.h"
#include "render_pdf/pdf.h"

namespace corvane {

namespace pdf {

// ----------------------------------------------------------------------------
// Scene values to writer values
// ----------------------------------------------------------------------------

float to_f32(double v) {
  // Out-of-range conversion is undefined; such values become infinities and are rejected by
  // the finiteness checks of the callers.
  constexpr double MAX = std::numeric_limits<float>::max();
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  if (v > MAX) return std::numeric_limits<float>::infinity();
  if (v < -MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

std::optional<WriterPath> to_pdf_path(const Path& path) {
  using Op = WriterPath::Op;
  WriterPath out;
  out.ops.reserve(path.size() + 1);
  out.xy.reserve(path.points().size() * 2 + 2);
  // Where the open contour started (the target of an implicit move after a close), whether a
  // contour is open, whether the last element was a move or a close.
  float start_x = 0, start_y = 0;
  bool after_move = false;
  bool after_close = false;
  bool finite = true;
  float last_x = 0, last_y = 0;
  auto push_xy = [&](float x, float y) {
    finite = finite && std::isfinite(x) && std::isfinite(y);
    out.xy.push_back(x);
    out.xy.push_back(y);
    last_x = x, last_y = y;
  };
  auto implicit_move = [&] {
    if (out.ops.empty()) {
      out.ops.push_back(Op::Move);
      push_xy(0, 0);
      start_x = start_y = 0;
    } else if (after_close) {
      out.ops.push_back(Op::Move);
      push_xy(start_x, start_y);
    }
    after_close = false;
    after_move = false;
  };
  path.for_each([&](const PathCommand& cmd) {
    const Point* p = cmd.pts;
    switch (cmd.verb) {
      case PathVerb::MoveTo: {
        const float x = to_f32(p[0].x), y = to_f32(p[0].y);
        if (after_move) {
          out.xy.resize(out.xy.size() - 2);
        } else {
          out.ops.push_back(Op::Move);
        }
        push_xy(x, y);
        start_x = x, start_y = y;
        after_move = true;
        after_close = false;
        break;
      }
      case PathVerb::LineTo:
        implicit_move();
        out.ops.push_back(Op::Line);
        push_xy(to_f32(p[0].x), to_f32(p[0].y));
        break;
      case PathVerb::QuadTo: {
        implicit_move();
        // A quadratic is the cubic with control points two thirds of the way to its one.
        const float x0 = last_x, y0 = last_y;
        const float qx = to_f32(p[0].x), qy = to_f32(p[0].y);
        const float x = to_f32(p[1].x), y = to_f32(p[1].y);
        out.ops.push_back(Op::Cubic);
        push_xy(x0 + 2.0f / 3.0f * (qx - x0), y0 + 2.0f / 3.0f * (qy - y0));
        push_xy(x + 2.0f / 3.0f * (qx - x), y + 2.0f / 3.0f * (qy - y));
        push_xy(x, y);
        finite = finite && std::isfinite(qx) && std::isfinite(qy);
        break;
      }
      case PathVerb::CubicTo:
        implicit_move();
        out.ops.push_back(Op::Cubic);
        for (int i = 0; i < 3; ++i) push_xy(to_f32(p[i].x), to_f32(p[i].y));
        break;
      case PathVerb::ClosePath:
        if (out.ops.empty() || after_close) break;
        out.ops.push_back(Op::Close);
        after_close = true;
        after_move = false;
        last_x = start_x, last_y = start_y;
        break;
    }
  });
  if (out.ops.size() < 2 || !finite) return std::nullopt;
  out.x0 = out.y0 = std::numeric_limits<float>::infinity();
  out.x1 = out.y1 = -std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < out.xy.size(); i += 2) {
    out.x0 = std::min(out.x0, out.xy[i]);
    out.x1 = std::max(out.x1, out.xy[i]);
    out.y0 = std::min(out.y0, out.xy[i + 1]);
    out.y1 = std::max(out.y1, out.xy[i + 1]);
  }
  return out;
}

std::optional<WriterStroke> to_pdf_stroke(const StrokeStyle& style) {
  WriterStroke s;
  s.color = style.color;
  s.width = to_f32(style.width);
  // A width the page cannot draw (0 would be PDF's thinnest visible line, where the other
  // backends draw nothing) strokes nothing; a negative width draws like its magnitude.
  s.width = std::fabs(s.width);
  if (!(std::isfinite(s.width) && s.width > 0)) return std::nullopt;
  s.miter_limit = 10.0f;
  s.cap = style.cap;
  s.join = style.join;
  if (style.dash) {
    // Anything else (which PDF readers may reject, like all zeros or a negative length) is
    // drawn solid, as the other backends draw it.
    if (dash_is_drawable(*style.dash)) s.dash = *style.dash;
  }
  return s;
}

// ----------------------------------------------------------------------------
// Nodes
// ----------------------------------------------------------------------------

namespace {

std::optional<WriterFill> to_fill(const std::optional<Color>& color, WindingRule rule) {
  if (!color) return std::nullopt;
  return WriterFill{*color, rule};
}

std::optional<WriterStroke> to_stroke(const std::optional<StrokeStyle>& style) {
  if (!style) return std::nullopt;
  return to_pdf_stroke(*style);
}

void draw_text(PdfRenderer& r, Writer& w, const TextNode& node) {
  const float ox = to_f32(node.x), oy = to_f32(node.y);
  if (!(std::isfinite(ox) && std::isfinite(oy))) return;
  w.set_fill(WriterFill{node.color, WindingRule::NonZero});
  w.set_stroke(std::nullopt);
  std::vector<WriterGlyph> glyphs;
  for (const GlyphRun& run : node.runs) {
    if (run.glyphs.empty()) continue;
    if (!(std::isfinite(run.size) && run.size > 0)) continue;
    auto it = r.fonts.find(run.font.data.get());
    const int font = it != r.fonts.end() ? it->second : w.font(run.font);
    r.fonts.emplace(run.font.data.get(), font);
    glyphs.clear();
    glyphs.reserve(run.glyphs.size());
    const auto text_len = static_cast<std::uint32_t>(
        std::min<std::size_t>(run.text.size(), std::numeric_limits<std::uint32_t>::max()));
    float pen = 0;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
      const PositionedGlyph& g = run.glyphs[i];
      WriterGlyph out;
      out.id = g.glyph_id;
      out.x_advance = g.advance / run.size;
      out.x_offset = (g.x - pen) / run.size;
      out.y_offset = -g.y / run.size;
      out.text_start = g.cluster;
      std::uint32_t end = i + 1 < run.glyphs.size() ? run.glyphs[i + 1].cluster : text_len;
      if (end < out.text_start) end = out.text_start;
      if (end > text_len) end = text_len;
      out.text_end = end;
      pen += g.advance;
      if (!(std::isfinite(out.x_advance) && std::isfinite(out.x_offset) &&
            std::isfinite(out.y_offset))) {
        out.x_advance = out.x_offset = out.y_offset = 0;
      }
      glyphs.push_back(out);
    }
    w.draw_glyphs(ox, oy, font, run.size, run.text, glyphs);
  }
}

void draw_image(PdfRenderer& r, Writer& w, const ImageNode& node) {
  // A NaN comparison keeps the first coordinate.
  const double left = node.x1 < node.x0 ? node.x1 : node.x0;
  const double top = node.y1 < node.y0 ? node.y1 : node.y0;
  const double width = std::fabs(node.x1 - node.x0);
  const double height = std::fabs(node.y1 - node.y0);
  const float fw = to_f32(width), fh = to_f32(height);
  const float fl = to_f32(left), ft = to_f32(top);
  if (!(std::isfinite(fw) && fw > 0 && std::isfinite(fh) && fh > 0 && std::isfinite(fl) &&
        std::isfinite(ft))) {
    return;
  }
  const ImageData& own = node.image;
  // A malformed buffer is never read, resampled or not.
  const auto needed = ImageData::byte_size(own.width, own.height);
  if (own.width == 0 || own.height == 0 || !own.rgba || !needed || own.rgba->size() < *needed) {
    return;
  }
  const PixelSize size = embedded_image_size(own, width, height, r.transform, r.dpi);
  ImageData image = own;
  if (size != PixelSize{own.width, own.height}) {
    // Only the pixels are embedded, so the resampled field is never built.
    if (auto pixels = own.resampled_pixels(size.width, size.height, false)) {
      image = ImageData::from_rgba(std::move(*pixels), size.width, size.height, false, false);
    } else {
      image = own.resampled_to(size.width, size.height);
    }
  }
  const int id = w.image(image);
  if (id < 0) return;
  w.push_transform({1, 0, 0, 1, fl, ft});
  w.draw_image(id, fw, fh);
  w.pop();
}

void draw_markers(Writer& w, const MarkersNode& node) {
  const std::optional<WriterPath> shape = to_pdf_path(node.shape);
  if (!shape || node.positions.empty()) return;
  const std::optional<WriterStroke> stroke = to_stroke(node.stroke);
  auto at = [&](Point p, auto&& draw) {
    const float x = to_f32(p.x), y = to_f32(p.y);
    if (!(std::isfinite(x) && std::isfinite(y))) return;
    w.push_transform({1, 0, 0, 1, x, y});
    draw();
    w.pop();
  };
  if (node.colors) {
    // One form strokes the shape and fills it with whatever fill colour is current.
    const int form = w.form(*shape, WriterFill{Color{}, node.fill_rule}, stroke, true);
    const std::size_t n = std::min(node.positions.size(), node.colors->size());
    w.set_stroke(stroke);
    for (std::size_t i = 0; i < n; ++i) {
      w.set_fill(WriterFill{(*node.colors)[i], node.fill_rule});
      at(node.positions[i], [&] { w.draw_form(form); });
    }
    return;
  }
  const std::optional<WriterFill> fill = to_fill(node.fill, node.fill_rule);
  if (!fill && !stroke) return;
  const int form = w.form(*shape, fill, stroke, false);
  for (Point p : node.positions) at(p, [&] { w.draw_form(form); });
}

}  // namespace

namespace {

// Groups push their transform, clip and opacity on the way in and pop them on the way out.
struct PdfWalk {
  PdfRenderer& r;
  Writer& w;
  std::vector<int> pushes;  // per entered group

  void leaf(const Node& node, const AffineMatrix& t) {
    r.transform = t;
    if (const auto* path = std::get_if<PathNode>(&node)) {
      const std::optional<WriterPath> p = to_pdf_path(path->path);
      if (!p) return;
      w.set_fill(to_fill(path->fill, path->fill_rule));
      w.set_stroke(to_stroke(path->stroke));
      w.draw_path(*p);
    } else if (const auto* text = std::get_if<TextNode>(&node)) {
      draw_text(r, w, *text);
    } else if (const auto* image = std::get_if<ImageNode>(&node)) {
      draw_image(r, w, *image);
    } else {
      draw_markers(w, std::get<MarkersNode>(node));
    }
  }

  bool enter(const Group& group, const AffineMatrix&) {
    const AffineMatrix& m = group.transform;
    int count = 0;
    if (!m.is_identity()) {
      const std::array<float, 6> f{to_f32(m.a), to_f32(m.b), to_f32(m.c),
                                   to_f32(m.d), to_f32(m.e), to_f32(m.f)};
      // A transform the page cannot hold maps everything out of sight.
      for (float v : f) {
        if (!std::isfinite(v)) return false;
      }
      w.push_transform(f);
      ++count;
    }
    if (group.clip) {
      // A clip that converts to nothing clips nothing.
      if (const std::optional<WriterPath> clip = to_pdf_path(group.clip->path)) {
        w.push_clip(*clip, group.clip->fill_rule);
        ++count;
      }
    }
    // Opacity 1 or more, or NaN, needs no group; below 0 it would be pushed as 1, which
    // changes nothing either.
    if (group.opacity >= 0.0f && group.opacity < 1.0f) {
      w.push_opacity(group.opacity);
      ++count;
    }
    pushes.push_back(count);
    return true;
  }

  void leave(const Group&, const AffineMatrix&) {
    for (int i = 0; i < pushes.back(); ++i) w.pop();
    pushes.pop_back();
  }
};

}  // namespace

void render_node(PdfRenderer& r, Writer& w, const Node& node) {
  PdfWalk walk{r, w, {}};
  const AffineMatrix outer = r.transform;
  if (const auto* group = std::get_if<Group>(&node)) {
    const AffineMatrix inner = outer * group->transform;
    if (walk.enter(*group, inner)) {
      walk_nodes(group->children, inner, walk);
      walk.leave(*group, inner);
    }
  } else {
    walk.leaf(node, outer);
  }
  r.transform = outer;
}

std::vector<std::uint8_t> render_into(Document& doc, const Scene& scene,
                                      const std::optional<TagInfo>& tags, double dpi) {
  const float width = to_f32(scene.width), height = to_f32(scene.height);
  if (!(std::isfinite(width) && width > 0 && std::isfinite(height) && height > 0)) {
    std::string message = "figure size must be positive, got ";
    append_d64(message, scene.width);
    message += " x ";
    append_d64(message, scene.height);
    message += " pt";
    throw_value_error(std::move(message));
  }
  Writer w(doc, width, height);
  PdfRenderer r;
  r.dpi = dpi;
  if (tags) w.begin_figure(0);
  for (const Node& node : scene.nodes) render_node(r, w, node);

  if (tags) w.end_marked();
  return w.finish(tags);
}

}  // namespace pdf

std::vector<std::uint8_t> render_pdf(const Scene& scene, const PdfOptions& options) {
  pdf::Document doc;
  std::optional<pdf::TagInfo> tags;
  if (options.tagged) {
    tags.emplace();
    tags->alt = options.alt.value_or("figure");
    tags->title = options.title;
    tags->producer = "corvane";
    tags->lang = "en";
  }
  return pdf::render_into(doc, scene, tags, options.dpi);
}

}  // namespace corvane
