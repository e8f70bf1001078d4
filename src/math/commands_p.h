// The command table of the math parser: every implemented command and what it makes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "math/atoms.h"
#include "math/layout.h"
#include "math/symbols.h"

namespace corvane::math {

/// What a command makes.
enum class CommandKind : std::uint8_t {
  Space,         ///< an empty box `width` em wide
  Symbol,        ///< the glyph box of `code_point`, class `atom_class`
  LargeOp,       ///< the operator box of `code_point`
  Function,      ///< the name as an upright run, `Op`
  Frac,          ///< `\frac`, `\dfrac`, `\tfrac`
  Binom,         ///< `\binom`
  Sqrt,          ///< `\sqrt` with its optional index
  Left,          ///< `\left` ... `\right`
  Right,         ///< a `\right` without `\left`: its delimiter is read, nothing is made
  Text,          ///< `\text`: raw text in the body face
  OperatorName,  ///< `\operatorname`: raw text as an upright run, `Op`
  Style,         ///< a font-style command, `style`
  AccentCmd,     ///< a drawn accent, `accent`
  TextColor,     ///< `\textcolor`
  ColorBox,      ///< `\colorbox`
  Begin,         ///< `\begin` of an environment
};

/// One row of the command table.
struct Command {
  std::string_view name;
  CommandKind kind;
  char32_t code_point = 0;
  AtomClass atom_class = AtomClass::Ord;
  float width = 0.0f;  ///< spaces, in em
  MathVariant style = MathVariant::Default;
  Accent accent = Accent::Hat;
};

/// The row of `name`, or null for a command the parser does not implement.
const Command* find_command(std::u32string_view name);

/// Every row, sorted by name (for tests and the corpus).
std::span<const Command> all_commands();

}  // namespace corvane::math
