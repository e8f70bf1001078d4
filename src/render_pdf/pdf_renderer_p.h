// The PDF renderer's state and the conversions from scene values to writer values.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "core/scene.h"
#include "pdf_writer_p.h"

namespace corvane::pdf {

/// The state of one render.
struct PdfRenderer {
  std::map<const void*, int> fonts;  ///< face buffer → the writer's font
  AffineMatrix transform;            ///< product of the enclosing groups' transforms
  double dpi = 200.0;
};

/// `v` in single precision; values beyond its range become infinities (never undefined).
float to_f32(double v);
/// The path as the writer takes it, or nothing when it has fewer than two elements or a
/// coordinate that is not finite in single precision.
std::optional<WriterPath> to_pdf_path(const Path& path);
/// The stroke as the writer takes it, or nothing for a width that draws nothing.
std::optional<WriterStroke> to_pdf_stroke(const StrokeStyle& style);
/// Draws one node and, for a group, its subtree.
void render_node(PdfRenderer& renderer, Writer& writer, const Node& node);
/// Draws `scene` on one page of `doc` and finishes it; with `tags`, the page is one Figure.
std::vector<std::uint8_t> render_into(Document& doc, const Scene& scene,
                                      const std::optional<TagInfo>& tags, double dpi);

}  // namespace corvane::pdf
