// The math parser's reading rules: segments, command names, arguments, delimiters, \right, and
// the nesting cap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands_p.h"
#include "math/layout.h"
#include "math/parser.h"
#include "math_test_util.h"

namespace {

using corvane::math::Engine;
using corvane::math::ParseContext;
using corvane::math::Segment;

const corvane::math::FaceSet& sans() {
  static const corvane::math::FaceSet faces = math_test::faces_for(false);
  return faces;
}

std::vector<std::pair<bool, std::string>> split(std::string_view text) {
  std::vector<std::pair<bool, std::string>> out;
  for (const Segment& s : corvane::math::split_segments(text)) out.emplace_back(s.is_math, s.text);
  return out;
}

// Every result starts with a text segment, even an empty one, and then alternates. An unclosed
// dollar still opens a final math segment ("$x" gives two segments), and empty input gives one
// empty text segment. In text, a backslash before anything but a dollar stays, and math segments
// keep their backslashes verbatim.
TEST(math_parser_test, split_segments_alternates_and_unescapes_dollars) {
  using V = std::vector<std::pair<bool, std::string>>;
  struct Case {
    const char* text;
    V expected;
  };
  const Case cases[] = {
      {"a$b$c", V{{false, "a"}, {true, "b"}, {false, "c"}}},
      {"$x$", V{{false, ""}, {true, "x"}, {false, ""}}},
      {"5\\$ and $x$", V{{false, "5$ and "}, {true, "x"}, {false, ""}}},
      {"$x", V{{false, ""}, {true, "x"}}},
      {"", V{{false, ""}}},
      {"$$", V{{false, ""}, {true, ""}, {false, ""}}},
      {"\\\\$", V{{false, "\\$"}}},  // backslash, backslash, dollar: backslash then dollar
      {"a\\", V{{false, "a\\"}}},    // a trailing backslash stays
      {"\\x$\\alpha$", V{{false, "\\x"}, {true, "\\alpha"}, {false, ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(split(c.text), c.expected) << c.text;
}

// read_command(0) starts at a backslash and returns the name and the index just past it. A run of
// letters stops before the first non-letter: "\alpha2" gives "alpha", next 1+5=6. Any other single
// character is a one-character name, and a lone backslash gives an empty name with next 1. The
// UTF-8 pair after the last backslash gives next 2, so positions count decoded characters, not
// bytes.
TEST(math_parser_test, read_command_names) {
  struct Case {
    const char* text;
    std::u32string name;
    std::size_t next;
  };
  const Case cases[] = {
      {"\\alpha2", U"alpha", 6}, {"\\,x", U",", 2}, {"\\\\x", U"\\", 2},          {"\\", U"", 1},
      {"\\{", U"{", 2},          {"\\ ", U" ", 2},  {"\\\xc3\xa9", U"\u00e9", 2},
  };
  for (const Case& c : cases) {
    // Every position the engine reads or returns indexes this engine's decoded chars().
    const Engine e(sans(), c.text);
    const auto [name, next] = e.read_command(0);
    EXPECT_EQ(std::u32string(name), c.name) << c.text;
    EXPECT_EQ(next, c.next) << c.text;
  }
}

// read_arg(0, limit) skips blanks and returns the argument's content span [start, end) and the
// index after it. The argument is a brace group, a whole command token without its arguments, or
// one character.
TEST(math_parser_test, read_arg_takes_group_command_or_character) {
  struct Case {
    const char* text;
    std::size_t limit;
    std::size_t start, end, next;
  };
  // "  {ab{c}}d": the brace at 2 opens, contents run 3..8 with the inner group, the closing brace
  // is at 8, and next is 9. For "{\{}x", the span 1..3 holds the escaped brace, and the group
  // closes at 3.
  const Case cases[] = {
      {"  {ab{c}}d", 10, 3, 8, 9},                       // blanks skipped, braces nest
      {"{ab", 3, 1, 3, 3},                               // unclosed: to the end of the segment
      {"{ab}", 1, 1, 3, 4},                              // the brace search passes the limit
      {"\\frac12", 7, 0, 5, 5},                          // a command token without its arguments
      {"xy", 2, 0, 1, 1},          {"   ", 3, 3, 3, 3},  // nothing before the limit: empty
      {"{\\{}x", 5, 1, 3, 4},  // an escaped brace neither opens nor closes
  };
  for (const Case& c : cases) {
    const Engine e(sans(), c.text);
    const Engine::Arg a = e.read_arg(0, c.limit);
    EXPECT_EQ(a.start, c.start) << c.text;
    EXPECT_EQ(a.end, c.end) << c.text;
    EXPECT_EQ(a.next, c.next) << c.text;
  }
}

// read_delim(p, limit) skips blanks and returns the delimiter character and the index after its
// token. It gives '.' for an unknown command (still consuming it, "\foo" gives next 4), for p
// already at limit, and for blanks only.
TEST(math_parser_test, read_delim_names_characters_and_the_null_delimiter) {
  struct Case {
    const char* text;
    std::size_t p, limit;
    char32_t delim;
    std::size_t next;
  };
  const Case cases[] = {
      {"(", 0, 1, U'(', 1},        {" \\{", 0, 3, U'{', 3},
      {"\\|", 0, 2, U'|', 2},      {"\\langle", 0, 7, 0x27E8, 7},
      {"\\Vert", 0, 5, 0x2016, 5}, {"<", 0, 1, U'<', 1},
      {"\\foo", 0, 4, U'.', 4},    {"x", 1, 1, U'.', 1},
      {"   ", 0, 3, U'.', 3},      {"\\backslash", 0, 10, 0x5C, 10},
  };
  for (const Case& c : cases) {
    const Engine e(sans(), c.text);
    const auto [delim, next] = e.read_delim(c.p, c.limit);
    EXPECT_EQ(delim, c.delim) << c.text;
    EXPECT_EQ(next, c.next) << c.text;
  }
}

// In "a\left(b\right)c\right]d" the inner \left( … \right) pair is skipped. The scan ends at the
// outer \right's backslash (16) and reports ']' with next 23, just past it.
TEST(math_parser_test, read_until_right_skips_nested_pairs) {
  const Engine nested(sans(), "a\\left(b\\right)c\\right]d");
  const Engine::RightScan s = nested.read_until_right(0, nested.chars().size());
  EXPECT_EQ(s.start, 0u);
  EXPECT_EQ(s.end, 16u);
  EXPECT_EQ(s.right, U']');
  EXPECT_EQ(s.next, 23u);

  // With no \right before the limit, end and next are the limit and the delimiter is '.'.
  const Engine open(sans(), "x+y");
  const Engine::RightScan t = open.read_until_right(0, 3);
  EXPECT_EQ(t.end, 3u);
  EXPECT_EQ(t.right, U'.');
  EXPECT_EQ(t.next, 3u);
}

// Unknown names are kept in order with duplicates: "sfrac" twice, the escaped brace as "{", and
// the trailing lone backslash as the empty name.
TEST(math_parser_test, unknown_commands_are_recorded_in_order_and_set_as_letters) {
  Engine e(sans(), "\\sfrac{1}{2}+\\{+\\sfrac+\\");
  ParseContext ctx;
  ctx.size = 10;
  const auto items = e.parse_items(0, e.chars().size(), ctx);
  EXPECT_EQ(e.unknown_commands(), (std::vector<std::string>{"sfrac", "{", "sfrac", ""}));
  // sfrac, its two arguments as ordinary groups, then the rest.
  ASSERT_GE(items.size(), 3u);
  // The 5 equals the five letters of the unknown name, each set as its own draw.
  EXPECT_EQ(items[0].layout.draws.size(), 5u);
}

// find_command must return the address of the very table row, so each name finds its own row;
// lookalikes, a brace, an empty name and a non-ASCII name find nothing.
TEST(math_parser_test, every_table_row_is_found_and_others_are_not) {
  std::size_t rows = 0;
  for (const auto& c : corvane::math::all_commands()) {
    // Each byte of the table name widens to one char32_t for the lookup.
    std::u32string name(c.name.begin(), c.name.end());
    EXPECT_EQ(corvane::math::find_command(name), &c) << c.name;
    ++rows;
  }
  // 7 spaces, 178 symbols, 16 large operators, 34 function names and 36 constructs.
  EXPECT_EQ(rows, 7u + 178u + 16u + 34u + 36u);
  for (const char32_t* name : {U"", U"{", U"sfrac", U"Alpha", U"limits", U"end", U"\u00e9"}) {
    EXPECT_EQ(corvane::math::find_command(name), nullptr);
  }
}

// Each text is 100,000 copies of the unit followed by "x". A positive width shows the layout
// returned with content instead of failing.
TEST(math_parser_test, nesting_past_the_cap_is_plain_text) {
  // 100,000 nested groups and as many nested fractions: laid out without exhausting the stack;
  // what lies below the cap is set as its own characters.
  for (const std::string& unit : {std::string("{"), std::string("\\frac{"), std::string("x^{")}) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += unit;
    text += "x";
    Engine e(sans(), text);
    ParseContext ctx;
    ctx.size = 10;
    const corvane::math::Layout box = e.lay_out(0, e.chars().size(), ctx);
    EXPECT_GT(box.width, 0.0f) << unit;
  }
}

// Accepted forms have an optional leading # and 3, 4, 6 or 8 hex digits, with blanks trimmed.
// Short forms double each digit ("8" gives 0x88 = 136), and a missing alpha means 255. Names, a
// doubled #, five digits, empty input and non-hex digits are rejected.
TEST(math_parser_test, colors_accept_hex_forms_only) {
  using corvane::Color;
  struct Case {
    const char32_t* text;
    std::optional<Color> color;
  };
  const Case cases[] = {
      {U"#f00", Color{255, 0, 0, 255}},
      {U"ff0000", Color{255, 0, 0, 255}},
      {U" #0F08 ", Color{0, 255, 0, 136}},
      {U"#11223344", Color{0x11, 0x22, 0x33, 0x44}},
      {U"red", std::nullopt},
      {U"#ff00", Color{255, 255, 0, 0}},
      {U"##f00", std::nullopt},
      {U"#f0000", std::nullopt},
      {U"", std::nullopt},
      {U"#12345g", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = corvane::math::parse_color(c.text);
    // ASSERT stops the case before c.color is dereferenced unless both sides hold a value.
    ASSERT_EQ(got.has_value(), c.color.has_value());
    if (got) {
      EXPECT_EQ(got->r, c.color->r);
      EXPECT_EQ(got->g, c.color->g);
      EXPECT_EQ(got->b, c.color->b);
      EXPECT_EQ(got->a, c.color->a);
    }
  }
}

}  // namespace
