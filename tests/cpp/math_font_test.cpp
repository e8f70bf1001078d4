// Math faces read through the MATH table, the styled alphabets and the face each glyph comes
// from. Expected font values were read with fontTools (tools/math_font_facts.py), a reader
// independent of the one under test; bounds there are those of every outline point.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/utf8.h"
#include "math/math_font.h"
#include "math/symbols.h"
#include "text/text.h"

#include "math_test_util.h"

namespace {

using corvane::FontData;
using corvane::math::FaceSet;
using corvane::math::GlyphsDraw;
using corvane::math::KernCorner;
using corvane::math::Layout;
using corvane::math::MathConstant;
using corvane::math::MathFont;
using corvane::math::MathVariant;

using math_test::builtin_body;
using math_test::faces_for;

const GlyphsDraw& only_run(const Layout& box) {
  EXPECT_EQ(box.draws.size(), 1u);
  return std::get<GlyphsDraw>(box.draws.at(0).shape);
}

std::uint16_t glyph_of(const Layout& box) {
  return only_run(box).run.glyphs.at(0).glyph_id;
}
const void* face_of(const Layout& box) {
  return only_run(box).run.font.data.get();
}

}  // namespace

// ----------------------------------------------------------------------------
// MathFont
// ----------------------------------------------------------------------------

TEST(math_font_test, constants_read_in_font_units_and_scaled_to_points) {
  const auto fira = MathFont::parse(corvane::text::fira_math_font());
  const auto stix = MathFont::parse(corvane::text::stix_math_font());
  ASSERT_TRUE(fira && stix);
  ASSERT_TRUE(fira->has_math() && fira->has_constants());
  struct Case {
    MathConstant c;
    float fira, stix;  // font units (percent for the percentages); both faces have 1000 upem
  } cases[] = {
      {MathConstant::ScriptPercentScaleDown, 72, 70},
      {MathConstant::ScriptScriptPercentScaleDown, 58, 55},
      {MathConstant::DisplayOperatorMinHeight, 1500, 1800},
      {MathConstant::AxisHeight, 280, 258},
      {MathConstant::SubscriptShiftDown, 350, 210},
      {MathConstant::SuperscriptBottomMaxWithSubscript, 527, 380},
      {MathConstant::LowerLimitBaselineDropMin, 600, 670},
      {MathConstant::FractionRuleThickness, 76, 68},
      {MathConstant::FractionDenominatorGapMin, 80, 68},
      {MathConstant::RadicalKernAfterDegree, -400, -335},
      {MathConstant::RadicalDegreeBottomRaisePercent, 64, 55},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(fira->raw_constant(k.c), k.fira) << static_cast<int>(k.c);
    EXPECT_EQ(stix->raw_constant(k.c), k.stix) << static_cast<int>(k.c);
  }
  // Lengths scale with size / units per em; percentages do not.
  EXPECT_FLOAT_EQ(fira->constant(MathConstant::AxisHeight, 10.0f), 2.8f);
  EXPECT_FLOAT_EQ(stix->constant(MathConstant::RadicalKernAfterDegree, 12.0f), -4.02f);
  EXPECT_FLOAT_EQ(fira->constant(MathConstant::ScriptPercentScaleDown, 12.0f), 72.0f);
}

TEST(math_font_test, glyph_metrics_and_outline_through_the_outliner) {
  const auto fira = MathFont::parse(corvane::text::fira_math_font());
  // U+1D465 (math italic x): gid 1164, advance 530, x 18..543, y 0..527, italics correction 40,
  // top accent attachment 328.
  ASSERT_EQ(fira->glyph(0x1D465), std::optional<std::uint16_t>(1164));
  EXPECT_FLOAT_EQ(fira->advance(1164, 10.0f), 5.3f);
  EXPECT_FLOAT_EQ(fira->italic(1164, 10.0f), 0.4f);
  EXPECT_FLOAT_EQ(fira->top_accent_attachment(1164, 10.0f), 3.28f);
  const corvane::math::GlyphBounds b = fira->bounds(1164);
  EXPECT_TRUE(b.present);
  EXPECT_EQ(b.x_min, 18);
  EXPECT_EQ(b.x_max, 543);
  EXPECT_EQ(b.y_min, 0);
  EXPECT_EQ(b.y_max, 527);
  // Points map to (ox + s x, oy - s y): the path spans the bounds flipped and moved.
  corvane::math::Outliner sink;
  sink.ox = 5;
  sink.oy = 7;
  sink.s = 0.01;
  fira->draw(1164, sink);
  ASSERT_FALSE(sink.path.empty());
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const corvane::Point& p : sink.path.points()) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  EXPECT_NEAR(x0, 5.18, 1e-9);
  EXPECT_NEAR(x1, 10.43, 1e-9);
  EXPECT_NEAR(y0, 7 - 5.27, 1e-9);
  EXPECT_NEAR(y1, 7.0, 1e-9);
  EXPECT_EQ(sink.path.verbs().front(), corvane::PathVerb::MoveTo);
  EXPECT_EQ(sink.path.verbs().back(), corvane::PathVerb::ClosePath);
  // Absent things: an unmapped character, glyph 0, a glyph id beyond the face, a blank.
  EXPECT_FALSE(fira->glyph(0xE000));
  EXPECT_EQ(fira->advance(60000, 10.0f), 0.0f);
  const auto space = fira->glyph(U' ');
  ASSERT_TRUE(space);
  EXPECT_FALSE(fira->bounds(*space).present);
}

TEST(math_font_test, vertical_variants_pick_the_first_tall_enough_else_the_last) {
  const auto fira = MathFont::parse(corvane::text::fira_math_font());
  const auto stix = MathFont::parse(corvane::text::stix_math_font());
  // Fira '(' gid 9: variants measure 991 (itself), 1320 (gid 1574), ... 5913 (gid 1588).
  struct Case {
    const MathFont* face;
    std::uint16_t glyph;
    float size, min_height;
    std::uint16_t expected;
  } cases[] = {
      {&*fira, 9, 10.0f, 0.0f, 9},
      {&*fira, 9, 10.0f, 9.91f, 9},
      {&*fira, 9, 10.0f, 9.92f, 1574},
      {&*fira, 9, 10.0f, 13.2f, 1574},
      {&*fira, 9, 10.0f, 500.0f, 1588},
      {&*fira, 9, 20.0f, 19.9f, 1574},
      // STIX '∑' gid 1646: 1031 (itself), 1326 (gid 1647), which is the last.
      {&*stix, 1646, 10.0f, 18.0f, 1647},
      // A glyph without a construction is its own variant.
      {&*fira, 1164, 10.0f, 100.0f, 1164},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.face->vertical_variant(k.glyph, k.size, k.min_height), k.expected)
        << k.glyph << " at " << k.min_height;
  }
  // Fira '(' assembly, bottom to top: gid 901 (0/150, 2956), extender 900 (150/150, 600),
  // gid 899 (150/0, 2956); connectors overlap by at least 20.
  const auto parts = fira->vertical_assembly(9);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].glyph, 901);
  EXPECT_EQ(parts[0].end_connector, 150);
  EXPECT_EQ(parts[0].full_advance, 2956);
  EXPECT_FALSE(parts[0].extender);
  EXPECT_EQ(parts[1].glyph, 900);
  EXPECT_TRUE(parts[1].extender);
  EXPECT_EQ(parts[2].glyph, 899);
  EXPECT_EQ(parts[2].start_connector, 150);
  EXPECT_EQ(fira->min_connector_overlap(), 20);
  EXPECT_TRUE(fira->vertical_assembly(1164).empty());
}

TEST(math_font_test, cut_in_kern_by_height_with_ties_going_up) {
  const auto stix = MathFont::parse(corvane::text::stix_math_font());
  // STIX 'A' (gid 3) top right: heights 252, 352; kerns 0, -18, -66. At size 10 the heights
  // are 2.52 and 3.52; a height equal to a correction height takes the next kern.
  struct Case {
    float height, kern;
  } cases[] = {{-5.0f, 0.0f},  {2.51f, 0.0f},   {2.52f, -0.18f},
               {3.0f, -0.18f}, {3.52f, -0.66f}, {50.0f, -0.66f}};
  for (const Case& k : cases) {
    EXPECT_FLOAT_EQ(stix->math_kern(3, KernCorner::TopRight, k.height, 10.0f), k.kern) << k.height;
  }
  // 'A' has no bottom-left table; 'F' (gid of U+0046) bottom right: 126, 289; -200, -44, 44.
  EXPECT_EQ(stix->math_kern(3, KernCorner::BottomLeft, 1.0f, 10.0f), 0.0f);
  const auto f = stix->glyph(U'F');
  ASSERT_TRUE(f);
  EXPECT_FLOAT_EQ(stix->math_kern(*f, KernCorner::BottomRight, -1.0f, 20.0f), -4.0f);
  EXPECT_FLOAT_EQ(stix->math_kern(*f, KernCorner::BottomRight, 5.78f, 20.0f), 0.88f);
}

TEST(math_font_test, a_face_without_math_table_gives_zeros_and_no_variants) {
  const auto body = MathFont::parse(builtin_body(false, false));
  ASSERT_TRUE(body);
  EXPECT_FALSE(body->has_math());
  EXPECT_FALSE(body->has_constants());
  const auto paren = body->glyph(U'(');
  ASSERT_TRUE(paren);
  EXPECT_EQ(body->italic(*paren, 10.0f), 0.0f);
  EXPECT_EQ(body->math_kern(*paren, KernCorner::TopRight, 1.0f, 10.0f), 0.0f);
  EXPECT_EQ(body->vertical_variant(*paren, 10.0f, 100.0f), *paren);
  EXPECT_TRUE(body->vertical_assembly(*paren).empty());
  EXPECT_EQ(body->constant(MathConstant::AxisHeight, 10.0f), 0.0f);
  EXPECT_EQ(body->constant(MathConstant::ScriptPercentScaleDown, 10.0f), 0.0f);
  // Bytes that are not a font, and a face index beyond the file, do not parse.
  auto junk = std::make_shared<const std::vector<std::uint8_t>>(64, std::uint8_t{1});
  EXPECT_FALSE(MathFont::parse(FontData{junk, 0}));
  EXPECT_FALSE(MathFont::parse(FontData{corvane::text::fira_math_font().data, 1}));
  EXPECT_FALSE(MathFont::parse(FontData{}));
}

// ----------------------------------------------------------------------------
// Styled alphabets
// ----------------------------------------------------------------------------

TEST(math_symbols_test, alphanumeric_mapping_with_exceptions) {
  struct Case {
    MathVariant style;
    char32_t c, expected;
  } cases[] = {
      {MathVariant::Default, U'A', 0x1D434},       {MathVariant::Default, U'x', 0x1D465},
      {MathVariant::Default, U'h', 0x210E},        {MathVariant::Italic, U'h', 0x210E},
      {MathVariant::Default, U'2', U'2'},          {MathVariant::Default, 0x03B1, 0x1D6FC},
      {MathVariant::Default, 0x03C9, 0x1D714},     {MathVariant::Default, 0x0393, 0x0393},
      {MathVariant::Default, 0x03D5, 0x03D5},      {MathVariant::Roman, U'x', U'x'},
      {MathVariant::Roman, 0x03B1, 0x03B1},        {MathVariant::Bold, U'Z', 0x1D419},
      {MathVariant::Bold, U'a', 0x1D41A},          {MathVariant::Bold, U'9', 0x1D7D7},
      {MathVariant::Bold, 0x03B1, 0x03B1},         {MathVariant::BoldItalic, U'B', 0x1D469},
      {MathVariant::BoldItalic, U'h', 0x1D489},    {MathVariant::BoldItalic, U'1', U'1'},
      {MathVariant::DoubleStruck, U'R', 0x211D},   {MathVariant::DoubleStruck, U'A', 0x1D538},
      {MathVariant::DoubleStruck, U'1', 0x1D7D9},  {MathVariant::DoubleStruck, U'z', 0x1D56B},
      {MathVariant::Script, U'B', 0x212C},         {MathVariant::Script, U'A', 0x1D49C},
      {MathVariant::Script, U'e', 0x212F},         {MathVariant::Script, U'1', U'1'},
      {MathVariant::Fraktur, U'Z', 0x2128},        {MathVariant::Fraktur, U'a', 0x1D51E},
      {MathVariant::SansSerif, U'0', 0x1D7E2},     {MathVariant::SansSerif, U'b', 0x1D5BB},
      {MathVariant::SansSerifBold, U'C', 0x1D5D6}, {MathVariant::SansSerifBold, U'5', 0x1D7F1},
      {MathVariant::Monospace, U'z', 0x1D6A3},     {MathVariant::Monospace, U'0', 0x1D7F6},
      {MathVariant::Monospace, U'+', U'+'},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(corvane::math::map_alphanumeric(k.style, k.c)),
              static_cast<std::uint32_t>(k.expected))
        << "style " << static_cast<int>(k.style) << " U+" << std::hex
        << static_cast<std::uint32_t>(k.c);
  }
  EXPECT_FALSE(corvane::math::bb_exc(U'A'));
  EXPECT_FALSE(corvane::math::styled_char(MathVariant::Bold, U'A'));
}

// ----------------------------------------------------------------------------
// Face selection
// ----------------------------------------------------------------------------

TEST(math_symbols_test, sans_set_takes_letters_and_digits_from_the_body_faces) {
  const FaceSet sans = faces_for(false);
  const void* upright = sans.faces.upright.data.get();
  const void* italic = sans.faces.italic_face.data.get();
  const void* symbol = sans.faces.symbol.data.get();
  const void* fira = sans.faces.math.data.get();
  const void* stix = sans.faces.stix->data.get();
  // Fira Math has no fraktur letters (U+1D504 onwards): STIX Two Math supplies them.
  struct Case {
    char32_t c;
    MathVariant style;
    const void* face;
  } cases[] = {
      {U'x', MathVariant::Default, italic},    {U'2', MathVariant::Default, upright},
      {0x03B1, MathVariant::Default, italic},  {0x0393, MathVariant::Default, upright},
      {0x03D5, MathVariant::Default, upright}, {U'x', MathVariant::Roman, upright},
      {U'x', MathVariant::Italic, italic},     {0x2212, MathVariant::Default, upright},
      {0x2211, MathVariant::Default, symbol},  {0x2208, MathVariant::Default, symbol},
      {U'R', MathVariant::DoubleStruck, fira}, {U'A', MathVariant::Fraktur, stix},
      {U'1', MathVariant::Script, fira},       {U'x', MathVariant::Monospace, fira},
  };
  for (const Case& k : cases) {
    const Layout box = corvane::math::styled_glyph_box(sans, k.c, k.style, 10.0f);
    EXPECT_EQ(face_of(box), k.face) << "U+" << std::hex << static_cast<std::uint32_t>(k.c);
    // The run carries the character asked for as its text.
    EXPECT_FALSE(only_run(box).run.text.empty());
  }
  // A body glyph's references are never set: kerning is for math-face glyphs only.
  const Layout x = corvane::math::styled_glyph_box(sans, U'x', MathVariant::Default, 10.0f);
  EXPECT_FALSE(x.first.is_set());
  EXPECT_EQ(only_run(x).run.text, "x");
  // \mathbb{R} is U+211D from Fira (gid 598), \mathbb{A} U+1D538 (gid 1219); \mathcal{1}
  // stays 1, which the symbol face lacks, so Fira's '1' (gid 18) is used.
  struct MathCase {
    char32_t c;
    MathVariant style;
    std::uint16_t gid;
    const char* text;
  } math_cases[] = {
      {U'R', MathVariant::DoubleStruck, 598, "\u211D"},
      {U'A', MathVariant::DoubleStruck, 1219, "\U0001D538"},
      {U'1', MathVariant::Script, 18, "1"},
  };
  for (const MathCase& k : math_cases) {
    const Layout box = corvane::math::styled_glyph_box(sans, k.c, k.style, 10.0f);
    EXPECT_EQ(glyph_of(box), k.gid);
    EXPECT_EQ(only_run(box).run.text, k.text);
    EXPECT_TRUE(box.first.is_set());
    EXPECT_EQ(box.last.glyph, k.gid);
  }
}

TEST(math_symbols_test, bold_kind_uses_the_bold_faces) {
  const FaceSet bold = faces_for(false, true, false);
  const Layout x = corvane::math::styled_glyph_box(bold, U'x', MathVariant::Default, 10.0f);
  const Layout two = corvane::math::styled_glyph_box(bold, U'2', MathVariant::Default, 10.0f);
  EXPECT_EQ(face_of(x), bold.faces.bold_italic_face.data.get());
  EXPECT_EQ(face_of(two), bold.faces.bold_face.data.get());
  // \mathbf is bold upright and \mathbfit bold italic whatever the kind.
  const FaceSet plain = faces_for(false);
  EXPECT_EQ(face_of(corvane::math::styled_glyph_box(plain, U'x', MathVariant::Bold, 10.0f)),
            plain.faces.bold_face.data.get());
  EXPECT_EQ(face_of(corvane::math::styled_glyph_box(plain, U'x', MathVariant::BoldItalic, 10.0f)),
            plain.faces.bold_italic_face.data.get());
}

TEST(math_symbols_test, stix_set_takes_every_glyph_from_stix_two_math) {
  const FaceSet stix = faces_for(true);
  // Glyph ids and metrics of STIX Two Math: U+1D465 gid 3354 (advance 559, y -10..479,
  // italic 10), '2' gid 1139, U+210E gid 1224, U+0393 gid 847, U+1D6FC gid 4015.
  struct Case {
    char32_t c;
    std::uint16_t gid;
  } cases[] = {{U'x', 3354}, {U'2', 1139}, {U'h', 1224}, {0x0393, 847}, {0x03B1, 4015}};
  for (const Case& k : cases) {
    const Layout box = corvane::math::styled_glyph_box(stix, k.c, MathVariant::Default, 10.0f);
    EXPECT_EQ(face_of(box), stix.faces.math.data.get());
    EXPECT_EQ(glyph_of(box), k.gid) << "U+" << std::hex << static_cast<std::uint32_t>(k.c);
    EXPECT_TRUE(box.first.is_set());
  }
  const Layout x = corvane::math::styled_glyph_box(stix, U'x', MathVariant::Default, 10.0f);
  EXPECT_FLOAT_EQ(x.width, 5.59f);
  EXPECT_FLOAT_EQ(x.ascent, 4.79f);
  EXPECT_FLOAT_EQ(x.descent, 0.1f);
  EXPECT_FLOAT_EQ(x.italic, 0.1f);
  EXPECT_EQ(only_run(x).run.text, "\U0001D465");
  EXPECT_EQ(only_run(x).run.size, 10.0f);
  EXPECT_FLOAT_EQ(only_run(x).run.glyphs.at(0).advance, 5.59f);
}

TEST(math_symbols_test, missing_characters_fall_back_to_stix_then_glyph_zero) {
  // A math face without the character: the STIX face supplies it, with references unset.
  corvane::text::MathFaces f;
  f.math = corvane::text::math_symbol_font();
  f.stix = corvane::text::stix_math_font();
  f.symbol = corvane::text::math_symbol_font();
  const auto set = FaceSet::prepare(f);
  ASSERT_TRUE(set);
  const Layout r = corvane::math::math_glyph_box(*set, 0x1D538, 10.0f);
  EXPECT_EQ(face_of(r), f.stix->data.get());
  EXPECT_FALSE(r.first.is_set());
  // A character no face has is glyph 0 of the math face with that glyph's metrics.
  const FaceSet sans = faces_for(false);
  const Layout none = corvane::math::styled_glyph_box(sans, 0x0378, MathVariant::Default, 10.0f);
  EXPECT_EQ(face_of(none), sans.faces.math.data.get());
  EXPECT_EQ(glyph_of(none), 0);
  EXPECT_EQ(only_run(none).run.text, "\u0378");
  const auto fira = MathFont::parse(sans.faces.math);
  EXPECT_FLOAT_EQ(none.width, fira->advance(0, 10.0f));
  EXPECT_GT(none.width, 0.0f);
  // Without a usable math face there is no face set.
  corvane::text::MathFaces broken = f;
  broken.math = FontData{};
  EXPECT_FALSE(FaceSet::prepare(broken));
}

TEST(math_symbols_test, plain_box_italic_is_the_overhang_past_the_advance) {
  const FaceSet sans = faces_for(false);
  const auto& italic = sans.body_face(false, true);
  const auto box = corvane::math::plain_glyph_box(italic, U'f', true, 10.0f);
  ASSERT_TRUE(box);
  // Liberation Sans Italic 'f' (2048 units per em, read with fontTools): advance 569, points
  // reach x 746, so it overhangs by 177 units.
  EXPECT_FLOAT_EQ(box->italic, 177.0f * 10.0f / 2048.0f);
  EXPECT_FLOAT_EQ(box->width, 569.0f * 10.0f / 2048.0f);
  EXPECT_FLOAT_EQ(box->ascent, 1484.0f * 10.0f / 2048.0f);
  EXPECT_EQ(corvane::math::plain_glyph_box(italic, U'f', false, 10.0f)->italic, 0.0f);
  EXPECT_FALSE(corvane::math::plain_glyph_box(sans.symbol, U'A', false, 10.0f));
  EXPECT_FALSE(corvane::math::plain_glyph_box(std::nullopt, U'A', false, 10.0f));
  EXPECT_EQ(corvane::utf8_of(0x1D465), "\U0001D465");
}
