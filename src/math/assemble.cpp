// Rows of atoms: class-based spacing with the binary-operator rule, upright runs and text runs.
#include <algorithm>
#include <cstdlib>

#include "math/layout.h"

namespace corvane::math {

// ----------------------------------------------------------------------------
// Spacing an atom list
// ----------------------------------------------------------------------------

namespace {

// Space between a left atom (row) and a right atom (column) in eighteenths of the size, minus
// two: 1 thin (3/18), 2 medium (4/18), 3 thick (5/18). Negative entries apply at level 0 only.
constexpr std::int8_t SPACING[8][8] = {
    //  Ord  Op Bin Rel Open Close Punct Inner
    {0, 1, -2, -3, 0, 0, 0, -1},      // Ord
    {1, 1, 0, -3, 0, 0, 0, -1},       // Op
    {-2, -2, 0, 0, -2, 0, 0, -2},     // Bin
    {-3, -3, 0, 0, -3, 0, 0, -3},     // Rel
    {0, 0, 0, 0, 0, 0, 0, 0},         // Open
    {0, 1, -2, -3, 0, 0, 0, -1},      // Close
    {-1, -1, 0, -1, -1, -1, -1, -1},  // Punct
    {-1, 1, -2, -3, -1, 0, -1, -1},   // Inner
};

bool is_any(AtomClass c, std::initializer_list<AtomClass> set) {
  return std::find(set.begin(), set.end(), c) != set.end();
}

// A binary operator with nothing to operate on becomes ordinary; walked left to right, so a
// later operator sees the changed class of an earlier one.
void demote_lonely_binaries(std::vector<Item>& items) {
  const std::size_t n = items.size();
  std::vector<std::size_t> next(n, n);  // index of the nearest later non-space item, or n
  for (std::size_t i = n, later = n; i-- > 0;) {
    next[i] = later;
    if (!items[i].is_space) later = i;
  }
  std::size_t prev = n;  // the nearest earlier non-space item, or n
  for (std::size_t i = 0; i < n; ++i) {
    Item& item = items[i];
    if (item.is_space) continue;
    if (item.atom_class == AtomClass::Bin) {
      using enum AtomClass;
      const bool lonely = prev == n ||
                          is_any(items[prev].atom_class, {Op, Bin, Rel, Open, Punct}) ||
                          next[i] == n || is_any(items[next[i]].atom_class, {Rel, Close, Punct});
      if (lonely) item.atom_class = AtomClass::Ord;
    }
    prev = i;
  }
}

}  // namespace

Layout assemble(std::vector<Item>& items, int level, float size) {
  demote_lonely_binaries(items);
  Hbuild row;
  std::optional<AtomClass> previous;
  for (Item& item : items) {
    if (item.is_space) {
      previous.reset();
    } else {
      if (previous) {
        const int n = SPACING[static_cast<int>(*previous)][static_cast<int>(item.atom_class)];
        if (n > 0 || (n < 0 && level == 0)) row.advance((std::abs(n) + 2) * size / 18.0f);
      }
      previous = item.atom_class;
    }
    row.append(std::move(item.layout));
  }
  return std::move(row).finish();
}

// ----------------------------------------------------------------------------
// Runs
// ----------------------------------------------------------------------------

Layout upright_run(const FaceSet& faces, std::u32string_view text, float size) {
  Hbuild row;
  for (char32_t c : text) row.append(styled_glyph_box(faces, c, MathVariant::Roman, size));
  return std::move(row).finish();
}

namespace {

float run_width(const GlyphRun& run) {
  float width = 0.0f;
  for (const PositionedGlyph& g : run.glyphs) width += g.advance;
  return width;
}

}  // namespace

Layout text_run(const FaceSet& faces, std::string_view text, float size) {
  const FontData& face = faces.text_face();
  GlyphRun run = text::shape_text(face, text, size);
  const text::VMetrics m = text::font_vmetrics(face, size);
  Layout box;
  box.width = run_width(run);
  box.ascent = m.ascent;
  box.descent = m.descent;
  box.draws.push_back(Draw{GlyphsDraw{std::move(run)}, std::nullopt});
  return box;
}

Layout shaped_text_layout(const FontData& face, const std::vector<FontData>& fallbacks,
                          std::string_view text, float size) {
  Layout box;
  for (GlyphRun& run : text::shape_with_fallback(face, fallbacks, text, size)) {
    const text::VMetrics m = text::font_vmetrics(run.font, size);
    box.width += run_width(run);
    box.ascent = std::max(box.ascent, m.ascent);
    box.descent = std::max(box.descent, m.descent);
    box.draws.push_back(Draw{GlyphsDraw{std::move(run)}, std::nullopt});
  }
  return box;
}

}  // namespace corvane::math
