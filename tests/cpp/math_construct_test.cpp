// The boxes of fractions, radicals, stretched delimiters, large operators with limits,
// matrices, accents and colours, for both math font sets. Every expected number is worked out
// here from the MATH constants and glyph facts in math_test_util.h (read with fontTools).
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "math/atoms.h"
#include "math/layout.h"

#include "math_test_util.h"

namespace {

using corvane::math::Accent;
using corvane::math::FillDraw;
using corvane::math::GlyphsDraw;
using corvane::math::Layout;
using corvane::math::StrokeDraw;
using math_test::faces_for;
using math_test::offset_of;
using math_test::path_bounds;
using math_test::pick;
using math_test::probe;
using math_test::Variant;

// Every size-dependent expectation below scales with this font size.
constexpr float SIZE = 10.0f;
// S turns font units into output units: 500 units become 5 at size 10.
constexpr float S = SIZE / 1000.0f;  // both faces have 1000 units per em

// The box of a delimiter variant centred on the axis a, as the layout rules define it.
struct DelimBox {
  float dy, width, ascent, descent;
};
// dy moves the glyph down until its vertical centre is at height a; ascent and descent are
// measured from that position and clamped at 0. Example: y_min -500, y_max 1500 and a 2.5 give dy
// 2.5, ascent 12.5 and descent 7.5.
DelimBox centred(const Variant& v, float a) {
  const float dy = S * (v.y_min + v.y_max) / 2.0f - a;
  return {dy, v.advance * S, std::max(S * v.y_max - dy, 0.0f), std::max(dy - S * v.y_min, 0.0f)};
}

// Reads the glyph id of the first glyph in draw i; at() and std::get throw if the index is out of
// range or the draw is not a glyph run, which fails the test.
std::uint16_t run_glyph(const Layout& box, std::size_t i) {
  return std::get<GlyphsDraw>(box.draws.at(i).shape).run.glyphs.at(0).glyph_id;
}

}  // namespace

// ----------------------------------------------------------------------------
// Fractions
// ----------------------------------------------------------------------------

TEST(math_fraction_test, fraction_from_each_faces_constants) {
  for (const math_test::Facts& f : math_test::both_faces()) {
    SCOPED_TRACE(f.name);
    const auto faces = faces_for(f.stix_set);
    const Layout out =
        corvane::math::make_fraction(faces, probe(3, 4, 1), probe(5, 3, 2), true, SIZE);
    // a is the axis height and h half the rule thickness, both in output units.
    const float a = f.axis * S, h = f.rule * S / 2;
    // The numerator's descent is 1, so the clearance term keeps its bottom num_gap_min above the
    // rule's top edge; the 3 in the next line is the denominator's ascent.
    const float up = std::max(f.num_shift_up * S, 1 + a + h + f.num_gap_min * S);
    const float down = std::max(f.den_shift_down * S, 3 - a + h + f.den_gap_min * S);
    // pad widens the fraction on each side; the narrower numerator (3 against 5) is centred, hence
    // its x of 1 + pad.
    const float pad = 1.2f;
    ASSERT_EQ(out.draws.size(), 3u);
    EXPECT_FLOAT_EQ(offset_of(out, 0).first, 1 + pad);
    EXPECT_FLOAT_EQ(offset_of(out, 0).second, -up);
    EXPECT_FLOAT_EQ(offset_of(out, 1).first, pad);
    EXPECT_FLOAT_EQ(offset_of(out, 1).second, down);
    const auto rule = path_bounds(std::get<FillDraw>(out.draws[2].shape).path);
    // The rule is inset by a quarter of the pad at each end: 0.3 and 7.1 in a box 7.4 wide.
    EXPECT_NEAR(rule[0], pad / 4, 1e-6);
    EXPECT_NEAR(rule[2], 5 + 2 * pad - pad / 4, 1e-6);
    // The rule is centred on the axis, its top at -a - h and its bottom at h - a.
    EXPECT_NEAR(rule[1], -a - h, 1e-6);
    EXPECT_NEAR(rule[3], h - a, 1e-6);
    EXPECT_FLOAT_EQ(out.width, 5 + 2 * pad);
    EXPECT_FLOAT_EQ(out.ascent, up + 4);
    EXPECT_FLOAT_EQ(out.descent, down + 2);
    EXPECT_EQ(out.italic, 0.0f);
    // A fraction exposes no first or last glyph reference for kerning.
    EXPECT_FALSE(out.first.is_set() || out.last.is_set());
  }
}

TEST(math_fraction_test, fallbacks_without_a_math_table_and_binom) {
  const corvane::FontData no_math = math_test::builtin_body(false, false);
  const auto faces = faces_for(false, false, false, &no_math);
  const Layout frac =
      corvane::math::make_fraction(faces, probe(1, 1, 0), probe(2, 1, 0), true, SIZE);
  // A rule 0.4 thick centred 2.5 above the baseline, inset 0.3 from each side of a box 2.4
  // wider than the wider part; the shifts are at least 4.
  const auto rule = path_bounds(std::get<FillDraw>(frac.draws.at(2).shape).path);
  // -2.7 and -2.3 are 2.5 above the baseline, plus and minus half of 0.4.
  EXPECT_NEAR(rule[1], -2.7, 1e-6);
  EXPECT_NEAR(rule[3], -2.3, 1e-6);
  EXPECT_NEAR(rule[0], 0.3, 1e-6);
  EXPECT_NEAR(rule[2], 4.1, 1e-6);
  // The wider part is 2 wide, so the box is 2 + 2.4 = 4.4 and the rule runs from 0.3 to 4.1.
  EXPECT_FLOAT_EQ(frac.width, 4.4f);
  EXPECT_FLOAT_EQ(offset_of(frac, 0).second, -4.0f);
  EXPECT_FLOAT_EQ(offset_of(frac, 1).second, 4.0f);
  // \binom: no rule, the gaps 0.05 x size, and parentheses around it as glyph runs.
  const Layout binom = corvane::math::make_binom(faces, probe(1, 1, 3), probe(2, 1, 0), SIZE);
  // Two parentheses around the two parts.
  ASSERT_EQ(binom.draws.size(), 4u);
  for (const auto& d : binom.draws) EXPECT_FALSE(std::holds_alternative<FillDraw>(d.shape));
  EXPECT_EQ(std::get<GlyphsDraw>(binom.draws[0].shape).run.text, "(");
  EXPECT_EQ(std::get<GlyphsDraw>(binom.draws[3].shape).run.text, ")");
  // The numerator's descent 3 + axis 2.5 + half rule 0 + gap 0.5 gives 6, which beats the minimum
  // 4.
  EXPECT_FLOAT_EQ(offset_of(binom, 1).second, -std::max(4.0f, 3 + 2.5f + 0 + 0.5f));
}

// ----------------------------------------------------------------------------
// Radicals
// ----------------------------------------------------------------------------

TEST(math_radical_test, radical_sign_rule_and_degree) {
  for (const math_test::Facts& f : math_test::both_faces()) {
    SCOPED_TRACE(f.name);
    const auto faces = faces_for(f.stix_set);
    // gap lies between radicand and rule, t is the rule thickness and extra the space kept above
    // the rule.
    const float gap = f.rad_gap * S, t = f.rad_rule * S, extra = f.rad_extra * S;
    // raise is the font's degree raise turned from a percentage into a fraction.
    const float kb = f.rad_kern_before * S, ka = f.rad_kern_after * S, raise = f.rad_raise / 100;
    struct Case {
      float w, a, d;
      bool index;
    } cases[] = {{4, 6, 1.5f, false}, {4, 12, 3, true}};
    for (const Case& k : cases) {
      std::optional<Layout> index;
      if (k.index) index = probe(2, 3, 0.5f);
      const Layout out = corvane::math::make_radical(faces, probe(k.w, k.a, k.d), index, SIZE);
      // The rule's top edge lies gap + ascent + thickness above the baseline.
      const float top = gap + k.a + t;
      // The sign is the variant picked for the radicand's total height plus gap and rule; for the
      // first case that is 7.5 + gap + t.
      const Variant v = pick(f.radical, SIZE, k.a + k.d + gap + t);
      const float adv = v.advance * S;
      // Fira: 2 + 2.76 - 4 = 0.76 moves the radicand right; STIX: 2 + 0.65 - 3.35 < 0 does not.
      const float e = k.index ? std::max(2 + kb + ka, 0.0f) : 0.0f;
      // Sign, rule and radicand, plus the degree when present.
      ASSERT_EQ(out.draws.size(), k.index ? 4u : 3u);
      // The sign is always a filled path whose top is at the top of the rule.
      const auto sign = path_bounds(std::get<FillDraw>(out.draws[0].shape).path);
      EXPECT_NEAR(sign[1], -top, 1e-5);
      // The sign's bottom lies its full height below the rule's top.
      EXPECT_NEAR(sign[3], S * (v.y_max - v.y_min) - top, 1e-5);
      EXPECT_GE(sign[0], e);
      const auto rule = path_bounds(std::get<FillDraw>(out.draws[1].shape).path);
      // The rule spans exactly the radicand, starting after the sign's advance.
      EXPECT_NEAR(rule[0], e + adv, 1e-5);
      EXPECT_NEAR(rule[2], e + adv + k.w, 1e-5);
      EXPECT_NEAR(rule[1], -top, 1e-5);
      // The rule's bottom edge sits gap above the radicand's ascent.
      EXPECT_NEAR(rule[3], -(gap + k.a), 1e-5);
      EXPECT_NEAR(offset_of(out, 2).first, e + adv, 1e-5);
      EXPECT_EQ(offset_of(out, 2).second, 0.0f);
      if (k.index) {
        // The degree's x is e minus its width 2 and the positive part of the kern after, clamped
        // at 0.
        EXPECT_NEAR(offset_of(out, 3).first, std::max(e - std::max(ka, 0.0f) - 2, 0.0f), 1e-5);
        // The degree's baseline is raised raise × top plus its own descent 0.5, so its bottom sits
        // at that fraction of the height.
        EXPECT_NEAR(offset_of(out, 3).second, -(raise * top + 0.5f), 1e-5);
      }
      EXPECT_NEAR(out.width, e + adv + k.w, 1e-5);
      // The box reaches extra above the rule's top.
      EXPECT_NEAR(out.ascent, extra + top, 1e-5);
      // The descent is the deeper of the radicand's and the sign's reach below the baseline.
      EXPECT_NEAR(out.descent, std::max(k.d, S * (v.y_max - v.y_min) - top), 1e-5);
    }
  }
}

// ----------------------------------------------------------------------------
// Delimiters
// ----------------------------------------------------------------------------

TEST(math_delimiter_test, delimiters_grow_through_the_variants_and_stop_at_the_largest) {
  for (const math_test::Facts& f : math_test::both_faces()) {
    SCOPED_TRACE(f.name);
    const auto faces = faces_for(f.stix_set);
    // gap is the space between each delimiter and the content.
    const float a = f.axis * S, gap = 0.5f;
    // Short content, a tall fraction (4 over 3 with 1 and 1.5 below) and content beyond the
    // largest variant.
    std::vector<Layout> contents;
    contents.push_back(probe(2, 3, 1));
    contents.push_back(
        corvane::math::make_fraction(faces, probe(3, 4, 1), probe(3, 3, 1.5f), true, SIZE));
    contents.push_back(probe(1, 40, 40));
    for (std::size_t i = 0; i < contents.size(); ++i) {
      Layout content = std::move(contents[i]);
      const float cw = content.width, ca = content.ascent, cd = content.descent;
      // Read before the content is moved into make_delim.
      const std::size_t content_draws = content.draws.size();
      // Delimiters are centred on the axis, so they must cover twice the larger distance from the
      // axis to the content's top or bottom; for probe(2, 3, 1) and an axis of 2.5 that is 2 ×
      // max(0.5, 3.5) = 7.
      const float target = std::max(2 * std::max(ca - a, cd + a), 0.0f);
      const Variant lv = pick(f.paren_left, SIZE, target), rv = pick(f.paren_right, SIZE, target);
      const DelimBox l = centred(lv, a), r = centred(rv, a);
      const Layout out = corvane::math::make_delim(faces, std::move(content), U'(', U')', SIZE);
      // One draw for each delimiter around the content's own draws.
      ASSERT_EQ(out.draws.size(), content_draws + 2);
      const auto& left = out.draws.front();
      const auto& right = out.draws.back();
      if (i == 0) {
        // The base glyph itself, as a glyph run on the axis.
        EXPECT_EQ(lv.gid, f.paren_left.front().gid);
        EXPECT_EQ(run_glyph(out, 0), lv.gid);
        EXPECT_EQ(run_glyph(out, out.draws.size() - 1), rv.gid);
        EXPECT_FLOAT_EQ(offset_of(out, 0).second, l.dy);
        // The content begins after the left delimiter's width and one gap.
        EXPECT_FLOAT_EQ(offset_of(out, 1).first, l.width + gap);
      } else {
        // A taller variant, drawn as a filled path; beyond the largest it stays the largest.
        EXPECT_NE(lv.gid, f.paren_left.front().gid);
        if (i == 2) EXPECT_EQ(lv.gid, f.paren_left.back().gid);
        const auto lb = path_bounds(std::get<FillDraw>(left.shape).path);
        EXPECT_NEAR(lb[1], l.dy - S * lv.y_max, 1e-5);
        EXPECT_NEAR(lb[3], l.dy - S * lv.y_min, 1e-5);
        const auto rb = path_bounds(std::get<FillDraw>(right.shape).path);
        // The right delimiter's path lies inside its slot after the content and the second gap.
        EXPECT_GT(rb[0], l.width + gap + cw + gap);
        EXPECT_LT(rb[2], l.width + gap + cw + gap + r.width);
      }
      EXPECT_FLOAT_EQ(out.width, l.width + gap + cw + gap + r.width);
      EXPECT_FLOAT_EQ(out.ascent, std::max({l.ascent, ca, r.ascent}));
      EXPECT_FLOAT_EQ(out.descent, std::max({l.descent, cd, r.descent}));
      // Italic correction and kerning references are dropped once delimiters enclose the content.
      EXPECT_EQ(out.italic, 0.0f);
      EXPECT_FALSE(out.first.is_set() || out.last.is_set());
    }
    // A missing right delimiter: the content's end, italic and last glyph are kept.
    Layout content = probe(2, 3, 1, 0.25f);
    // Marks a last glyph, id 5, to check that it survives a missing right delimiter.
    content.last = {true, 5, SIZE};
    // U'.' asks for no right delimiter.
    const Layout open = corvane::math::make_delim(faces, std::move(content), U'(', U'.', SIZE);
    // Only one gap: the content ends the box with nothing after it.
    EXPECT_FLOAT_EQ(open.width, centred(f.paren_left.front(), a).width + gap + 2);
    EXPECT_EQ(open.italic, 0.25f);
    EXPECT_EQ(open.last.glyph, 5);
    EXPECT_EQ(open.draws.size(), 2u);
  }
}

// ----------------------------------------------------------------------------
// Large operators
// ----------------------------------------------------------------------------

TEST(math_operator_test, sum_in_text_and_display_with_limits) {
  for (const math_test::Facts& f : math_test::both_faces()) {
    SCOPED_TRACE(f.name);
    const auto faces = faces_for(f.stix_set);
    const float a = f.axis * S;
    // Text mode: the glyph itself as a run, centred on the axis, with kerning references.
    const Layout text = corvane::math::op_glyph(faces, 0x2211, false, SIZE);
    const DelimBox t = centred(f.sum.front(), a);
    EXPECT_EQ(run_glyph(text, 0), f.sum.front().gid);
    EXPECT_FLOAT_EQ(offset_of(text, 0).second, t.dy);
    EXPECT_FLOAT_EQ(text.width, t.width);
    EXPECT_FLOAT_EQ(text.ascent, t.ascent);
    EXPECT_FLOAT_EQ(text.descent, t.descent);
    // The text-style glyph keeps first and last references so neighbours can kern against it.
    EXPECT_TRUE(text.first.is_set() && text.last.is_set());
    EXPECT_EQ(text.last.glyph, f.sum.front().gid);
    // Display: the first variant at least displayOperatorMinHeight tall (Fira 1528 >= 1500),
    // else the last (STIX has none of 1800), drawn as a path.
    const Variant v = pick(f.sum, SIZE, f.display_op_min * S);
    // The display variant must differ from the base glyph, or the path checks below would not test
    // the variant choice.
    ASSERT_NE(v.gid, f.sum.front().gid);
    const DelimBox d = centred(v, a);
    const Layout op = corvane::math::op_glyph(faces, 0x2211, true, SIZE);
    // In display style the operator is a filled path and keeps no first reference.
    ASSERT_TRUE(std::holds_alternative<FillDraw>(op.draws.at(0).shape));
    EXPECT_FLOAT_EQ(op.width, d.width);
    EXPECT_FLOAT_EQ(op.ascent, d.ascent);
    EXPECT_FLOAT_EQ(op.descent, d.descent);
    EXPECT_FALSE(op.first.is_set());
    // Limits above and below, centred on the widest part.
    const Layout out =
        corvane::math::attach_limits(faces, op, probe(3, 4, 1), probe(6, 4.5f, 1.2f), SIZE);
    // Limits are centred over the wider of the operator and the 6-wide lower limit.
    const float w = std::max(d.width, 6.0f);
    // The upper limit's baseline is the higher of two: clearing the operator by upper_gap_min plus
    // the limit's descent 1, or upper_rise_min above the operator's top.
    const float u = std::max(d.ascent + f.upper_gap_min * S + 1, d.ascent + f.upper_rise_min * S);
    // The lower limit's baseline is the lower of: upper_gap-like clearance lower_gap_min plus its
    // ascent 4.5, or lower_drop_min below the operator's bottom.
    const float down =
        std::max(d.descent + f.lower_gap_min * S + 4.5f, d.descent + f.lower_drop_min * S);
    // The 3-wide upper limit is centred in w.
    EXPECT_FLOAT_EQ(offset_of(out, 1).first, (w - 3) / 2);
    EXPECT_FLOAT_EQ(offset_of(out, 1).second, -u);
    EXPECT_FLOAT_EQ(offset_of(out, 2).first, (w - 6) / 2);
    EXPECT_FLOAT_EQ(offset_of(out, 2).second, down);
    EXPECT_FLOAT_EQ(out.width, w);
    // The box reaches the upper limit's ascent 4 above its baseline and the lower limit's descent
    // 1.2 below its own.
    EXPECT_FLOAT_EQ(out.ascent, std::max(d.ascent, u + 4));
    EXPECT_FLOAT_EQ(out.descent, std::max(d.descent, down + 1.2f));
    EXPECT_EQ(out.italic, 0.0f);
    EXPECT_FALSE(out.last.is_set());
  }
}

TEST(math_operator_test, limits_centre_a_narrow_base) {
  const auto faces = faces_for(false);
  const Layout out =
      corvane::math::attach_limits(faces, probe(2, 3, 1), std::nullopt, probe(6, 1, 1), SIZE);
  // A base 2 wide under a lower limit 6 wide shifts right by (6 - 2) / 2 = 2, and the limit starts
  // at 0.
  EXPECT_FLOAT_EQ(offset_of(out, 0).first, 2.0f);
  EXPECT_FLOAT_EQ(offset_of(out, 1).first, 0.0f);
  // Fira: lowerLimitGapMin 150, lowerLimitBaselineDropMin 600.
  EXPECT_FLOAT_EQ(offset_of(out, 1).second, std::max(1 + 1.5f + 1, 1 + 6.0f));
  // With no upper limit the ascent stays the base's 3.
  EXPECT_FLOAT_EQ(out.ascent, 3.0f);
}

// ----------------------------------------------------------------------------
// Matrices
// ----------------------------------------------------------------------------

TEST(math_matrix_test, two_by_two_grid_on_the_axis) {
  for (const math_test::Facts& f : math_test::both_faces()) {
    SCOPED_TRACE(f.name);
    const auto faces = faces_for(f.stix_set);
    const float a = f.axis * S;
    // Returns new rows on each call, so every make_matrix below gets its own copy of the same
    // grid.
    const auto cells = [] {
      std::vector<std::vector<Layout>> rows(2);
      rows[0].push_back(probe(1, 2, 0.5f));
      rows[0].push_back(probe(3, 1, 0));
      rows[1].push_back(probe(2, 3, 1));
      rows[1].push_back(probe(0.5f, 0.5f, 2));
      return rows;
    };
    // Columns 2 and 3 wide, rows 2 + 0.5 and 3 + 2 tall; gaps 6 and 3.5, padding 1.6.
    const float h = 2.5f + 5 + 3.5f, w = 3.2f + 5 + 6;
    // The grid is centred on the axis, so its top is h / 2 above it; h is 11 and w is 14.2, and
    // the second row starts after the first row's 2.5 and the 3.5 gap.
    const float top0 = -a - h / 2, top1 = top0 + 2.5f + 3.5f;
    const Layout body = corvane::math::make_matrix(
        faces, cells(), corvane::math::environment_style("matrix"), SIZE);
    ASSERT_EQ(body.draws.size(), 4u);
    // Cells are centred in their columns: the 1-wide cell sits 0.5 into the 2-wide column and the
    // 0.5-wide cell 1.25 into the 3-wide one; each baseline lies its row's ascent below the row's
    // top.
    const std::pair<float, float> expected[] = {{1.6f + 0.5f, top0 + 2},
                                                {1.6f + 2 + 6, top0 + 2},
                                                {1.6f, top1 + 3},
                                                {1.6f + 8 + 1.25f, top1 + 3}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(offset_of(body, i).first, expected[i].first, 1e-5) << i;
      EXPECT_NEAR(offset_of(body, i).second, expected[i].second, 1e-5) << i;
    }
    EXPECT_FLOAT_EQ(body.width, w);
    EXPECT_FLOAT_EQ(body.ascent, a + h / 2);
    // A grid lying wholly above the baseline gets descent 0.
    EXPECT_FLOAT_EQ(body.descent, std::max(h / 2 - a, 0.0f));
    // pmatrix: the same grid in parentheses stretched to 2 x max(ascent - a, descent + a).
    const Layout p = corvane::math::make_matrix(faces, cells(),
                                                corvane::math::environment_style("pmatrix"), SIZE);
    // Both distances from the axis equal h / 2 because the grid is centred, so the target is h =
    // 11.
    const float target = 2 * std::max(h / 2, h / 2);
    const DelimBox l = centred(pick(f.paren_left, SIZE, target), a);
    const DelimBox r = centred(pick(f.paren_right, SIZE, target), a);
    EXPECT_EQ(p.draws.size(), 6u);
    EXPECT_FLOAT_EQ(p.width, l.width + 0.5f + w + 0.5f + r.width);
    EXPECT_FLOAT_EQ(p.ascent, std::max({l.ascent, a + h / 2, r.ascent}));
    // The first cell follows the left delimiter, the 0.5 gap, the padding 1.6 and its centring
    // offset 0.5.
    EXPECT_NEAR(offset_of(p, 1).first, l.width + 0.5f + 2.1f, 1e-5);
    // cases: cells start at their column's left edge.
    const Layout c =
        corvane::math::make_matrix(faces, cells(), corvane::math::environment_style("cases"), SIZE);
    // Four cells and the left brace; the right side has none.
    EXPECT_EQ(c.draws.size(), 5u);
    // Left-aligned cells in the second column start 2 + 6 = 8 after those in the first; centred
    // cells in the first row would be 7.5 apart.
    EXPECT_NEAR(offset_of(c, 4).first - offset_of(c, 3).first, 8.0f, 1e-5);
    EXPECT_NEAR(offset_of(c, 2).first - offset_of(c, 1).first, 8.0f, 1e-5);
    // An empty body draws only the delimiters, sized for content of height 0 (twice the axis).
    const Layout empty =
        corvane::math::make_matrix(faces, {}, corvane::math::environment_style("pmatrix"), SIZE);
    // An empty grid counts as height 0 on the axis, so the target is 2 × a and the base glyph is
    // enough.
    const DelimBox el = centred(pick(f.paren_left, SIZE, 2 * a), a);
    ASSERT_EQ(empty.draws.size(), 2u);
    EXPECT_EQ(run_glyph(empty, 0), f.paren_left.front().gid);
    // Two parentheses and their gaps around zero width.
    EXPECT_FLOAT_EQ(empty.width, 2 * el.width + 2 * 0.5f);
  }
}

TEST(math_matrix_test, ragged_rows_and_environment_names) {
  const auto faces = faces_for(false);
  std::vector<std::vector<Layout>> rows(2);
  rows[0].push_back(probe(1, 1, 0));
  rows[1].push_back(probe(2, 1, 0));
  rows[1].push_back(probe(4, 1, 0));
  const Layout m = corvane::math::make_matrix(faces, std::move(rows), {}, SIZE);
  // The short row's missing cell leaves the second column 4 wide; the first column takes the wider
  // of 1 and 2.
  EXPECT_FLOAT_EQ(m.width, 2 * 1.6f + 2 + 4 + 6);
  // Only the three cells that exist are drawn.
  EXPECT_EQ(m.draws.size(), 3u);
  std::vector<std::vector<Layout>> blank(3);
  // Rows without cells give an empty grid of width 0.
  EXPECT_EQ(corvane::math::make_matrix(faces, std::move(blank), {}, SIZE).width, 0.0f);
  struct Case {
    const char* name;
    char32_t left, right;
    bool left_aligned;
  } cases[] = {{"matrix", U'.', U'.', false},  {"pmatrix", U'(', U')', false},
               {"bmatrix", U'[', U']', false}, {"Bmatrix", U'{', U'}', false},
               {"vmatrix", U'|', U'|', false}, {"Vmatrix", 0x2016, 0x2016, false},
               {"cases", U'{', U'.', true},    {"array", U'.', U'.', false}};
  // '.' means no delimiter; only cases is left-aligned.
  for (const Case& k : cases) {
    const auto env = corvane::math::environment_style(k.name);
    EXPECT_EQ(env.left, k.left) << k.name;
    EXPECT_EQ(env.right, k.right) << k.name;
    EXPECT_EQ(env.left_aligned, k.left_aligned) << k.name;
  }
}

// ----------------------------------------------------------------------------
// Accents
// ----------------------------------------------------------------------------

TEST(math_accent_test, accent_widths_shapes_and_box) {
  // At size 10: strokes 0.7 wide (0.055 x 10 is less); yb = -(ascent + 0.5), yt = yb - 1.6.
  struct Case {
    Accent accent;
    float base_width;
    float w;  // the accent's width
    // How many stroked and filled draws the accent adds to the base.
    int strokes, fills;
  } cases[] = {
      {Accent::Hat, 1, 3, 1, 0},       {Accent::Hat, 10, 6.6f, 1, 0},
      {Accent::Hat, 5, 4.5f, 1, 0},    {Accent::Widehat, 10, 10, 1, 0},
      {Accent::Bar, 1, 4, 1, 0},       {Accent::Overline, 7, 7, 1, 0},
      {Accent::Check, 1, 3, 1, 0},     {Accent::Tilde, 1, 3, 1, 0},
      {Accent::Widetilde, 9, 9, 1, 0}, {Accent::Acute, 1, 3, 1, 0},
      {Accent::Grave, 1, 3, 1, 0},     {Accent::Breve, 1, 3, 1, 0},
      {Accent::Vec, 1, 4, 2, 0},       {Accent::Dot, 1, 3, 0, 1},
      {Accent::Ddot, 1, 3, 0, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.accent));
    // The base is 5 up, 1 down with italic 0.3, and carries a last-glyph reference the accent must
    // clear.
    Layout base = probe(k.base_width, 5, 1, 0.3f);
    base.last = {true, 4, SIZE};
    const Layout out = corvane::math::make_accent(std::move(base), k.accent, SIZE);
    EXPECT_FLOAT_EQ(out.width, k.base_width);
    // The accent raises the ascent by 2.1: the 0.5 gap plus the 1.6 height.
    EXPECT_FLOAT_EQ(out.ascent, 5 + 2.1f);
    EXPECT_FLOAT_EQ(out.descent, 1);
    EXPECT_FLOAT_EQ(out.italic, 0.3f);
    EXPECT_FALSE(out.last.is_set());
    int strokes = 0, fills = 0;
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    // Draw 0 is the base; the rest are accent marks, none with a colour.
    for (std::size_t i = 1; i < out.draws.size(); ++i) {
      EXPECT_FALSE(out.draws[i].color);
      std::array<double, 4> b{};
      if (const auto* s = std::get_if<StrokeDraw>(&out.draws[i].shape)) {
        ++strokes;
        EXPECT_FLOAT_EQ(s->width, 0.7f);
        b = path_bounds(s->path);
      } else {
        ++fills;
        b = path_bounds(std::get<FillDraw>(out.draws[i].shape).path);
        // A dot is a square of half side 1.1 x 0.7 on the middle line.
        EXPECT_NEAR(b[2] - b[0], 1.54, 1e-6);
        // -6.3 is midway between yb = -5.5 and yt = -7.1.
        EXPECT_NEAR((b[1] + b[3]) / 2, -6.3, 1e-6);
      }
      // Grows the union of all marks' bounds.
      x0 = std::min(x0, b[0]), x1 = std::max(x1, b[2]), y0 = std::min(y0, b[1]),
      y1 = std::max(y1, b[3]);
    }
    EXPECT_EQ(strokes, k.strokes);
    EXPECT_EQ(fills, k.fills);
    const double cx = k.base_width / 2.0;
    if (k.accent == Accent::Acute || k.accent == Accent::Grave) {
      // Acute and grave span only 0.56 of w.
      EXPECT_NEAR(x1 - x0, 0.56 * k.w, 1e-5);
    } else if (k.accent == Accent::Ddot) {
      // Two dots whose centres lie 0.26 w either side of the middle, plus each dot's half side
      // 0.77.
      EXPECT_NEAR(x0, cx - 0.26 * k.w - 0.77, 1e-5);
      EXPECT_NEAR(x1, cx + 0.26 * k.w + 0.77, 1e-5);
    } else if (k.accent != Accent::Dot) {
      EXPECT_NEAR(x0, cx - k.w / 2, 1e-5);
      EXPECT_NEAR(x1, cx + k.w / 2, 1e-5);
    }
    if (k.accent == Accent::Hat || k.accent == Accent::Check || k.accent == Accent::Tilde) {
      // These accents fill the band from yt to yb exactly.
      EXPECT_NEAR(y0, -7.1, 1e-5);
      EXPECT_NEAR(y1, -5.5, 1e-5);
    }
  }
}

// ----------------------------------------------------------------------------
// Colours
// ----------------------------------------------------------------------------

TEST(math_color_test, inner_colours_win_and_colour_boxes_keep_the_metrics) {
  const corvane::Color red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  // \textcolor{#f00}{a\colorbox{#00f}{b}}
  Layout b = probe(1, 3, 1, 0.2f);
  // The first glyph reference 8 must survive the colour box.
  b.first = {true, 8, SIZE};
  const Layout boxed = corvane::math::color_box(std::move(b), blue, SIZE);
  EXPECT_EQ(boxed.width, 1.0f);
  EXPECT_EQ(boxed.ascent, 3.0f);
  EXPECT_EQ(boxed.descent, 1.0f);
  EXPECT_EQ(boxed.italic, 0.2f);
  EXPECT_EQ(boxed.first.glyph, 8);
  ASSERT_EQ(boxed.draws.size(), 2u);
  // The rectangle extends 1 past the box on each side: x from -1 to 1 + 1, y from -(3 + 1) to 1 +
  // 1.
  const auto rect = path_bounds(std::get<FillDraw>(boxed.draws[0].shape).path);
  EXPECT_NEAR(rect[0], -1, 1e-6);
  EXPECT_NEAR(rect[1], -4, 1e-6);
  EXPECT_NEAR(rect[2], 2, 1e-6);
  EXPECT_NEAR(rect[3], 2, 1e-6);
  std::vector<corvane::math::Item> items(2);
  items[0].layout = probe(1, 2, 0);
  items[1].layout = boxed;
  // Two items side by side with no space between, so the row is 1 + 1 wide.
  Layout row = corvane::math::assemble(items, 0, SIZE);
  // Only uncoloured draws take red: the blue fill keeps its colour, while b's own draw, placed
  // after its box, turns red.
  corvane::math::apply_color(row, red);
  ASSERT_EQ(row.draws.size(), 3u);
  EXPECT_EQ(row.draws[0].color, red);
  EXPECT_EQ(row.draws[1].color, blue);
  EXPECT_EQ(row.draws[2].color, red);
  EXPECT_EQ(row.width, 2.0f);
}
