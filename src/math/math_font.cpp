// One face prepared for math, read through HarfBuzz at one unit per font unit so that every
// value arrives unrounded in font units and the scaling to points stays ours.
#include "math/math_font.h"

#include <hb-ot.h>
#include <hb.h>

#include <limits>

#include "text/outline.h"

namespace corvane::math {

// Holds the HarfBuzz face and font together with a separate outline reader built from the same
// bytes. Copying is deleted because the destructor releases both handles.
struct MathFont::Hb {
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  unsigned int glyph_count = 0;
  text::OutlineFace outlines;

  explicit Hb(const FontData& data) : outlines(data) {}
  Hb(const Hb&) = delete;
  Hb& operator=(const Hb&) = delete;
  // The font is released before the face it was created from.
  ~Hb() {
    hb_font_destroy(font);
    hb_face_destroy(face);
  }
};

// These are defaulted here rather than in the header because `Hb` is complete only in this file,
// which `std::unique_ptr<Hb>` needs.
MathFont::MathFont(MathFont&&) noexcept = default;
MathFont& MathFont::operator=(MathFont&&) noexcept = default;
MathFont::~MathFont() = default;

namespace {

// This is indexed by the numeric value of MathConstant, so its entries must stay in the enum's
// order.
constexpr hb_ot_math_constant_t HB_CONSTANT[] = {
    HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN,
    HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN,
    HB_OT_MATH_CONSTANT_DISPLAY_OPERATOR_MIN_HEIGHT,
    HB_OT_MATH_CONSTANT_AXIS_HEIGHT,
    HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN,
    HB_OT_MATH_CONSTANT_SUBSCRIPT_TOP_MAX,
    HB_OT_MATH_CONSTANT_SUBSCRIPT_BASELINE_DROP_MIN,
    HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP,
    HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MIN,
    HB_OT_MATH_CONSTANT_SUPERSCRIPT_BASELINE_DROP_MAX,
    HB_OT_MATH_CONSTANT_SUB_SUPERSCRIPT_GAP_MIN,
    HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MAX_WITH_SUBSCRIPT,
    HB_OT_MATH_CONSTANT_SPACE_AFTER_SCRIPT,
    HB_OT_MATH_CONSTANT_UPPER_LIMIT_GAP_MIN,
    HB_OT_MATH_CONSTANT_UPPER_LIMIT_BASELINE_RISE_MIN,
    HB_OT_MATH_CONSTANT_LOWER_LIMIT_GAP_MIN,
    HB_OT_MATH_CONSTANT_LOWER_LIMIT_BASELINE_DROP_MIN,
    HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_SHIFT_UP,
    HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_SHIFT_DOWN,
    HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_GAP_MIN,
    HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS,
    HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_GAP_MIN,
    HB_OT_MATH_CONSTANT_RADICAL_VERTICAL_GAP,
    HB_OT_MATH_CONSTANT_RADICAL_RULE_THICKNESS,
    HB_OT_MATH_CONSTANT_RADICAL_EXTRA_ASCENDER,
    HB_OT_MATH_CONSTANT_RADICAL_KERN_BEFORE_DEGREE,
    HB_OT_MATH_CONSTANT_RADICAL_KERN_AFTER_DEGREE,
    HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT,
};

// Only these three are returned unscaled by `constant`. DisplayOperatorMinHeight is scaled like a
// length even though it is not a record.
bool is_percent(MathConstant c) {
  return c == MathConstant::ScriptPercentScaleDown ||
         c == MathConstant::ScriptScriptPercentScaleDown ||
         c == MathConstant::RadicalDegreeBottomRaisePercent;
}

// True when the MATH header names a MathConstants table (its offset, bytes 4-5, is not 0).
bool math_header_has_constants(hb_face_t* face) {
  // The MATH header is read byte by byte. A table shorter than 6 bytes, or one with no MATH table
  // at all, counts as having no constants.
  hb_blob_t* blob = hb_face_reference_table(face, HB_TAG('M', 'A', 'T', 'H'));
  unsigned int length = 0;
  const char* bytes = hb_blob_get_data(blob, &length);
  const bool has = length >= 6 && (bytes[4] != 0 || bytes[5] != 0);
  hb_blob_destroy(blob);
  return has;
}

}  // namespace

std::optional<MathFont> MathFont::parse(const FontData& font) {
  // HarfBuzz takes the length as unsigned int, so larger buffers are rejected before the cast
  // below.
  if (!font.data || font.data->size() > 0xFFFFFFFFu) return std::nullopt;
  const auto& bytes = *font.data;
  // The blob borrows the bytes; `font_` keeps them alive as long as the face.
  hb_blob_t* blob = hb_blob_create_or_fail(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<unsigned int>(bytes.size()),
                                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  if (!blob) return std::nullopt;
  // The face count is read before the face is made. The face is still created and stored, so an
  // early return at the check below frees it through `hb_`.
  const bool has_face = font.index < hb_face_count(blob);
  MathFont out;
  out.font_ = font;
  out.hb_ = std::make_unique<Hb>(font);
  out.hb_->face = hb_face_create(blob, font.index);
  // Our blob reference is dropped here; the face takes its own reference to the blob.
  hb_blob_destroy(blob);
  out.hb_->glyph_count = hb_face_get_glyph_count(out.hb_->face);
  if (!has_face || out.hb_->glyph_count == 0) return std::nullopt;
  const unsigned int upem = hb_face_get_upem(out.hb_->face);
  out.hb_->font = hb_font_create(out.hb_->face);
  // Setting the scale to units per em makes every HarfBuzz value arrive in font units;
  // `scale(size)` then converts to points. For example, with 1000 units and size 10, an advance of
  // 500 becomes 5.
  hb_font_set_scale(out.hb_->font, static_cast<int>(upem), static_cast<int>(upem));
  hb_font_make_immutable(out.hb_->font);
  out.upem_ = static_cast<float>(upem);
  out.has_math_ = hb_ot_math_has_data(out.hb_->face);
  // Constants are looked for only when MATH data exists.
  out.has_constants_ = out.has_math_ && math_header_has_constants(out.hb_->face);
  return out;
}

// ----------------------------------------------------------------------------
// Character map, metrics and outlines
// ----------------------------------------------------------------------------

std::optional<std::uint16_t> MathFont::glyph(char32_t ch) const {
  hb_codepoint_t g = 0;
  // Glyph 0 and ids above 16 bits are treated as unmapped, so callers can fall back to another
  // face.
  if (!hb_font_get_nominal_glyph(hb_->font, ch, &g) || g == 0 || g > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(g);
}

float MathFont::advance(std::uint16_t glyph, float size) const {
  // Out-of-range ids yield 0 instead of being passed to HarfBuzz.
  if (glyph >= hb_->glyph_count) return 0.0f;
  return static_cast<float>(hb_font_get_glyph_h_advance(hb_->font, glyph)) * scale(size);
}

GlyphBounds MathFont::bounds(std::uint16_t glyph) const {
  const text::GlyphOutline outline = hb_->outlines.outline(glyph);
  // A glyph without an outline gives all-zero bounds with `present` false.
  if (!outline.present) return {};
  return {outline.x_lo, outline.y_lo, outline.x_hi, outline.y_hi, true};
}

void MathFont::draw(std::uint16_t glyph, Outliner& sink) const {
  const text::GlyphOutline outline = hb_->outlines.outline(glyph);
  // `p` walks the flat coordinate array: each verb consumes two floats per point it takes, as
  // counted by PATH_VERB_POINTS.
  const float* p = outline.xy.data();
  for (PathVerb verb : outline.verbs) {
    switch (verb) {
      case PathVerb::MoveTo:
        sink.move_to(p[0], p[1]);
        break;
      case PathVerb::LineTo:
        sink.line_to(p[0], p[1]);
        break;
      case PathVerb::QuadTo:
        sink.quad_to(p[0], p[1], p[2], p[3]);
        break;
      case PathVerb::CubicTo:
        sink.cubic_to(p[0], p[1], p[2], p[3], p[4], p[5]);
        break;
      case PathVerb::ClosePath:
        sink.close();
        break;
    }
    p += 2 * PATH_VERB_POINTS[static_cast<int>(verb)];
  }
}

// ----------------------------------------------------------------------------
// MATH table
// ----------------------------------------------------------------------------

float MathFont::italic(std::uint16_t glyph, float size) const {
  if (!has_math_) return 0.0f;
  return static_cast<float>(hb_ot_math_get_glyph_italics_correction(hb_->font, glyph)) *
         scale(size);
}

float MathFont::top_accent_attachment(std::uint16_t glyph, float size) const {
  // Without MATH data the attachment falls back to the advance's midpoint.
  if (!has_math_) return advance(glyph, size) / 2.0f;
  return static_cast<float>(hb_ot_math_get_glyph_top_accent_attachment(hb_->font, glyph)) *
         scale(size);
}

float MathFont::math_kern(std::uint16_t glyph, KernCorner corner, float height, float size) const {
  if (!has_math_) return 0.0f;
  const auto kern = static_cast<hb_ot_math_kern_t>(corner);
  // HarfBuzz's own lookup takes the height in whole font units and breaks ties the other way,
  // so the entries are read and searched here: the last entry is the kern above every height.
  unsigned int count = 0;
  // The first call passes a zero count only to learn how many entries exist; the second call fills
  // them.
  const unsigned int total =
      hb_ot_math_get_glyph_kernings(hb_->font, glyph, kern, 0, &count, nullptr);
  if (total == 0) return 0.0f;
  std::vector<hb_ot_math_kern_entry_t> entries(total);
  count = total;
  hb_ot_math_get_glyph_kernings(hb_->font, glyph, kern, 0, &count, entries.data());
  const float s = scale(size);
  // The last entry is the default, used when no height limit is passed.
  std::size_t index = count - 1;
  // Example with scale 0.01, heights 100 and 300, and kerns k0, k1, k2. A script at height 2 is
  // not below 1 but is below 3, so it gets k1. A script at 5 gets k2.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (height < static_cast<float>(entries[i].max_correction_height) * s) {
      index = i;
      break;
    }
  }
  return static_cast<float>(entries[index].kern_value) * s;
}

std::vector<std::pair<std::uint16_t, float>> MathFont::vertical_variants(
    std::uint16_t glyph) const {
  std::vector<std::pair<std::uint16_t, float>> out;
  if (!has_math_) return out;
  unsigned int count = 0;
  const unsigned int total =
      hb_ot_math_get_glyph_variants(hb_->font, glyph, HB_DIRECTION_BTT, 0, &count, nullptr);
  if (total == 0) return out;
  std::vector<hb_ot_math_glyph_variant_t> variants(total);
  count = total;
  hb_ot_math_get_glyph_variants(hb_->font, glyph, HB_DIRECTION_BTT, 0, &count, variants.data());
  out.reserve(count);
  for (unsigned int i = 0; i < count; ++i) {
    out.emplace_back(static_cast<std::uint16_t>(variants[i].glyph),
                     static_cast<float>(variants[i].advance));
  }
  return out;
}

// Example at 1000 units, size 10, with variant advances 800, 1200 and 1800 (8, 12 and 18 points).
// A min_height of 10 gives the second variant; 20 gives the last.
std::uint16_t MathFont::vertical_variant(std::uint16_t glyph, float size, float min_height) const {
  const auto variants = vertical_variants(glyph);
  if (variants.empty()) return glyph;
  const float s = scale(size);
  for (const auto& [g, adv] : variants) {
    if (adv * s >= min_height) return g;
  }
  return variants.back().first;
}

std::vector<AssemblyPart> MathFont::vertical_assembly(std::uint16_t glyph) const {
  std::vector<AssemblyPart> out;
  if (!has_math_) return out;
  unsigned int count = 0;
  // This uses the same two-pass count-then-fill pattern as above. The assembly's italics
  // correction is not requested.
  const unsigned int total = hb_ot_math_get_glyph_assembly(hb_->font, glyph, HB_DIRECTION_BTT, 0,
                                                           &count, nullptr, nullptr);
  if (total == 0) return out;
  std::vector<hb_ot_math_glyph_part_t> parts(total);
  count = total;
  hb_ot_math_get_glyph_assembly(hb_->font, glyph, HB_DIRECTION_BTT, 0, &count, parts.data(),
                                nullptr);
  out.reserve(count);
  for (unsigned int i = 0; i < count; ++i) {
    const hb_ot_math_glyph_part_t& p = parts[i];
    // Only the extender flag is kept from the part flags.
    out.push_back({static_cast<std::uint16_t>(p.glyph),
                   static_cast<float>(p.start_connector_length),
                   static_cast<float>(p.end_connector_length), static_cast<float>(p.full_advance),
                   (p.flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER) != 0});
  }
  return out;
}

float MathFont::min_connector_overlap() const {
  if (!has_math_) return 0.0f;
  // Unlike most methods, this value stays in font units with no size scaling.
  return static_cast<float>(hb_ot_math_get_min_connector_overlap(hb_->font, HB_DIRECTION_BTT));
}

float MathFont::raw_constant(MathConstant c) const {
  if (!has_constants_) return 0.0f;
  // This returns 0 when there are no constants, so the callers' fallbacks apply.
  return static_cast<float>(hb_ot_math_get_constant(hb_->font, HB_CONSTANT[static_cast<int>(c)]));
}

float MathFont::constant(MathConstant c, float size) const {
  const float raw = raw_constant(c);
  // Percentages pass through as they stand: a ScriptPercentScaleDown of 70 stays 70. AxisHeight
  // 250 at 1000 units and size 10 becomes 2.5.
  return is_percent(c) ? raw : raw * scale(size);
}

}  // namespace corvane::math
