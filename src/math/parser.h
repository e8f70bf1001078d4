// The math source: splitting a string into text and math segments, and the parser of a segment.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "math/atoms.h"
#include "math/box.h"
#include "math/symbols.h"

namespace corvane::math {

/// One piece of a math string: text, or the inside of a pair of dollar signs (UTF-8).
struct Segment {
  bool is_math = false;
  std::string text;
};

/// Splits `text` at its unescaped dollar signs: a text segment first, then alternating; empty
/// segments are kept. A backslash before a dollar sign makes it a literal dollar sign.
std::vector<Segment> split_segments(std::string_view text);

/// The code point a delimiter name (`lbrace`, `vert`, ...) or single delimiter character stands
/// for, or none when the table does not know it.
std::optional<char32_t> delimiter(std::u32string_view name);

/// Parses one math segment into atoms. Built per segment, dropped after its result is laid
/// out. Positions are indices into the segment's code points. Parsing never fails: whatever is
/// unbalanced runs to the end of the segment, and nesting deeper than `MAX_NESTING` is set as
/// plain text, so that no input recurses without bound.
class Engine {
 public:
  /// The engine of the segment `text` (UTF-8) over the prepared `faces`, which must outlive it.
  Engine(const FaceSet& faces, std::string_view text);

  /// The segment's code points.
  const std::u32string& chars() const { return chars_; }
  /// Every command the parser did not implement, in order of occurrence, duplicates kept.
  const std::vector<std::string>& unknown_commands() const { return unknown_commands_; }

  /// The atoms of chars[start, end) in `ctx`.
  std::vector<Item> parse_items(std::size_t start, std::size_t end, const ParseContext& ctx);
  /// The atoms of chars[start, end) set side by side at the context's level and size.
  Layout lay_out(std::size_t start, std::size_t end, const ParseContext& ctx);

  /// The command whose backslash is at `p` and its arguments (read up to `end`): its item, if
  /// it makes one, and the position after it.
  std::pair<std::optional<Item>, std::size_t> parse_command(std::size_t p, std::size_t end,
                                                            const ParseContext& ctx);

  /// The name of the command whose backslash is at `p` (a run of ASCII letters, else one
  /// character, else empty at the end) and the position after it.
  std::pair<std::u32string_view, std::size_t> read_command(std::size_t p) const;

  /// One argument: chars[start, end) and the position after it.
  struct Arg {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t next = 0;
  };
  /// The argument at `p` (after blanks): a braced group, a command token or one character;
  /// empty at `limit`.
  Arg read_arg(std::size_t p, std::size_t limit) const;

  /// The delimiter at `p` (after blanks) and the position after it; '.' at `limit`.
  std::pair<char32_t, std::size_t> read_delim(std::size_t p, std::size_t limit) const;

  /// What lies between a `\left` and its `\right`.
  struct RightScan {
    std::size_t start = 0;
    std::size_t end = 0;
    char32_t right = U'.';
    std::size_t next = 0;
  };
  /// The content from `p` up to the `\right` that matches (nested pairs skipped) and the right
  /// delimiter; without one the content runs to `limit` and the delimiter is '.'.
  RightScan read_until_right(std::size_t p, std::size_t limit) const;

 private:
  std::size_t matching_brace(std::size_t open) const;
  std::size_t skip_blanks(std::size_t p, std::size_t limit) const;
  Item script_atom(Item base, std::size_t& i, std::size_t end, const ParseContext& ctx);
  Item unknown_command(std::u32string_view name, const ParseContext& ctx);
  Layout environment(std::size_t& p, const ParseContext& ctx);

  const FaceSet& faces_;
  std::u32string chars_;
  std::vector<std::string> unknown_commands_;
};

/// A math colour argument: optional surrounding white space, one optional '#', then 3, 4, 6 or
/// 8 hexadecimal digits (#rgb, #rgba, #rrggbb, #rrggbbaa). None for anything else.
std::optional<Color> parse_color(std::u32string_view text);

}  // namespace corvane::math
