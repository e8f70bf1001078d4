// The built-in symbol face covers its code points; shaping survives malformed UTF-8; glyph
// outlines read for renderers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "text/outline.h"
#include "text/text.h"

namespace {

// The code points the math symbol face must cover (inclusive ranges).
constexpr char32_t SYMBOL_RANGES[][2] = {
    {0x00AC, 0x00AC}, {0x00B0, 0x00B1}, {0x00B7, 0x00B7}, {0x00D7, 0x00D7}, {0x00F7, 0x00F7},
    {0x2000, 0x2064}, {0x206A, 0x206F}, {0x2100, 0x2109}, {0x210B, 0x2149}, {0x214B, 0x214B},
    {0x214E, 0x214E}, {0x2190, 0x2311}, {0x2318, 0x2319}, {0x231C, 0x2321}, {0x2324, 0x2328},
    {0x232B, 0x232C}, {0x2373, 0x2375}, {0x237A, 0x237A}, {0x237D, 0x237D}, {0x2387, 0x2387},
    {0x2394, 0x2394}, {0x239B, 0x23AE}, {0x23CE, 0x23CF}, {0x23E3, 0x23E3}, {0x23E5, 0x23E5},
    {0x23E8, 0x23E8}, {0x25A0, 0x25FF}, {0x2660, 0x266F}, {0x27C5, 0x27C6}, {0x27E0, 0x27E0},
    {0x27E6, 0x27EB}, {0x27F0, 0x27FF}, {0x2906, 0x2907}, {0x290A, 0x290B}, {0x2940, 0x2941},
    {0x2A00, 0x2A02}, {0x2A0C, 0x2A1C}, {0x2A2F, 0x2A2F}, {0x2A6A, 0x2A6B}, {0x2A7D, 0x2AA0},
    {0x2AAE, 0x2ABA}, {0x2AF9, 0x2AFA},
};

void append_utf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

}  // namespace

TEST(text_test, symbol_face_covers_listed_code_points) {
  std::string text;
  std::size_t count = 0;
  for (const auto& range : SYMBOL_RANGES) {
    for (char32_t ch = range[0]; ch <= range[1]; ++ch, ++count) append_utf8(text, ch);
  }
  ASSERT_EQ(count, 838u);
  const corvane::FontData symbols = corvane::text::math_symbol_font();
  EXPECT_TRUE(corvane::text::missing_glyphs(symbols, text).empty());
  // A subset, not the whole of DejaVu Sans: Latin letters are gone.
  EXPECT_EQ(corvane::text::missing_glyphs(symbols, "A"), std::vector<char32_t>{U'A'});
  // Built once and shared.
  EXPECT_EQ(symbols.data.get(), corvane::text::math_symbol_font().data.get());
}

TEST(text_test, malformed_utf8_shapes_as_replacement_characters) {
  const corvane::FontData body = corvane::text::font_for_kind("body");
  const std::string bad = "a\xC3(\xF0\x9F\x98\xFF";
  EXPECT_EQ(corvane::text::missing_glyphs(body, "\xED\xA0\x80"), std::vector<char32_t>{0xFFFD});
  const auto runs =
      corvane::text::shape_with_fallback(body, corvane::text::fallback_faces(), bad, 10.0f);
  ASSERT_FALSE(runs.empty());
  for (const auto& run : runs) {
    for (const auto& g : run.glyphs) EXPECT_LT(g.cluster, run.text.size());
  }
}

TEST(text_test, invalid_font_data_is_an_error_not_a_crash) {
  auto junk = std::make_shared<const std::vector<std::uint8_t>>(100, std::uint8_t{7});
  const corvane::FontData bad{junk, 0};
  EXPECT_THROW(corvane::text::shape_text(bad, "x", 10.0f), corvane::Error);
  EXPECT_THROW(corvane::text::font_vmetrics(bad, 10.0f), corvane::Error);
  // Coverage does not fail: every non-neutral character is missing.
  EXPECT_EQ(corvane::text::missing_glyphs(bad, "a b"), (std::vector<char32_t>{U'a', U'b'}));
  const corvane::FontData index_out_of_range{corvane::text::math_symbol_font().data, 3};
  EXPECT_THROW(corvane::text::shape_text(index_out_of_range, "x", 10.0f), corvane::Error);
}

TEST(text_test, metrics_cache_holds_64_buffers_then_flushes) {
  // Each cached entry keeps a handle on its buffer, which shows in the buffer's use count.
  const auto& source = *corvane::text::math_symbol_font().data;
  std::vector<corvane::FontData> faces;
  for (int i = 0; i < 65; ++i) {
    faces.push_back({std::make_shared<const std::vector<std::uint8_t>>(source), 0});
  }
  const corvane::text::VMetrics first = corvane::text::font_vmetrics(faces[0], 10.0f);
  EXPECT_EQ(faces[0].data.use_count(), 2);
  // Whatever else the cache holds, 64 more distinct buffers flush it at least once; after the
  // last flush the most recent buffers are cached and the oldest is not.
  for (int i = 1; i < 65; ++i) {
    const corvane::text::VMetrics m = corvane::text::font_vmetrics(faces[i], 10.0f);
    EXPECT_EQ(m.ascent, first.ascent);
    EXPECT_EQ(m.strikeout_offset, first.strikeout_offset);
  }
  EXPECT_EQ(faces[0].data.use_count(), 1);
  EXPECT_EQ(faces[64].data.use_count(), 2);
  // Hits scale the cached numbers without parsing again.
  const corvane::text::VMetrics twice = corvane::text::font_vmetrics(faces[64], 20.0f);
  EXPECT_EQ(twice.ascent, 2 * first.ascent);
  EXPECT_EQ(twice.descent, 2 * first.descent);
}

TEST(text_test, glyph_outlines_match_their_verbs_and_bounds) {
  using namespace corvane;
  const FontData font = text::body_faces()[0];
  const text::OutlineFace face(font);
  ASSERT_EQ(face.units_per_em(), 2048u);  // Liberation Sans
  const GlyphRun run = text::shape_text(font, "o ", 10.0f);
  ASSERT_EQ(run.glyphs.size(), 2u);

  // "o": two closed contours; every verb takes its points, and the bounds enclose exactly them.
  const text::GlyphOutline o = face.outline(run.glyphs[0].glyph_id);
  ASSERT_TRUE(o.present);
  EXPECT_EQ(std::count(o.verbs.begin(), o.verbs.end(), PathVerb::MoveTo), 2);
  EXPECT_EQ(std::count(o.verbs.begin(), o.verbs.end(), PathVerb::ClosePath), 2);
  std::size_t points = 0;
  for (PathVerb verb : o.verbs) points += PATH_VERB_POINTS[static_cast<int>(verb)];
  ASSERT_EQ(o.xy.size(), 2 * points);
  float x_lo = o.xy[0], x_hi = o.xy[0], y_lo = o.xy[1], y_hi = o.xy[1];
  for (std::size_t i = 0; i < o.xy.size(); i += 2) {
    x_lo = std::min(x_lo, o.xy[i]);
    x_hi = std::max(x_hi, o.xy[i]);
    y_lo = std::min(y_lo, o.xy[i + 1]);
    y_hi = std::max(y_hi, o.xy[i + 1]);
  }
  EXPECT_EQ((std::vector<float>{o.x_lo, o.x_hi, o.y_lo, o.y_hi}),
            (std::vector<float>{x_lo, x_hi, y_lo, y_hi}));
  EXPECT_GT(o.y_hi, 0.0f);  // font units, y up: the bowl stands on the baseline
  EXPECT_LE(o.y_lo, 0.0f);

  // A space has no outline, nor has a glyph id past the face's glyph count.
  EXPECT_FALSE(face.outline(run.glyphs[1].glyph_id).present);
  EXPECT_FALSE(face.outline(0xFFFF).present);

  // Bytes that are not a font give an empty face, which reads no outlines.
  const FontData junk{std::make_shared<const std::vector<std::uint8_t>>(64, 7), 0};
  const text::OutlineFace unusable(junk);
  EXPECT_EQ(unusable.units_per_em(), 0u);
  EXPECT_FALSE(unusable.outline(1).present);
}
