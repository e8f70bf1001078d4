// One face prepared for math: character map, metrics, outlines and its OpenType MATH table.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/scene.h"

namespace corvane::math {

/// The MathConstants entries the layout reads, by their OpenType names. Each is a
/// MathValueRecord except the four marked, which are plain 16-bit numbers.
enum class MathConstant : std::uint8_t {
  ScriptPercentScaleDown,        ///< percent, not a record
  ScriptScriptPercentScaleDown,  ///< percent, not a record
  DisplayOperatorMinHeight,      ///< unsigned font units, not a record
  AxisHeight,
  SubscriptShiftDown,
  SubscriptTopMax,
  SubscriptBaselineDropMin,
  SuperscriptShiftUp,
  SuperscriptBottomMin,
  SuperscriptBaselineDropMax,
  SubSuperscriptGapMin,
  SuperscriptBottomMaxWithSubscript,
  SpaceAfterScript,
  UpperLimitGapMin,
  UpperLimitBaselineRiseMin,
  LowerLimitGapMin,
  LowerLimitBaselineDropMin,
  FractionNumeratorShiftUp,
  FractionDenominatorShiftDown,
  FractionNumeratorGapMin,
  FractionRuleThickness,
  FractionDenominatorGapMin,
  RadicalVerticalGap,
  RadicalRuleThickness,
  RadicalExtraAscender,
  RadicalKernBeforeDegree,
  RadicalKernAfterDegree,
  RadicalDegreeBottomRaisePercent,  ///< percent, not a record
};

/// The corners of a glyph's cut-in kern tables.
enum class KernCorner : std::uint8_t { TopRight = 0, TopLeft = 1, BottomRight = 2, BottomLeft = 3 };

/// The bounds of a glyph's outline in font units (y up); all 0 for a glyph without outline.
struct GlyphBounds {
  float x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  bool present = false;  ///< the glyph has an outline
};

/// One part of a glyph assembly, bottom to top, in font units.
struct AssemblyPart {
  std::uint16_t glyph = 0;
  float start_connector = 0;
  float end_connector = 0;
  float full_advance = 0;
  bool extender = false;
};

/// The path sink glyph outlines are drawn into: maps a point (x, y) in font units to
/// (ox + s·x, oy − s·y) (font y grows upwards, the scene's downwards).
struct Outliner {
  Path path;
  double ox = 0, oy = 0, s = 1;

  /// Begins a contour.
  void move_to(double x, double y) { path.move_to(map(x, y)); }
  /// A straight segment.
  void line_to(double x, double y) { path.line_to(map(x, y)); }
  /// A quadratic segment.
  void quad_to(double cx, double cy, double x, double y) { path.quad_to(map(cx, cy), map(x, y)); }
  /// A cubic segment.
  void cubic_to(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    path.cubic_to(map(c1x, c1y), map(c2x, c2y), map(x, y));
  }
  /// Closes the contour.
  void close() { path.close(); }

 private:
  Point map(double x, double y) const { return {ox + s * x, oy - s * y}; }
};

/// One face prepared for math. Built per math segment and dropped with it; move-only. Every
/// length it returns is in points at the given size (scale = size / units per em) unless said
/// otherwise.
class MathFont {
 public:
  /// The face of `font`; none when the bytes are not a usable font.
  static std::optional<MathFont> parse(const FontData& font);

  MathFont(MathFont&&) noexcept;
  MathFont& operator=(MathFont&&) noexcept;
  ~MathFont();

  /// The `FontData` the face was parsed from (shared, never copied).
  const FontData& font() const { return font_; }
  /// Units per em.
  float units_per_em() const { return upem_; }
  /// size / units per em.
  float scale(float size) const { return size / upem_; }
  /// True when the face has a usable MATH table.
  bool has_math() const { return has_math_; }
  /// True when the MATH table has a MathConstants table.
  bool has_constants() const { return has_constants_; }

  /// The glyph the character map gives `ch`; none for glyph 0 or an unmapped character.
  std::optional<std::uint16_t> glyph(char32_t ch) const;
  /// The horizontal advance; 0 for a glyph id beyond the face.
  float advance(std::uint16_t glyph, float size) const;
  /// The outline bounds in font units.
  GlyphBounds bounds(std::uint16_t glyph) const;
  /// Appends the glyph's outline to `sink` (nothing for a glyph without outline).
  void draw(std::uint16_t glyph, Outliner& sink) const;

  /// The MATH italics correction; 0 without MATH data or coverage.
  float italic(std::uint16_t glyph, float size) const;
  /// The MATH top-accent attachment x; half the advance when the glyph has none.
  float top_accent_attachment(std::uint16_t glyph, float size) const;
  /// The cut-in kern at `corner` for a script at `height` (points, up positive): with
  /// correction heights h[0..n) and kerns k[0..n], k[i] for the first i with height < h[i]
  /// (i = n when none). 0 without MATH data, kern info, coverage or a table for the corner.
  float math_kern(std::uint16_t glyph, KernCorner corner, float height, float size) const;
  /// Among the glyph's vertical variants in stored order, the first at least `min_height`
  /// tall, else the last; the glyph itself without MATH data or variants.
  std::uint16_t vertical_variant(std::uint16_t glyph, float size, float min_height) const;
  /// The glyph's vertical variants as (glyph, advance in font units), in stored order.
  std::vector<std::pair<std::uint16_t, float>> vertical_variants(std::uint16_t glyph) const;
  /// The parts of the glyph's vertical assembly, bottom to top (empty when it has none).
  std::vector<AssemblyPart> vertical_assembly(std::uint16_t glyph) const;
  /// The minimum overlap of connecting vertical assembly parts, in font units.
  float min_connector_overlap() const;

  /// A MathConstants value: a length times the scale, a percentage as it stands. 0 without
  /// MATH data or constants. Device-table corrections are not applied.
  float constant(MathConstant c, float size) const;
  /// A MathConstants value unscaled (font units or percent); 0 without MATH data or constants.
  float raw_constant(MathConstant c) const;

 private:
  struct Hb;
  MathFont() = default;

  FontData font_;
  std::unique_ptr<Hb> hb_;
  float upem_ = 1000.0f;
  bool has_math_ = false;
  bool has_constants_ = false;
};

}  // namespace corvane::math
