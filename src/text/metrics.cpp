// Vertical metrics and decoration placement of a face, with the per-buffer cache of raw values.
#include <hb-ot.h>

#include <mutex>
#include <unordered_map>

#include "core/errors.h"
#include "text/text.h"

#include "shape_p.h"

namespace corvane::text {

namespace {

// Unscaled metrics in font units, y up.
struct RawVMetrics {
  float units_per_em = 0;
  float ascender = 0;
  float descender = 0;
  float line_gap = 0;
  float underline_position = 0;
  float underline_thickness = 0;
  float strikeout_position = 0;
  float strikeout_thickness = 0;
};

struct CachedMetrics {
  std::shared_ptr<const std::vector<std::uint8_t>> buffer;  // pins the key's address
  RawVMetrics raw;
};

constexpr std::size_t RAW_VMETRICS_LIMIT = 64;
std::mutex RAW_VMETRICS_LOCK;
std::unordered_map<const void*, CachedMetrics> raw_vmetrics_cache;

// A big-endian int16 at `offset` of a table, when the table is long enough.
std::optional<float> table_i16(hb_face_t* face, hb_tag_t tag, unsigned int offset) {
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  unsigned int length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  std::optional<float> value;
  if (data && length >= offset + 2) {
    const auto hi = static_cast<unsigned char>(data[offset]);
    const auto lo = static_cast<unsigned char>(data[offset + 1]);
    value = static_cast<float>(static_cast<std::int16_t>((hi << 8) | lo));
  }
  hb_blob_destroy(blob);
  return value;
}

RawVMetrics read_raw(const HbFace& face) {
  RawVMetrics m;
  m.units_per_em = static_cast<float>(face.upem);
  // OS/2 typographic values when USE_TYPO_METRICS asks for them, else hhea: HarfBuzz applies
  // that rule (the font is at a scale of one unit per em unit).
  hb_font_extents_t extents{};
  hb_font_get_h_extents(face.font, &extents);
  m.ascender = static_cast<float>(extents.ascender);
  m.descender = static_cast<float>(extents.descender);
  m.line_gap = static_cast<float>(extents.line_gap);

  const hb_tag_t post = HB_TAG('p', 'o', 's', 't');
  const hb_tag_t os2 = HB_TAG('O', 'S', '/', '2');
  const auto underline_position = table_i16(face.face, post, 8);
  const auto underline_thickness = table_i16(face.face, post, 10);
  m.underline_position = underline_position.value_or(-0.1f * m.units_per_em);
  m.underline_thickness = underline_thickness.value_or(0.05f * m.units_per_em);
  const auto strikeout_size = table_i16(face.face, os2, 26);
  const auto strikeout_position = table_i16(face.face, os2, 28);
  m.strikeout_position = strikeout_position.value_or(0.25f * m.units_per_em);
  m.strikeout_thickness = strikeout_size.value_or(0.05f * m.units_per_em);
  return m;
}

}  // namespace

VMetrics font_vmetrics(const FontData& font, float size) {
  std::lock_guard guard(RAW_VMETRICS_LOCK);
  auto it = raw_vmetrics_cache.find(font.data.get());
  if (it == raw_vmetrics_cache.end()) {
    if (raw_vmetrics_cache.size() >= RAW_VMETRICS_LIMIT) raw_vmetrics_cache.clear();
    // Parsed apart from the shaping cache: this one keeps only the numbers.
    std::shared_ptr<const HbFace> face = parse_hb_face(font);
    if (!face) throw_internal_error("invalid font data");
    it = raw_vmetrics_cache.emplace(font.data.get(), CachedMetrics{font.data, read_raw(*face)})
             .first;
  }
  const RawVMetrics& r = it->second.raw;
  const float s = size / r.units_per_em;
  return {r.ascender * s,
          -r.descender * s,
          r.line_gap * s,
          -r.underline_position * s,
          r.underline_thickness * s,
          -r.strikeout_position * s,
          r.strikeout_thickness * s};
}

}  // namespace corvane::text
