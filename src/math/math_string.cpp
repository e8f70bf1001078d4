// Whole math strings: segments set side by side, and the finished box turned into scene nodes.
#include "math/math_string.h"

#include <optional>
#include <variant>

#include "math/atoms.h"
#include "math/layout.h"
#include "math/parser.h"
#include "math/symbols.h"

namespace corvane::math {

namespace {

// Picks one of four faces from the two flags: bold and italic gives bold_italic_face, bold alone
// gives bold_face, italic alone gives italic_face, and neither gives upright.
const FontData& body_face(const text::MathFaces& faces) {
  if (faces.bold) return faces.italic ? faces.bold_italic_face : faces.bold_face;
  return faces.italic ? faces.italic_face : faces.upright;
}

// When no fallback list is set, returns a function-local static empty vector, so callers always
// get a reference that outlives the call.
const std::vector<FontData>& fallbacks_of(const text::MathFaces& faces) {
  static const std::vector<FontData> NONE;
  return faces.fallbacks != nullptr ? *faces.fallbacks : NONE;
}

// Builds the math faces for the font kind `font` from the current math font and body faces;
// math_nodes, measure_math and unknown_commands all go through it.
text::MathFaces faces_for_kind(std::string_view font) {
  return text::math_fonts(text::math_font(), text::body_faces(), font);
}

}  // namespace

Layout build_layout(const text::MathFaces& faces, std::string_view text, float size,
                    std::vector<std::string>* unknown) {
  // Shapes a piece as one run in the body face and its fallbacks at `size`. It is used for the
  // whole string when there is no math, and for each text segment.
  const auto plain = [&](std::string_view part) {
    return shaped_text_layout(body_face(faces), fallbacks_of(faces), part, size);
  };
  // Without a dollar sign no segment can be math, so the split and the face preparation are
  // skipped.
  if (text.find('$') == std::string_view::npos) return plain(text);
  const std::optional<FaceSet> set = FaceSet::prepare(faces);
  // If the math faces cannot be prepared, the whole string, dollar signs included, is set as plain
  // text, and no unknown commands are reported.
  if (!set) return plain(text);

  std::vector<Layout> boxes;
  for (const Segment& segment : split_segments(text)) {
    // Empty segments add no box, such as the leading text segment of "$x$" or the math between
    // "$$".
    if (segment.text.empty()) continue;
    if (!segment.is_math) {
      boxes.push_back(plain(segment.text));
      continue;
    }
    // Each segment gets a fresh engine: its positions index only that segment's code points, and
    // its unknown-command list covers only that segment, so the list is copied out right after
    // parsing.
    Engine engine(*set, segment.text);
    ParseContext ctx;
    ctx.size = size;
    std::vector<Item> items = engine.parse_items(0, engine.chars().size(), ctx);
    // The top-level items are assembled at level 0 with the caller's size.
    boxes.push_back(assemble(items, 0, size));
    if (unknown != nullptr) {
      unknown->insert(unknown->end(), engine.unknown_commands().begin(),
                      engine.unknown_commands().end());
    }
  }
  // A lone box is returned without a row around it. Example: "a $x$ b" gives three boxes (text "a
  // ", math "x", text " b") joined left to right by Hbuild, while "$x$" gives one box.
  if (boxes.size() == 1) return std::move(boxes.front());
  Hbuild row;
  for (Layout& box : boxes) row.append(std::move(box));
  return std::move(row).finish();
}

std::vector<Node> box_nodes(Layout&& box, double x, double y, Color color) {
  // The origin is narrowed to float once, and each draw's offset is added in float before being
  // widened back for the text node.
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  std::vector<Node> nodes;
  nodes.reserve(box.draws.size());
  for (Draw& d : box.draws) {
    // A draw's own colour wins; only draws without one take `color`.
    const Color c = d.color.value_or(color);
    // A glyph run is not moved itself; its node is placed at the origin plus the draw's offset.
    if (auto* g = std::get_if<GlyphsDraw>(&d.shape)) {
      TextNode node;
      node.x = static_cast<double>(fx + g->dx);
      node.y = static_cast<double>(fy + g->dy);
      node.color = c;
      node.runs.push_back(std::move(g->run));
      nodes.emplace_back(std::move(node));
    } else if (auto* f = std::get_if<FillDraw>(&d.shape)) {
      PathNode node;
      node.path = std::move(f->path);
      // Paths are in box coordinates, so they are shifted in place by the origin.
      translate_path(node.path, fx, fy);
      node.fill = c;
      nodes.emplace_back(std::move(node));
    } else if (auto* s = std::get_if<StrokeDraw>(&d.shape)) {
      PathNode node;
      node.path = std::move(s->path);
      translate_path(node.path, fx, fy);
      // Strokes keep the draw's width and get round caps and joins; the first StrokeStyle field is
      // left unset. A draw whose shape is none of these three kinds adds no node.
      node.stroke = StrokeStyle{std::nullopt, s->width, c, CapStyle::Round, JoinStyle::Round};
      nodes.emplace_back(std::move(node));
    }
  }
  return nodes;
}

std::vector<Node> math_nodes(double x, double y, std::string_view text, float size, Color color,
                             std::string_view font) {
  // Unknown commands are not collected on this path.
  return box_nodes(build_layout(faces_for_kind(font), text, size), x, y, color);
}

std::tuple<double, double, double> measure_math(std::string_view text, float size,
                                                std::string_view font) {
  // Only the box's metrics are kept; its draws are built and dropped.
  const Layout box = build_layout(faces_for_kind(font), text, size);
  return {box.width, box.ascent, box.descent};
}

std::vector<std::string> unknown_commands(std::string_view text, float size,
                                          std::string_view font) {
  std::vector<std::string> unknown;
  // This is the same shortcut as build_layout; the layout built below is discarded, and only the
  // side list is returned.
  if (text.find('$') == std::string_view::npos) return unknown;
  build_layout(faces_for_kind(font), text, size, &unknown);
  return unknown;
}

}  // namespace corvane::math
