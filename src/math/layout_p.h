// Internals of the box layout: MATH constants with their fallbacks, axis and operator faces.
#pragma once

#include <cstdint>

#include "math/box.h"
#include "math/math_font.h"
#include "math/symbols.h"

namespace corvane::math {

/// A MathConstants length of the main math face at `size` (value × size / units per em), or,
/// when that face has no MATH table or no MathConstants, the constant's fixed fallback × size.
/// A record beyond the end of the table reads as 0.
float math_constant(const FaceSet& faces, MathConstant c, float size);

/// The math axis height at `size` (0.25 × size without MathConstants).
float axis_height(const FaceSet& faces, float size);

/// The face and glyph a large operator, delimiter or radical sign takes: the main math face
/// when it has `c`, else the STIX face when present and it has it, else glyph 0 of the main
/// math face.
struct OpGlyph {
  const MathFont* face;
  std::uint16_t glyph;
  bool from_math_face;
};
OpGlyph op_face_glyph(const FaceSet& faces, char32_t c);

/// The box of `variant` (a vertical variant of `op.glyph` in `op.face`) centred vertically on
/// the axis at height `axis`: a run of the glyph itself (text `c`) when `variant` is the glyph,
/// else its outline as a filled path. Italic and references are left 0 and unset.
Layout axis_centred_glyph(const OpGlyph& op, std::uint16_t variant, char32_t c, float size,
                          float axis);

}  // namespace corvane::math
