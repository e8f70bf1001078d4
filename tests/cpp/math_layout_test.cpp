// Math boxes and rows: placing drawings, the size rules of nested contexts, class-based
// spacing, upright and text runs, and scripts beside a base. Expected numbers are worked out by
// hand from the MATH constants in math_test_util.h.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "math/atoms.h"
#include "math/layout.h"
#include "text/text.h"

#include "math_test_util.h"

namespace {

using corvane::math::AtomClass;
using corvane::math::Draw;
using corvane::math::FillDraw;
using corvane::math::GlyphsDraw;
using corvane::math::Item;
using corvane::math::Layout;
using corvane::math::StrokeDraw;
using math_test::faces_for;
using math_test::offset_of;
using math_test::probe;

Item atom(AtomClass cls, float width = 1.0f) {
  Item item;
  item.layout = probe(width, 1.0f, 0.0f);
  item.atom_class = cls;
  return item;
}

}  // namespace

// ----------------------------------------------------------------------------
// Boxes
// ----------------------------------------------------------------------------

TEST(math_box_test, place_moves_every_kind_of_drawing) {
  Layout box;
  box.draws.push_back(Draw{GlyphsDraw{{}, 1.0f, 2.0f}, std::nullopt});
  box.draws.push_back(
      Draw{FillDraw{corvane::math::rect_path(0, 0, 1, 2)}, corvane::Color{1, 2, 3, 4}});
  const corvane::Point line[] = {{0, 0}, {3, 4}, {5, 0}};
  box.draws.push_back(corvane::math::stroke_poly(line, 0.7f));
  std::vector<Draw> target(1);
  corvane::math::place(target, std::move(box), 10.0f, -0.5f);
  ASSERT_EQ(target.size(), 4u);
  const auto& g = std::get<GlyphsDraw>(target[1].shape);
  EXPECT_EQ(g.dx, 11.0f);
  EXPECT_EQ(g.dy, 1.5f);
  const auto& f = std::get<FillDraw>(target[2].shape);
  EXPECT_EQ(target[2].color, (corvane::Color{1, 2, 3, 4}));
  // rect_path: MoveTo (x0, y0), LineTo (x1, y0), (x1, y1), (x0, y1), ClosePath.
  using V = corvane::PathVerb;
  EXPECT_EQ(f.path.verbs(),
            (std::vector<V>{V::MoveTo, V::LineTo, V::LineTo, V::LineTo, V::ClosePath}));
  const double expected[][2] = {{10, -0.5}, {11, -0.5}, {11, 1.5}, {10, 1.5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.path.points()[i].x, expected[i][0]);
    EXPECT_EQ(f.path.points()[i].y, expected[i][1]);
  }
  const auto& s = std::get<StrokeDraw>(target[3].shape);
  EXPECT_EQ(s.width, 0.7f);
  EXPECT_FALSE(target[3].color);
  EXPECT_EQ(s.path.verbs(), (std::vector<V>{V::MoveTo, V::LineTo, V::LineTo}));
  EXPECT_EQ(s.path.points()[1].x, 13.0);
  EXPECT_EQ(s.path.points()[1].y, 3.5);
}

TEST(math_box_test, child_contexts_follow_each_faces_script_scales) {
  struct Case {
    bool stix_set;
    bool without_math;
    float base, script, script_script;
  } cases[] = {
      // Fira Math: 72 and 58 percent; STIX Two Math: 70 and 55 percent.
      {false, false, 10.0f, 7.2f, 10.0f * 0.72f * (0.58f / 0.72f)},
      {true, false, 10.0f, 7.0f, 10.0f * 0.7f * (0.55f / 0.7f)},
      // Without a MATH table: 0.7 and 0.5, so 10 gives 7 then 5.
      {false, true, 10.0f, 7.0f, 5.0f},
      // No size goes under 4 points.
      {false, true, 5.0f, 4.0f, 4.0f},
      {true, false, 5.0f, 4.0f, 4.0f},
  };
  const corvane::FontData no_math = math_test::builtin_body(false, false);
  for (const Case& k : cases) {
    const auto faces = faces_for(k.stix_set, false, false, k.without_math ? &no_math : nullptr);
    corvane::math::ParseContext ctx;
    ctx.size = k.base;
    ctx.display = true;
    ctx.style = corvane::math::MathVariant::Bold;
    const auto one = corvane::math::child_context(faces.math, ctx);
    const auto two = corvane::math::child_context(faces.math, one);
    const auto three = corvane::math::child_context(faces.math, two);
    EXPECT_EQ(one.level, 1);
    EXPECT_EQ(two.level, 2);
    EXPECT_EQ(three.level, 2);
    EXPECT_NEAR(one.size, k.script, 1e-5);
    EXPECT_NEAR(two.size, k.script_script, 1e-5);
    EXPECT_EQ(three.size, two.size);
    EXPECT_FALSE(one.display);
    EXPECT_EQ(one.style, corvane::math::MathVariant::Bold);
    // A root's index: scaled by ssd / sd from level 1, not at all from level 2.
    const auto [level, size] = corvane::math::script_child(faces.math, 1, k.script);
    EXPECT_EQ(level, 2);
    EXPECT_NEAR(size, std::max(k.script_script, 4.0f), 1e-5);
    EXPECT_EQ(corvane::math::script_child(faces.math, 2, 6.0f), std::make_pair(2, 6.0f));
  }
}

TEST(math_box_test, nesting_depth_saturates) {
  const auto faces = faces_for(false);
  corvane::math::ParseContext ctx;
  ctx.size = 10.0f;
  for (int i = 0; i < 10000; ++i) ctx = corvane::math::child_context(faces.math, ctx);
  EXPECT_EQ(ctx.depth, corvane::math::MAX_NESTING);
  EXPECT_TRUE(ctx.too_deep());
  EXPECT_EQ(ctx.level, 2);
  EXPECT_GE(ctx.size, 4.0f);
  corvane::math::ParseContext top;
  EXPECT_FALSE(top.too_deep());
  EXPECT_EQ(top.nested().depth, 1);
}

// ----------------------------------------------------------------------------
// Spacing an atom list
// ----------------------------------------------------------------------------

TEST(math_assemble_test, spaces_by_class_level_and_the_binary_rule) {
  using enum AtomClass;
  struct Case {
    std::vector<AtomClass> classes;
    int level;
    float eighteenths;             // total automatic space, in eighteenths of the size
    std::vector<AtomClass> after;  // classes after the binary rule
  } cases[] = {
      {{Ord, Bin, Ord}, 0, 8, {Ord, Bin, Ord}},                // a+b: medium on each side
      {{Bin, Ord}, 0, 0, {Ord, Ord}},                          // +b
      {{Ord, Bin}, 0, 0, {Ord, Ord}},                          // a+
      {{Ord, Bin, Ord}, 1, 0, {Ord, Bin, Ord}},                // in a script: dropped
      {{Op, Ord}, 0, 3, {Op, Ord}},                            // \sin x: thin
      {{Op, Ord}, 2, 3, {Op, Ord}},                            // ... at every level
      {{Ord, Rel, Ord}, 0, 10, {Ord, Rel, Ord}},               // a=b: thick on each side
      {{Ord, Rel, Bin, Ord}, 0, 10, {Ord, Rel, Ord, Ord}},     // a=-b: the minus is unary
      {{Ord, Bin, Bin, Ord}, 0, 4 + 4, {Ord, Bin, Ord, Ord}},  // a+-b
      {{Ord, Bin, Close}, 0, 0, {Ord, Ord, Close}},
      {{Open, Bin, Ord}, 0, 0, {Open, Ord, Ord}},
      {{Punct, Ord}, 0, 3, {Punct, Ord}},
      {{Punct, Ord}, 1, 0, {Punct, Ord}},
      {{Inner, Op}, 1, 3, {Inner, Op}},
      {{Ord, Open, Ord, Close, Ord}, 0, 0, {Ord, Open, Ord, Close, Ord}},
  };
  const float size = 18.0f;  // one eighteenth is one point
  for (const auto& k : cases) {
    std::vector<Item> items;
    for (AtomClass c : k.classes) items.push_back(atom(c));
    const Layout row = corvane::math::assemble(items, k.level, size);
    EXPECT_FLOAT_EQ(row.width, static_cast<float>(k.classes.size()) + k.eighteenths)
        << "case " << (&k - cases);
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].atom_class, k.after[i]);
  }
}

TEST(math_assemble_test, explicit_spaces_take_no_automatic_space) {
  const float size = 18.0f;
  // a\,b: the thin-space command adds its own width and nothing else; a space does not hide
  // the operands of a binary operator (a\,+\,b keeps its medium spaces) but resets spacing.
  std::vector<Item> ab{atom(AtomClass::Ord), corvane::math::space_item(0.16667f * size),
                       atom(AtomClass::Ord)};
  EXPECT_FLOAT_EQ(corvane::math::assemble(ab, 0, size).width, 2.0f + 0.16667f * size);
  std::vector<Item> sum{atom(AtomClass::Ord), corvane::math::space_item(1.0f), atom(AtomClass::Bin),
                        corvane::math::space_item(1.0f), atom(AtomClass::Ord)};
  EXPECT_FLOAT_EQ(corvane::math::assemble(sum, 0, size).width, 5.0f);
  EXPECT_EQ(sum[2].atom_class, AtomClass::Bin);
  // A negative space moves the pen back.
  std::vector<Item> back{atom(AtomClass::Ord, 2.0f), corvane::math::space_item(-0.5f),
                         atom(AtomClass::Ord, 2.0f)};
  const Layout row = corvane::math::assemble(back, 0, size);
  EXPECT_FLOAT_EQ(row.width, 3.5f);
  EXPECT_FLOAT_EQ(offset_of(row, 1).first, 1.5f);
}

TEST(math_assemble_test, row_metrics_and_references) {
  std::vector<Item> none;
  const Layout empty = corvane::math::assemble(none, 0, 10.0f);
  EXPECT_TRUE(empty.draws.empty());
  EXPECT_EQ(empty.width, 0.0f);
  EXPECT_FALSE(empty.first.is_set());

  std::vector<Item> items(3);
  items[0].layout = probe(1.0f, 3.0f, -1.0f);
  items[0].layout.first = {true, 7, 10.0f};
  items[1].layout = probe(2.0f, 5.0f, 0.5f, 0.25f);
  items[2].layout = probe(1.5f, 2.0f, 2.0f, 0.75f);
  items[2].layout.last = {true, 9, 10.0f};
  const Layout row = corvane::math::assemble(items, 0, 10.0f);
  EXPECT_FLOAT_EQ(row.width, 4.5f);
  EXPECT_FLOAT_EQ(row.ascent, 5.0f);
  EXPECT_FLOAT_EQ(row.descent, 2.0f);  // never below 0
  EXPECT_FLOAT_EQ(row.italic, 0.75f);  // the last item's
  EXPECT_EQ(row.first.glyph, 7);
  EXPECT_EQ(row.last.glyph, 9);
  EXPECT_EQ(offset_of(row, 2), std::make_pair(3.0f, 0.0f));
}

// ----------------------------------------------------------------------------
// Runs
// ----------------------------------------------------------------------------

TEST(math_runs_test, upright_run_sets_glyph_boxes_side_by_side) {
  for (bool stix_set : {false, true}) {
    const auto faces = faces_for(stix_set);
    const Layout run = corvane::math::upright_run(faces, U"sin", 10.0f);
    float width = 0.0f, ascent = 0.0f;
    std::vector<Layout> boxes;
    for (char32_t c : std::u32string_view(U"sin")) {
      boxes.push_back(
          corvane::math::styled_glyph_box(faces, c, corvane::math::MathVariant::Roman, 10.0f));
      width += boxes.back().width;
      ascent = std::max(ascent, boxes.back().ascent);
    }
    ASSERT_EQ(run.draws.size(), 3u);
    EXPECT_FLOAT_EQ(run.width, width);
    EXPECT_FLOAT_EQ(run.ascent, ascent);
    EXPECT_FLOAT_EQ(offset_of(run, 2).first, boxes[0].width + boxes[1].width);
    // Upright letters come from the upright body face under "sans", from STIX Two Math (with
    // kerning references) under "stix".
    EXPECT_EQ(run.first.is_set(), stix_set);
    EXPECT_EQ(run.last.glyph, boxes[2].last.glyph);
  }
  const Layout empty = corvane::math::upright_run(faces_for(false), U"", 10.0f);
  EXPECT_TRUE(empty.draws.empty());
  EXPECT_EQ(empty.width, 0.0f);
}

TEST(math_runs_test, text_runs_measure_like_the_shaper) {
  const auto faces = faces_for(false, true, false);
  const Layout run = corvane::math::text_run(faces, "d x", 12.0f);
  const corvane::FontData& bold = faces.faces.bold_face;
  EXPECT_FLOAT_EQ(run.width, corvane::text::measure_text(bold, "d x", 12.0f));
  const auto m = corvane::text::font_vmetrics(bold, 12.0f);
  EXPECT_EQ(run.ascent, m.ascent);
  EXPECT_EQ(run.descent, m.descent);
  ASSERT_EQ(run.draws.size(), 1u);
  EXPECT_EQ(std::get<GlyphsDraw>(run.draws[0].shape).run.font.data.get(), bold.data.get());
  EXPECT_FALSE(run.first.is_set());

  // With fallback: a character the body face lacks comes from a fallback face in its own run.
  const Layout mixed = corvane::math::shaped_text_layout(faces.faces.upright,
                                                         *faces.faces.fallbacks, "a\u2202b", 10.0f);
  const auto runs = corvane::text::shape_with_fallback(faces.faces.upright, *faces.faces.fallbacks,
                                                       "a\u2202b", 10.0f);
  ASSERT_EQ(mixed.draws.size(), runs.size());
  float width = 0.0f, ascent = 0.0f;
  for (const auto& r : runs) {
    for (const auto& g : r.glyphs) width += g.advance;
    ascent = std::max(ascent, corvane::text::font_vmetrics(r.font, 10.0f).ascent);
  }
  EXPECT_FLOAT_EQ(mixed.width, width);
  EXPECT_FLOAT_EQ(mixed.ascent, ascent);
}

// ----------------------------------------------------------------------------
// Scripts beside the base
// ----------------------------------------------------------------------------

TEST(math_scripts_test, scripts_beside_follow_each_faces_constants) {
  const float size = 10.0f;
  for (const math_test::Facts& f : math_test::both_faces()) {
    SCOPED_TRACE(f.name);
    const auto faces = faces_for(f.stix_set);
    const float s = size / 1000.0f;
    // Base: 5 wide, 6 up, 1 down, italic correction 0.5; its references are unset, so no kern.
    const float bw = 5, ba = 6, bd = 1, bi = 0.5f;
    // Superscript alone: u = max(shift up, ascent - drop max, bottom min + P.descent).
    {
      const Layout sup = probe(2, 3, 0.8f);
      const Layout out =
          corvane::math::attach_scripts(faces, probe(bw, ba, bd, bi), sup, std::nullopt, size);
      const float u =
          std::max({f.sup_shift_up * s, ba - f.sup_drop_max * s, f.sup_bottom_min * s + 0.8f});
      EXPECT_FLOAT_EQ(offset_of(out, 1).first, bw + bi);  // after the italic correction
      EXPECT_FLOAT_EQ(offset_of(out, 1).second, -u);
      EXPECT_FLOAT_EQ(out.width, bw + bi + 2 + f.space_after_script * s);
      EXPECT_FLOAT_EQ(out.ascent, std::max(ba, u + 3));
      EXPECT_FLOAT_EQ(out.descent, bd);
      EXPECT_FLOAT_EQ(out.italic, bi);
    }
    // Subscript alone: d = max(shift down, descent + drop min, Q.ascent - top max); no italic.
    {
      const Layout sub = probe(2, 5, 0.5f);
      const Layout out =
          corvane::math::attach_scripts(faces, probe(bw, ba, bd, bi), std::nullopt, sub, size);
      const float d =
          std::max({f.sub_shift_down * s, bd + f.sub_drop_min * s, 5 - f.sub_top_max * s});
      EXPECT_FLOAT_EQ(offset_of(out, 1).first, bw);
      EXPECT_FLOAT_EQ(offset_of(out, 1).second, d);
      EXPECT_FLOAT_EQ(out.width, bw + 2 + f.space_after_script * s);
      EXPECT_FLOAT_EQ(out.descent, std::max(bd, d + 0.5f));
      EXPECT_FLOAT_EQ(out.ascent, ba);  // a subscript reaching above the baseline adds nothing
    }
    // Both, close enough to need the gap rule: tall subscript, deep superscript.
    {
      const float pd = 1.5f, qa = 5.0f;
      const Layout out = corvane::math::attach_scripts(faces, probe(bw, ba, bd, bi),
                                                       probe(3, 2, pd), probe(1, qa, 0.5f), size);
      float u = std::max({f.sup_shift_up * s, ba - f.sup_drop_max * s, f.sup_bottom_min * s + pd});
      float d = std::max(f.sub_shift_down * s, bd + f.sub_drop_min * s);
      const float gap = (u - pd) - (qa - d);
      ASSERT_LT(gap, f.sub_sup_gap_min * s);  // the case this block is about
      d += f.sub_sup_gap_min * s - gap;
      const float delta = f.sup_bottom_max_with_sub * s - (u - pd);
      if (delta > 0) u += delta, d -= delta;
      EXPECT_FLOAT_EQ(offset_of(out, 1).first, bw + bi);
      EXPECT_FLOAT_EQ(offset_of(out, 1).second, -u);
      EXPECT_FLOAT_EQ(offset_of(out, 2).first, bw);
      EXPECT_FLOAT_EQ(offset_of(out, 2).second, d);
      EXPECT_FLOAT_EQ(out.width, bw + std::max(bi + 3, 1.0f) + f.space_after_script * s);
      EXPECT_FLOAT_EQ(out.ascent, std::max(ba, u + 2));
      EXPECT_FLOAT_EQ(out.descent, std::max(bd, d + 0.5f));
    }
  }
}

TEST(math_scripts_test, superscript_cuts_in_by_the_bases_kern) {
  // STIX Two Math 'A' (gid 3): advance 718, y 0..662, top-right kern heights 252, 352 with
  // kerns 0, -18, -66 (fontTools). At size 10: u = max(3.6, 6.62 - 2.3, 1.2 + 0) = 4.32, above
  // both heights, so the superscript moves in by 0.66.
  const auto faces = faces_for(true);
  const Layout a =
      corvane::math::styled_glyph_box(faces, U'A', corvane::math::MathVariant::Roman, 10.0f);
  ASSERT_TRUE(a.last.is_set());
  ASSERT_EQ(a.last.glyph, 3);
  const Layout out = corvane::math::attach_scripts(faces, a, probe(2, 3, 0), std::nullopt, 10.0f);
  EXPECT_FLOAT_EQ(offset_of(out, 1).second, -4.32f);
  EXPECT_NEAR(offset_of(out, 1).first, 7.18f - 0.66f, 1e-5);
  EXPECT_NEAR(out.width, 7.18f - 0.66f + 2 + 0.4f, 1e-5);
  // The combined atom keeps the base's references, so a further script attaches to 'A'.
  EXPECT_EQ(out.last.glyph, 3);
  EXPECT_EQ(out.first.glyph, 3);
}
