// Math box layout: spacing atoms into rows and the box of every construct.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "math/atoms.h"
#include "math/box.h"
#include "math/symbols.h"

namespace corvane::math {

// Every construction runs per call on the calling thread, builds its box bottom-up from boxes
// already laid out and caches nothing. `size` is the size in points of the construct built.

/// Sets `items` side by side with the class-based spaces of `level`; a `Bin` atom with nothing
/// to operate on becomes `Ord` first (the classes are changed in place).
Layout assemble(std::vector<Item>& items, int level, float size);

/// The characters of `text` as upright glyph boxes, side by side without space or kern.
Layout upright_run(const FaceSet& faces, std::u32string_view text, float size);

/// `text` (UTF-8) shaped with the body face the record's bold and italic flags choose, without
/// fallback; its height is the face's ascent and descent.
Layout text_run(const FaceSet& faces, std::string_view text, float size);

/// `text` (UTF-8) shaped with `face` and characters it lacks from `fallbacks`.
Layout shaped_text_layout(const FontData& face, const std::vector<FontData>& fallbacks,
                          std::string_view text, float size);

/// Scripts beside `base` (the scripts laid out in the child context; constants at `size`, the
/// base's size), with the base's cut-in kerns and italic correction. At least one script.
Layout attach_scripts(const FaceSet& faces, Layout base, std::optional<Layout> sup,
                      std::optional<Layout> sub, float size);

/// Scripts above and below `base`, centred on the widest part.
Layout attach_limits(const FaceSet& faces, Layout base, std::optional<Layout> sup,
                     std::optional<Layout> sub, float size);

/// A large operator centred on the math axis: in display mode the first vertical variant at
/// least displayOperatorMinHeight tall (drawn as a path when it is not the glyph itself).
Layout op_glyph(const FaceSet& faces, char32_t c, bool display, float size);

/// One delimiter at least `min_height` tall (when a variant is), centred on the axis `axis`.
Layout stretchy_delim(const FaceSet& faces, char32_t c, float size, float min_height, float axis);

/// `content` between two delimiters stretched to cover it about the axis; U+002E '.' is none.
Layout make_delim(const FaceSet& faces, Layout content, char32_t left, char32_t right, float size);

/// A fraction of `num` over `den` (both laid out in the child context), with a rule or (for
/// `\binom`'s stack) without.
Layout make_fraction(const FaceSet& faces, Layout num, Layout den, bool rule, float size);

/// `\binom`: the stack without a rule between parentheses.
Layout make_binom(const FaceSet& faces, Layout top, Layout bottom, float size);

/// A radical sign over `radicand`, with the optional `index` (laid out by `script_child`).
Layout make_radical(const FaceSet& faces, Layout radicand, std::optional<Layout> index, float size);

/// The drawn accents.
enum class Accent : std::uint8_t {
  Hat,
  Check,
  Tilde,
  Acute,
  Grave,
  Breve,
  Dot,
  Ddot,  ///< the narrow accents
  Bar,
  Vec,
  Overline,
  Widehat,
  Widetilde,  ///< the wide accents
};

/// `base` with `accent` drawn above it in strokes (dots as filled squares), no colour of its own.
Layout make_accent(Layout base, Accent accent, float size);

/// How an environment frames and aligns its cells.
struct EnvironmentStyle {
  char32_t left = U'.';   ///< '.' for none
  char32_t right = U'.';  ///< '.' for none
  bool left_aligned = false;
};

/// The delimiters and alignment an environment name chooses (`matrix` and unknown names: none).
EnvironmentStyle environment_style(std::string_view name);

/// A grid of cells (rows of laid-out cells, possibly ragged) centred on the axis, wrapped in the
/// environment's delimiters when it has any.
Layout make_matrix(const FaceSet& faces, std::vector<std::vector<Layout>> rows,
                   const EnvironmentStyle& env, float size);

/// `\textcolor`: gives `color` to every drawing of `content` that has none.
void apply_color(Layout& content, Color color);

/// `\colorbox`: `content` over a rectangle of `color` padded by 0.1 × size; the metrics stay
/// the content's.
Layout color_box(Layout content, Color color, float size);

}  // namespace corvane::math
