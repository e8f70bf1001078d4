// Fonts and text: face resolution, shaping with fallback faces, and vertical metrics.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/scene.h"

namespace corvane::text {

// ----------------------------------------------------------------------------
// Face resolution
// ----------------------------------------------------------------------------

/// The key of the body face cache.
struct FaceStyle {
  bool bold = false;
  bool italic = false;
  friend bool operator==(const FaceStyle&, const FaceStyle&) = default;
};

/// A body face chosen for one `FaceStyle`.
struct ResolvedFace {
  std::string family;           ///< the face's first family name, or "Liberation Sans" (built-in)
  std::string postscript_name;  ///< the face's PostScript name
  FontData font;
};

/// The faces and style flags one math layout call works with. Borrows the faces.
struct MathFaces {
  FontData upright;
  FontData italic_face;
  FontData bold_face;
  FontData bold_italic_face;
  const std::vector<FontData>* fallbacks = nullptr;  ///< `fallback_faces()`
  FontData symbol;                                   ///< `math_symbol_font()`
  std::optional<FontData> stix;  ///< STIX Two Math when the "sans" set is active
  FontData math;                 ///< the math face the caller passed
  bool bold = false;
  bool italic = false;
  bool stix_set = false;  ///< the math font set was "stix" when the record was built
};

/// "Arial", "Helvetica", "Liberation Sans".
std::vector<std::string> default_sans_serif();
/// The first of `preferences` the host has (closest face of the family), else built-in
/// Liberation Sans of the style. Uncached; never fails.
ResolvedFace resolve_from_host(const std::vector<std::string>& preferences, bool bold, bool italic);
/// The body face of a style under the current preferences, cached until they change.
ResolvedFace resolve_body(bool bold, bool italic);
/// What each body selector ("body", "body-bold", "body-italic", "body-bolditalic") resolves to
/// now, as (selector, PostScript name) pairs in that order.
std::vector<std::tuple<std::string, std::string>> resolved_variants();
/// The four body faces: regular, bold, italic, bold italic.
std::array<FontData, 4> body_faces();
/// The face of the active math font set (Fira Math or STIX Two Math).
FontData math_font();
/// "math" gives `math_font()`; other kinds select a body face by the substrings "bold",
/// "italic" and "oblique" (case-sensitive).
FontData font_for_kind(std::string_view kind);
/// The fixed chain of faces that supply characters a chosen face lacks; built once.
const std::vector<FontData>& fallback_faces();
/// The faces and style flags for math set in the face kind `kind` with `math_face`.
MathFaces math_fonts(const FontData& math_face, const std::array<FontData, 4>& body,
                     std::string_view kind);

/// Fira Math Regular (built in), copied into a shared buffer on first use.
FontData fira_math_font();
/// STIX Two Math Regular (built in), copied into a shared buffer on first use.
FontData stix_math_font();
/// The DejaVu Sans symbol subset (built in), copied into a shared buffer on first use.
FontData math_symbol_font();

/// Stores the body font preference list (empty restores the default) and drops cached faces.
void set_sans_serif(std::vector<std::string> families);
/// The stored preference list, or the default.
std::vector<std::string> get_sans_serif();
/// "sans" or "stix"; anything else is a value error.
void set_mathtext_fontset(std::string_view name);
/// "stix" or "sans".
std::string get_mathtext_fontset();

// ----------------------------------------------------------------------------
// Shaping and metrics
// ----------------------------------------------------------------------------

/// Vertical metrics at a size, in points, y down.
struct VMetrics {
  float ascent = 0;   ///< above the baseline, positive
  float descent = 0;  ///< below the baseline, positive
  float line_gap = 0;
  float underline_offset = 0;  ///< positive below the baseline
  float underline_thickness = 0;
  float strikeout_offset = 0;  ///< negative above the baseline
  float strikeout_thickness = 0;
};

/// True for white space and control characters: never missing, never a reason to change face.
bool is_neutral(char32_t ch);
/// Shapes `text` with one face at em size `size`. Fails with "invalid font data".
GlyphRun shape_text(const FontData& font, std::string_view text, float size);
/// Shapes `text` with `primary`, taking characters it lacks from the first of `fallbacks` that
/// has them; one run per stretch of one face, pen positions continued across runs.
std::vector<GlyphRun> shape_with_fallback(const FontData& primary,
                                          const std::vector<FontData>& fallbacks,
                                          std::string_view text, float size);
/// The non-neutral characters of `text` the face cannot map, distinct, in order of first
/// appearance; every non-neutral character when the bytes are not a usable font.
std::vector<char32_t> missing_glyphs(const FontData& font, std::string_view text);
/// The non-neutral characters of `text` that neither `primary` nor any of `fallbacks` can map,
/// distinct, in order of first appearance.
std::vector<char32_t> missing_after_fallback(const FontData& primary,
                                             const std::vector<FontData>& fallbacks,
                                             std::string_view text);
/// The total horizontal advance of `text` shaped with `font` alone at `size`, in points.
float measure_text(const FontData& font, std::string_view text, float size);
/// Vertical metrics of `font` at `size`; the unscaled values are cached per face buffer.
VMetrics font_vmetrics(const FontData& font, float size);

}  // namespace corvane::text

template <>
struct std::hash<corvane::text::FaceStyle> {
  std::size_t operator()(const corvane::text::FaceStyle& s) const noexcept {
    return (s.bold ? 1u : 0u) | (s.italic ? 2u : 0u);
  }
};
