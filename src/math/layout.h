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

}  // namespace corvane::math
