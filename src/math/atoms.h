// Parsed atoms, their classes, and the parse context with its size rules.
#pragma once

#include <cstdint>
#include <utility>

#include "math/box.h"
#include "math/math_font.h"
#include "math/symbols.h"

namespace corvane::math {

/// The class of an atom, which decides the space between neighbours. The values are stored.
enum class AtomClass : std::uint8_t {
  Ord = 0,
  Op = 1,
  Bin = 2,
  Rel = 3,
  Open = 4,
  Close = 5,
  Punct = 6,
  Inner = 7,
};

/// Where scripts go when an atom is their base.
enum class Limits : std::uint8_t {
  Beside = 0,
  AboveBelow = 1,
  Auto = 2,  ///< above and below for an `Op` atom in display mode, beside otherwise
};

/// One parsed atom.
struct Item {
  Layout layout;
  bool is_space = false;  ///< an explicit spacing command: no automatic space around it
  Limits limits = Limits::Auto;
  AtomClass atom_class = AtomClass::Ord;
};

/// How deeply constructs may nest (groups, scripts, fractions, roots, delimiters, ...). The
/// parser lays out what lies deeper as plain text, so that no input exhausts the stack.
inline constexpr int MAX_NESTING = 64;

/// What every parse call and construction works in.
struct ParseContext {
  MathVariant style = MathVariant::Default;
  int level = 0;  ///< 0 text, 1 script, 2 script-script
  float size = 0.0f;
  bool display = false;
  int depth = 0;  ///< constructs entered so far, saturating at `MAX_NESTING`

  /// True when one more nested construct would pass `MAX_NESTING`.
  bool too_deep() const { return depth >= MAX_NESTING; }
  /// The same context one construct deeper (depth saturates).
  ParseContext nested() const;
};

/// The script scale factors of the main math face: sd = scriptPercentScaleDown / 100 (0.7 when
/// missing or not positive) and ssd = scriptScriptPercentScaleDown / 100 (0.5 likewise).
std::pair<float, float> script_scales(const MathFont& math);

/// The context of scripts and fraction parts: level + 1 (at most 2), size scaled by sd from
/// level 0, ssd / sd from level 1, unchanged from level 2, never below 4 points; same style,
/// display off, one construct deeper.
ParseContext child_context(const MathFont& math, const ParseContext& ctx);

/// The (level, size) of a root's index: as `child_context` but scaled by ssd / sd only from
/// level 1 and not at all otherwise. Called with max(level, 1).
std::pair<int, float> script_child(const MathFont& math, int level, float size);

/// An item for a spacing command: an empty box `width` wide, `is_space`, class `Ord`.
Item space_item(float width);

}  // namespace corvane::math
