// Glyph outlines kept per task in font units, and the text drawing routine.
#include "glyphs_p.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/errors.h"
#include "core/walk.h"
#include "text/outline.h"

namespace corvane::raster {

namespace {

struct GlyphKey {
  const void* buffer;
  std::uint32_t index;
  std::uint32_t glyph;
  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const noexcept {
    return NodeHash()(k.buffer) ^ ((std::size_t{k.index} << 16 | k.glyph) * 0x9E3779B97F4A7C15u);
  }
};

// Device rows and columns a box in page units can reach under `t`, with a margin for the
// anti-aliased edge and for the narrower precision the rasterizer maps points with.
bool may_touch(const Canvas& canvas, const AffineMatrix& t, double x0, double y0, double x1,
               double y1) {
  double lo_x = HUGE_VAL, hi_x = -HUGE_VAL, lo_y = HUGE_VAL, hi_y = -HUGE_VAL;
  for (Point p : {Point{x0, y0}, Point{x1, y0}, Point{x0, y1}, Point{x1, y1}}) {
    const Point d = t.apply(p);
    lo_x = std::min(lo_x, d.x);
    hi_x = std::max(hi_x, d.x);
    lo_y = std::min(lo_y, d.y);
    hi_y = std::max(hi_y, d.y);
  }
  // NaN bounds fail every comparison below and keep the glyph, as does anything uncertain.
  const double margin =
      2.0 + 1e-5 * (std::abs(lo_x) + std::abs(hi_x) + std::abs(lo_y) + std::abs(hi_y));
  if (hi_y + margin < canvas.row0 || lo_y - margin > canvas.row0 + canvas.rows) return false;
  if (hi_x + margin < 0 || lo_x - margin > static_cast<double>(canvas.width)) return false;
  return true;
}

}  // namespace

// ----------------------------------------------------------------------------
// Glyph cache
// ----------------------------------------------------------------------------

// One glyph in font units, as the font delivered it, is replayed through a `GlyphPen` at each
// use, so that every occurrence maps its points exactly as if it had been read afresh.
struct GlyphCache {
  std::unordered_map<text::FaceKey, text::OutlineFace, text::FaceKeyHash> faces;
  std::unordered_map<GlyphKey, text::GlyphOutline, GlyphKeyHash> outlines;

  const text::OutlineFace& face(const FontData& font) {
    const text::FaceKey key{font.data.get(), font.index};
    auto it = faces.find(key);
    if (it == faces.end()) {
      text::OutlineFace parsed(font);
      if (parsed.units_per_em() == 0) throw_internal_error("glyph run has unreadable font data");
      it = faces.emplace(key, std::move(parsed)).first;
    }
    return it->second;
  }

  // The cached outline, or nothing; never reads the font.
  const text::GlyphOutline* find(const FontData& font, std::uint16_t glyph_id) const {
    auto it = outlines.find(GlyphKey{font.data.get(), font.index, glyph_id});
    return it == outlines.end() ? nullptr : &it->second;
  }

  const text::GlyphOutline& outline(const FontData& font, const text::OutlineFace& face,
                                    std::uint16_t glyph_id) {
    const GlyphKey key{font.data.get(), font.index, glyph_id};
    auto it = outlines.find(key);
    if (it == outlines.end()) it = outlines.emplace(key, face.outline(glyph_id)).first;
    return it->second;
  }
};

std::shared_ptr<const GlyphCache> build_glyph_cache(const std::vector<Node>& nodes) {
  struct Collect {
    GlyphCache cache;
    void leaf(const Node& node, const AffineMatrix&) {
      const auto* text = std::get_if<TextNode>(&node);
      if (!text) return;
      for (const GlyphRun& run : text->runs) {
        if (run.glyphs.empty()) continue;
        const text::OutlineFace& face = cache.face(run.font);
        for (const PositionedGlyph& glyph : run.glyphs)
          cache.outline(run.font, face, glyph.glyph_id);
      }
    }
  } collect;
  walk_nodes(nodes, AffineMatrix{}, collect);
  return std::make_shared<const GlyphCache>(std::move(collect.cache));
}

// ----------------------------------------------------------------------------
// Text
// ----------------------------------------------------------------------------

void draw_text(Painter& painter, const Canvas& canvas, const TextNode& node,
               const AffineMatrix& transform, const Mask* mask) {
  if (node.runs.empty()) return;
  // Bands of one render read the outlines gathered before they started; a task of its own
  // (a single-band page, a stamp) keeps what it reads.
  const GlyphCache* shared = painter.shared_glyphs;
  if (!painter.glyphs) painter.glyphs = std::make_shared<GlyphCache>();
  GlyphCache& cache = *painter.glyphs;
  const float node_x = static_cast<float>(node.x);
  const float node_y = static_cast<float>(node.y);
  for (const GlyphRun& run : node.runs) {
    if (run.glyphs.empty()) continue;
    const text::OutlineFace* face = nullptr;
    double units_per_em = 0;
    if (shared) {
      auto it = shared->faces.find(text::FaceKey{run.font.data.get(), run.font.index});
      if (it != shared->faces.end()) {
        face = &it->second;
        units_per_em = face->units_per_em();
      }
    }
    if (!face) {
      face = &cache.face(run.font);
      units_per_em = face->units_per_em();
    }
    const double scale = static_cast<double>(run.size) / units_per_em;
    for (const PositionedGlyph& glyph : run.glyphs) {
      const text::GlyphOutline* found = shared ? shared->find(run.font, glyph.glyph_id) : nullptr;
      const text::GlyphOutline& g = found ? *found : cache.outline(run.font, *face, glyph.glyph_id);
      if (!g.present) continue;
      const float ox = node_x + glyph.x;
      const float oy = node_y + glyph.y;
      if (!may_touch(canvas, transform, ox + g.x_lo * scale, oy - g.y_hi * scale,
                     ox + g.x_hi * scale, oy - g.y_lo * scale)) {
        continue;
      }
      GlyphPen pen(ox, oy);
      auto at = [&](std::size_t i) { return static_cast<float>(g.xy[i] * scale); };
      std::size_t p = 0;
      for (PathVerb verb : g.verbs) {
        switch (verb) {
          case PathVerb::MoveTo:
            pen.move_to(at(p), at(p + 1));
            break;
          case PathVerb::LineTo:
            pen.line_to(at(p), at(p + 1));
            break;
          case PathVerb::QuadTo:
            pen.quad_to(at(p), at(p + 1), at(p + 2), at(p + 3));
            break;
          case PathVerb::CubicTo:
            pen.cubic_to(at(p), at(p + 1), at(p + 2), at(p + 3), at(p + 4), at(p + 5));
            break;
          case PathVerb::ClosePath:
            pen.close();
            break;
        }
        p += 2 * static_cast<std::size_t>(PATH_VERB_POINTS[static_cast<int>(verb)]);
      }
      if (pen.path().points().size() < 2) continue;
      std::optional<Outline> outline = fill_outline(pen.path(), transform);
      if (outline) paint(painter, canvas, *outline, WindingRule::NonZero, node.color, mask);
    }
  }
}

}  // namespace corvane::raster
