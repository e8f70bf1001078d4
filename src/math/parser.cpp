// The math parser: segments, command names, arguments, delimiters and the atoms of a segment.
#include "math/parser.h"

#include <algorithm>

#include "core/utf8.h"
#include "math/layout.h"

#include "commands_p.h"

namespace corvane::math {

namespace {

// Only the plain space counts as a blank between atoms and before arguments; tabs and newlines in
// a segment are not skipped and fall through to glyph boxes.
constexpr char32_t BLANK = U' ';

bool is_ascii_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// Converts code points back to UTF-8 for recorded names, \text runs and environment names.
std::string utf8_of(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

// The class of a plain character in a math segment.
AtomClass char_class(char32_t c) {
  // Only the characters listed get a class other than Ord; letters, digits and everything else are
  // Ord.
  switch (c) {
    case U'(':
    case U'[':
      return AtomClass::Open;
    case U')':
    case U']':
    case U'!':
      return AtomClass::Close;
    case U'+':
    case U'-':
    case U'*':
      return AtomClass::Bin;
    case U',':
    case U';':
      return AtomClass::Punct;
    case U'<':
    case U'=':
    case U'>':
      return AtomClass::Rel;
    default:
      return AtomClass::Ord;
  }
}

// The hyphen and the asterisk are drawn as the minus sign and the asterisk operator.
char32_t drawn_char(char32_t c) {
  if (c == U'-') return 0x2212;
  if (c == U'*') return 0x2217;
  return c;
}

// The integrals take their scripts beside them unless `\limits` follows.
Limits symbol_limits(char32_t c) {
  return c >= 0x222B && c <= 0x2230 ? Limits::Beside : Limits::Auto;
}

bool is_name(std::u32string_view name, std::u32string_view expected) {
  return name == expected;
}

// -1 marks a non-hexadecimal character, which makes parse_color give none.
int hex_value(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}

// The six ASCII white-space characters; they are used only to trim colour arguments.
bool is_white(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\v';
}

}  // namespace

// ----------------------------------------------------------------------------
// Segments and tables
// ----------------------------------------------------------------------------

std::vector<Segment> split_segments(std::string_view text) {
  // Backslash and dollar sign are ASCII, so they never occur inside a multi-byte sequence and
  // the UTF-8 bytes can be split as they stand.
  std::vector<Segment> out;
  // The first segment is a text segment, so a string starting with '$' yields an empty text
  // segment first. This keeps segments alternating text, math, text by position.
  Segment current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // "\$" becomes a literal dollar sign in the current segment; a backslash before anything else
    // is kept as it is.
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '$') {
      current.text += '$';
      ++i;
    } else if (c == '$') {
      // Each unescaped dollar sign closes the current segment and opens one of the other kind.
      // Example: "a$x$b" gives text "a", math "x", text "b"; in "a$x" the unclosed "x" is still
      // pushed as math.
      const bool next_is_math = !current.is_math;
      out.push_back(std::move(current));
      current = Segment{next_is_math, {}};
    } else {
      current.text += c;
    }
  }
  // The last segment is always pushed, even when empty.
  out.push_back(std::move(current));
  return out;
}

std::optional<char32_t> delimiter(std::u32string_view name) {
  // A single character is its own delimiter if listed; any other single character gives none.
  if (name.size() == 1) {
    switch (name[0]) {
      case U'(':
      case U')':
      case U'.':
      case U'/':
      case U'[':
      case U']':
      case U'{':
      case U'|':
      case U'}':
        return name[0];
      default:
        return std::nullopt;
    }
  }
  static constexpr std::pair<std::u32string_view, char32_t> NAMED[] = {
      {U"vert", 0x007C},      {U"Vert", 0x2016},   {U"lceil", 0x2308},   {U"rceil", 0x2309},
      {U"lbrace", 0x007B},    {U"rbrace", 0x007D}, {U"langle", 0x27E8},  {U"rangle", 0x27E9},
      {U"lfloor", 0x230A},    {U"rfloor", 0x230B}, {U"uparrow", 0x2191}, {U"downarrow", 0x2193},
      {U"backslash", 0x005C},
  };
  // The named delimiters are searched in order; a name not in the table gives none.
  for (const auto& [n, cp] : NAMED) {
    if (n == name) return cp;
  }
  return std::nullopt;
}

std::optional<Color> parse_color(std::u32string_view text) {
  while (!text.empty() && is_white(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white(text.back())) text.remove_suffix(1);
  // After trimming, one leading '#' is optional.
  if (!text.empty() && text.front() == U'#') text.remove_prefix(1);
  const std::size_t n = text.size();
  // The length alone selects the form: 3 or 4 digits is the short form, 6 or 8 the long form.
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  int digits[8] = {};
  for (std::size_t i = 0; i < n; ++i) {
    digits[i] = hex_value(text[i]);
    if (digits[i] < 0) return std::nullopt;
  }
  // Alpha stays opaque 255 for the 3- and 6-digit forms, which fill only three channels.
  std::uint8_t c[4] = {0, 0, 0, 255};
  const std::size_t channels = n == 3 || n == 6 ? 3 : 4;
  for (std::size_t k = 0; k < channels; ++k) {
    // A short-form digit is widened by ×17, so 0xF gives 255 and 0x8 gives 136; long-form digits
    // pair a high and a low nibble. Example: "#1a2" gives (17, 170, 34, 255).
    c[k] =
        static_cast<std::uint8_t>(n <= 4 ? digits[k] * 17 : digits[2 * k] * 16 + digits[2 * k + 1]);
  }
  return Color{c[0], c[1], c[2], c[3]};
}

// ----------------------------------------------------------------------------
// Reading
// ----------------------------------------------------------------------------

Engine::Engine(const FaceSet& faces, std::string_view text)
    : faces_(faces), chars_(utf32_of(text)) {}

std::pair<std::u32string_view, std::size_t> Engine::read_command(std::size_t p) const {
  const std::u32string_view all(chars_);
  // Nothing follows the backslash, so the name is empty and the position lands just past the end.
  if (p + 1 >= all.size()) return {std::u32string_view(), p + 1};
  // A non-letter after the backslash is a one-character name, so "\\" has name "\" and "\{" has
  // name "{".
  if (!is_ascii_letter(all[p + 1])) return {all.substr(p + 1, 1), p + 2};
  std::size_t q = p + 1;
  while (q < all.size() && is_ascii_letter(all[q])) ++q;
  return {all.substr(p + 1, q - p - 1), q};
}

std::size_t Engine::skip_blanks(std::size_t p, std::size_t limit) const {
  while (p < limit && chars_[p] == BLANK) ++p;
  return p;
}

std::size_t Engine::matching_brace(std::size_t open) const {
  // Escaped characters (a backslash and its name) are stepped over, so \{ and \} inside a
  // group neither open nor close it.
  std::size_t depth = 0;
  // Depth counts from the opening brace at `open`; the match is the '}' that brings depth back to
  // zero. The scan is not bounded by any limit, and npos means the group never closes.
  for (std::size_t q = open; q < chars_.size();) {
    const char32_t c = chars_[q];
    if (c == U'\\') {
      q = read_command(q).second;
      continue;
    }
    if (c == U'{') {
      ++depth;
    } else if (c == U'}' && --depth == 0) {
      return q;
    }
    ++q;
  }
  return std::u32string::npos;
}

Engine::Arg Engine::read_arg(std::size_t p, std::size_t limit) const {
  p = skip_blanks(p, limit);
  // At the limit the argument is an empty range.
  if (p >= limit) return {p, p, p};
  const char32_t c = chars_[p];
  if (c == U'\\') {
    // A command argument spans the backslash and its name, so laying it out re-parses it as a
    // command; "\frac\alpha b" reads "\alpha" as the numerator.
    const std::size_t next = read_command(p).second;
    return {p, next, next};
  }
  if (c == U'{') {
    const std::size_t close = matching_brace(p);
    // An unclosed brace runs the argument to the end of the segment.
    if (close == std::u32string::npos) return {p + 1, chars_.size(), chars_.size()};
    // Example: for "{ab}c" at p, start is after '{', end is at '}', and next is after '}'.
    return {p + 1, close, close + 1};
  }
  return {p, p + 1, p + 1};
}

std::pair<char32_t, std::size_t> Engine::read_delim(std::size_t p, std::size_t limit) const {
  if (p >= limit) return {U'.', p};
  p = skip_blanks(p, limit);
  if (p >= limit) return {U'.', p};
  if (chars_[p] == U'\\') {
    const auto [name, next] = read_command(p);
    // A named delimiter missing from the table becomes '.', but an unlisted single character is
    // used as it is. So "\right x" gives 'x', while "\right\foo" gives '.'.
    return {delimiter(name).value_or(U'.'), next};
  }
  const char32_t c = chars_[p];
  return {delimiter(std::u32string_view(&chars_[p], 1)).value_or(c), p + 1};
}

Engine::RightScan Engine::read_until_right(std::size_t p, std::size_t limit) const {
  // Only backslash commands are inspected, so braces do not affect the scan. Nested \left ...
  // \right pairs raise and lower depth, and the first \right at depth zero ends the content at its
  // backslash.
  std::size_t depth = 0;
  for (std::size_t q = p; q < limit;) {
    if (chars_[q] != U'\\') {
      ++q;
      continue;
    }
    const auto [name, next] = read_command(q);
    if (is_name(name, U"left")) {
      ++depth;
    } else if (is_name(name, U"right")) {
      if (depth == 0) {
        const auto [right, after] = read_delim(next, limit);
        return {p, q, right, after};
      }
      --depth;
    }
    q = next;
  }
  // Without a matching \right the content runs to `limit` and the right delimiter is '.'.
  return {p, limit, U'.', limit};
}

// ----------------------------------------------------------------------------
// Atoms
// ----------------------------------------------------------------------------

Layout Engine::lay_out(std::size_t start, std::size_t end, const ParseContext& ctx) {
  std::vector<Item> items = parse_items(start, end, ctx);
  return assemble(items, ctx.level, ctx.size);
}

std::vector<Item> Engine::parse_items(std::size_t start, std::size_t end, const ParseContext& ctx) {
  std::vector<Item> items;
  // Any end past the segment is treated as the segment's end.
  end = std::min(end, chars_.size());
  if (start >= end) return items;
  if (ctx.too_deep()) {
    // Past the nesting cap nothing is interpreted: the characters are shaped as body text, one
    // run for the whole rest rather than a box per character.
    static const std::vector<FontData> NO_FALLBACKS;
    // This mirrors the fallback choice of the body-text helper in math_string.cpp, for the face
    // set's own faces.
    const std::vector<FontData>& fallbacks =
        faces_.faces.fallbacks != nullptr ? *faces_.faces.fallbacks : NO_FALLBACKS;
    items.push_back(Item{shaped_text_layout(
        faces_.text_face(), fallbacks,
        utf8_of(std::u32string_view(chars_).substr(start, end - start)), ctx.size)});
    return items;
  }
  // A copy is taken so that \displaystyle and the like change the style only for the rest of this
  // item list, never in the caller's context.
  ParseContext cur = ctx;
  std::size_t i = start;
  while (i < end) {
    const char32_t c = chars_[i];
    if (c == BLANK) {
      ++i;
    } else if (c == U'\\') {
      const auto [name, next] = read_command(i);
      if (is_name(name, U"limits")) {
        // \limits and \nolimits change the previous item; with no previous item they are dropped.
        if (!items.empty()) items.back().limits = Limits::AboveBelow;
        i = next;
      } else if (is_name(name, U"nolimits")) {
        if (!items.empty()) items.back().limits = Limits::Beside;
        i = next;
      } else if (is_name(name, U"displaystyle")) {
        cur.display = true;
        i = next;
      } else if (is_name(name, U"textstyle") || is_name(name, U"scriptstyle") ||
                 is_name(name, U"scriptscriptstyle")) {
        // \textstyle, \scriptstyle and \scriptscriptstyle only clear display; size and level are
        // unchanged.
        cur.display = false;
        i = next;
      } else {
        auto [item, after] = parse_command(i, end, cur);
        if (item) items.push_back(std::move(*item));
        i = after;
      }
    } else if (c == U'{') {
      const std::size_t close = matching_brace(i);
      const std::size_t inner_end = close == std::u32string::npos ? chars_.size() : close;
      // A braced group becomes one item laid out one nesting level deeper; an unmatched '{' takes
      // the rest of the segment.
      items.push_back(Item{lay_out(i + 1, inner_end, cur.nested())});
      i = close == std::u32string::npos ? chars_.size() : close + 1;
    } else if (c == U'^' || c == U'_') {
      // A script replaces the previous item with a scripted one built on it, and an empty default
      // item is the base when there is none. In "x^2^3" the second '^' takes the already scripted
      // x as its base.
      Item base;
      if (!items.empty()) {
        base = std::move(items.back());
        items.pop_back();
      }
      items.push_back(script_atom(std::move(base), i, end, cur));
    } else {
      // Any other character becomes one glyph box in the current style, drawn through drawn_char
      // and classed by char_class.
      items.push_back(Item{styled_glyph_box(faces_, drawn_char(c), cur.style, cur.size), false,
                           Limits::Auto, char_class(c)});
      ++i;
    }
  }
  return items;
}

Item Engine::script_atom(Item base, std::size_t& i, std::size_t end, const ParseContext& ctx) {
  // Both scripts share one child context derived from the math face.
  const ParseContext child = child_context(faces_.math, ctx);
  std::optional<Layout> sup, sub;
  const bool first_is_sup = chars_[i] == U'^';
  Arg arg = read_arg(i + 1, end);
  (first_is_sup ? sup : sub) = lay_out(arg.start, arg.end, child);
  // `i` is a reference and is left after the last script read.
  i = arg.next;
  // The other script may follow, after blanks; a second script of the same kind starts a new
  // atom with this one as its base.
  const std::size_t q = skip_blanks(i, end);
  const char32_t other = first_is_sup ? U'_' : U'^';
  if (q < end && chars_[q] == other) {
    arg = read_arg(q + 1, end);
    (first_is_sup ? sub : sup) = lay_out(arg.start, arg.end, child);
    i = arg.next;
  }
  // An explicit \limits always puts scripts above and below. An Op with Auto limits follows
  // display style, so \sum_i goes below in display but beside inline. Beside, as on integrals, and
  // any non-Op base get side scripts.
  bool above = base.limits == Limits::AboveBelow;
  if (base.atom_class == AtomClass::Op && base.limits == Limits::Auto) above = ctx.display;
  Item out;
  // The result keeps the base's class, so spacing around it stays that of the base.
  out.atom_class = base.atom_class;
  out.layout = above ? attach_limits(faces_, std::move(base.layout), std::move(sup), std::move(sub),
                                     ctx.size)
                     : attach_scripts(faces_, std::move(base.layout), std::move(sup),
                                      std::move(sub), ctx.size);
  return out;
}

Item Engine::unknown_command(std::u32string_view name, const ParseContext& ctx) {
  // The name is recorded without its backslash and drawn upright, so "\foo" shows "foo".
  unknown_commands_.push_back(utf8_of(name));
  return Item{upright_run(faces_, name, ctx.size)};
}

// ----------------------------------------------------------------------------
// Commands
// ----------------------------------------------------------------------------

std::pair<std::optional<Item>, std::size_t> Engine::parse_command(std::size_t p, std::size_t end,
                                                                  const ParseContext& ctx) {
  const auto [name, next] = read_command(p);
  const Command* cmd = find_command(name);
  // An unknown command reads no arguments; parsing resumes right after its name.
  if (cmd == nullptr) return {unknown_command(name, ctx), next};
  const float size = ctx.size;
  const auto atom = [&](Layout box, AtomClass cls, Limits limits = Limits::Auto) {
    return std::optional<Item>(Item{std::move(box), false, limits, cls});
  };
  const auto raw = [&](const Arg& a) {
    // Gives an argument's source characters uninterpreted, for \text, \operatorname and colours.
    return std::u32string_view(chars_).substr(a.start, a.end - a.start);
  };
  switch (cmd->kind) {
    case CommandKind::Space:
      // Space width is a fraction of the size, e.g. 0.25 at size 12 gives 3.
      return {space_item(cmd->width * size), next};
    case CommandKind::Symbol:
      return {atom(styled_glyph_box(faces_, cmd->code_point, ctx.style, size), cmd->atom_class,
                   symbol_limits(cmd->code_point)),
              next};
    case CommandKind::LargeOp:
      // Large operators are Op atoms and can take a taller variant in display style; integrals
      // default to scripts beside them.
      return {atom(op_glyph(faces_, cmd->code_point, ctx.display, size), AtomClass::Op,
                   symbol_limits(cmd->code_point)),
              next};
    case CommandKind::Function:
      // Function commands draw their own name upright as an Op atom.
      return {atom(upright_run(faces_, name, size), AtomClass::Op), next};
    case CommandKind::Frac:
    case CommandKind::Binom: {
      // The two arguments are read in order and both are laid out in the child context; \binom
      // makes an Inner atom and \frac an Ord.
      const Arg a = read_arg(next, end);
      const Arg b = read_arg(a.next, end);
      const ParseContext child = child_context(faces_.math, ctx);
      Layout num = lay_out(a.start, a.end, child);
      Layout den = lay_out(b.start, b.end, child);
      if (cmd->kind == CommandKind::Binom) {
        return {atom(make_binom(faces_, std::move(num), std::move(den), size), AtomClass::Inner),
                b.next};
      }
      return {
          atom(make_fraction(faces_, std::move(num), std::move(den), true, size), AtomClass::Ord),
          b.next};
    }
    case CommandKind::Sqrt: {
      std::optional<Layout> index;
      std::size_t q = skip_blanks(next, end);
      // The optional index runs to the first ']' with no nesting, or to `end` if none is found.
      if (q < end && chars_[q] == U'[') {
        std::size_t close = q + 1;
        while (close < end && chars_[close] != U']') ++close;
        // The index is sized via script_child from at least level 1, and never in display style.
        const auto [level, index_size] = script_child(faces_.math, std::max(ctx.level, 1), size);
        ParseContext index_ctx = ctx.nested();
        index_ctx.level = level;
        index_ctx.size = index_size;
        index_ctx.display = false;
        index = lay_out(q + 1, close, index_ctx);
        // q moves past the ']' but not past `end`.
        q = std::min(close + 1, end);
      } else {
        q = next;
      }
      const Arg a = read_arg(q, end);
      Layout radicand = lay_out(a.start, a.end, ctx.nested());
      return {
          atom(make_radical(faces_, std::move(radicand), std::move(index), size), AtomClass::Ord),
          a.next};
    }
    case CommandKind::Left: {
      const auto [left, q] = read_delim(next, end);
      // The content between \left and its matching \right is laid out nested, and the pair becomes
      // one Inner atom; parsing resumes after the right delimiter.
      const RightScan scan = read_until_right(q, end);
      Layout content = lay_out(scan.start, scan.end, ctx.nested());
      return {
          atom(make_delim(faces_, std::move(content), left, scan.right, size), AtomClass::Inner),
          scan.next};
    }
    case CommandKind::Right:
      // A \right met here has no \left in this list; its delimiter is read and dropped, and no
      // item is produced.
      return {std::nullopt, read_delim(next, end).second};
    case CommandKind::Text: {
      const Arg a = read_arg(next, end);
      // \text is not parsed: its raw characters are shaped as a text run.
      return {atom(text_run(faces_, utf8_of(raw(a)), size), AtomClass::Ord), a.next};
    }
    case CommandKind::OperatorName: {
      const Arg a = read_arg(next, end);
      return {atom(upright_run(faces_, raw(a), size), AtomClass::Op), a.next};
    }
    case CommandKind::Style: {
      const Arg a = read_arg(next, end);
      ParseContext styled = ctx.nested();
      // A style command changes the style only inside its argument.
      styled.style = cmd->style;
      return {atom(lay_out(a.start, a.end, styled), AtomClass::Ord), a.next};
    }
    case CommandKind::AccentCmd: {
      const Arg a = read_arg(next, end);
      return {atom(make_accent(lay_out(a.start, a.end, ctx.nested()), cmd->accent, size),
                   AtomClass::Ord),
              a.next};
    }
    case CommandKind::TextColor:
    case CommandKind::ColorBox: {
      const Arg a = read_arg(next, end);
      const Arg b = read_arg(a.next, end);
      // The first argument is the colour and the second the content. An unparsable colour leaves
      // the content shown but neither coloured nor boxed.
      const std::optional<Color> color = parse_color(raw(a));
      Layout content = lay_out(b.start, b.end, ctx.nested());
      if (color && cmd->kind == CommandKind::TextColor) apply_color(content, *color);
      if (color && cmd->kind == CommandKind::ColorBox) {
        content = color_box(std::move(content), *color, size);
      }
      return {atom(std::move(content), AtomClass::Ord), b.next};
    }
    case CommandKind::Begin: {
      std::size_t q = next;
      // environment() moves q past the closing \end and its name.
      Layout box = environment(q, ctx);
      return {atom(std::move(box), AtomClass::Inner), q};
    }
  }
  // This is reached only for a command kind not handled above, and yields no item.
  return {std::nullopt, next};
}

Layout Engine::environment(std::size_t& p, const ParseContext& ctx) {
  const std::size_t n = chars_.size();
  const Arg name = read_arg(p, n);
  const std::size_t body_start = name.next;

  // The body ends at the backslash of the matching \end; nested pairs are skipped and the names
  // given to \end are not compared.
  std::size_t body_end = n;
  std::size_t after = n;
  std::size_t depth = 0;
  // At depth zero, the first \end closes the body.
  for (std::size_t q = body_start; q < n;) {
    if (chars_[q] != U'\\') {
      ++q;
      continue;
    }
    const auto [cmd, next] = read_command(q);
    if (is_name(cmd, U"begin")) {
      ++depth;
      // A nested \begin's name argument is skipped so its contents are not scanned as commands.
      q = read_arg(next, n).next;
    } else if (is_name(cmd, U"end")) {
      const std::size_t past = read_arg(next, n).next;
      if (depth == 0) {
        body_end = q;
        after = past;
        break;
      }
      --depth;
      q = past;
    } else {
      q = next;
    }
  }
  // Without a matching \end, the body and the resume position both run to the end of the segment.
  p = after;

  // Rows at \\ and cells at &, both only outside braces.
  using Range = std::pair<std::size_t, std::size_t>;
  std::vector<std::vector<Range>> rows;
  std::vector<Range> row;
  std::size_t cell_start = body_start;
  std::size_t braces = 0;
  for (std::size_t q = body_start; q < body_end;) {
    const char32_t c = chars_[q];
    if (c == U'\\') {
      const auto [cmd, next] = read_command(q);
      // The command named "\" (written \\) ends a row at brace depth zero. Other commands are
      // stepped over whole, so "\&" never splits a cell.
      if (braces == 0 && is_name(cmd, U"\\")) {
        row.emplace_back(cell_start, q);
        rows.push_back(std::move(row));
        row.clear();
        cell_start = next;
      }
      q = next;
      continue;
    }
    if (c == U'{') {
      ++braces;
    } else if (c == U'}' && braces > 0) {
      --braces;
    } else if (c == U'&' && braces == 0) {
      row.emplace_back(cell_start, q);
      cell_start = q + 1;
    }
    ++q;
  }
  const bool has_text =
      std::any_of(chars_.begin() + static_cast<std::ptrdiff_t>(std::min(cell_start, body_end)),
                  chars_.begin() + static_cast<std::ptrdiff_t>(body_end),
                  [](char32_t c) { return c != BLANK; });
  if (has_text || !row.empty()) {
    row.emplace_back(cell_start, body_end);
    rows.push_back(std::move(row));
  }

  // All cells share one context, one nesting level below the environment.
  const ParseContext cell_ctx = ctx.nested();
  std::vector<std::vector<Layout>> cells;
  cells.reserve(rows.size());
  for (const auto& r : rows) {
    std::vector<Layout>& out = cells.emplace_back();
    out.reserve(r.size());
    for (const auto& [s, e] : r) out.push_back(lay_out(s, std::min(e, body_end), cell_ctx));
  }
  const std::u32string_view env_name =
      std::u32string_view(chars_).substr(name.start, name.end - name.start);
  // The environment name is taken from its argument's characters; an unknown name gets the default
  // style.
  return make_matrix(faces_, std::move(cells), environment_style(utf8_of(env_name)), ctx.size);
}

}  // namespace corvane::math
