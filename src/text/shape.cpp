// Text shaping with one face or with a chain of fallback faces, and glyph coverage.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "core/errors.h"
#include "core/utf8.h"
#include "text/text.h"

#include "shape_p.h"

namespace corvane::text {

// ----------------------------------------------------------------------------
// Parsed faces
// ----------------------------------------------------------------------------

HbFace::~HbFace() {
  // The font is destroyed before the face it was created from; `bytes` is released after this body
  // runs, once both are gone.
  hb_font_destroy(font);
  hb_face_destroy(face);
}

namespace {

// Keyed by buffer identity and face index; each entry holds the buffer, so the address cannot be
// reused while cached. Flushed whole when full, which keeps memory flat whatever passes through.
constexpr std::size_t FACE_CACHE_LIMIT = 64;
// Guards FACE_CACHE only; parsing happens outside it.
std::mutex FACE_CACHE_LOCK;
std::unordered_map<FaceKey, std::shared_ptr<const HbFace>, FaceKeyHash> FACE_CACHE;

}  // namespace

std::shared_ptr<const HbFace> parse_hb_face(const FontData& font) {
  if (!font.data) return nullptr;
  const auto& bytes = *font.data;
  // hb_blob_create_or_fail takes an unsigned int length, so larger buffers are refused rather than
  // truncated.
  if (bytes.size() > 0xFFFFFFFFu) return nullptr;
  // READONLY with no destroy callback: the blob points into the vector without owning it, so
  // `bytes` keeps that memory alive for the face's lifetime.
  hb_blob_t* blob = hb_blob_create_or_fail(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<unsigned int>(bytes.size()),
                                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  if (!blob) return nullptr;
  // Counted before the face is created, so an index past the file's face count is refused.
  const bool has_face = font.index < hb_face_count(blob);
  auto parsed = std::make_shared<HbFace>();
  parsed->bytes = font.data;
  parsed->face = hb_face_create(blob, font.index);
  // The face holds its own reference to the blob, so the local reference is dropped at once.
  hb_blob_destroy(blob);
  // A face with no glyphs counts as unusable; returning null lets the destructor release the face.
  if (!has_face || hb_face_get_glyph_count(parsed->face) == 0) return nullptr;
  // Face and font are made immutable before being shared. The font keeps hb_font_create's default
  // scale of one unit per font unit, which shape_text and outline rely on.
  hb_face_make_immutable(parsed->face);
  parsed->upem = hb_face_get_upem(parsed->face);
  parsed->font = hb_font_create(parsed->face);
  hb_font_make_immutable(parsed->font);
  return parsed;
}

namespace {

bool is_covered(const HbFace& face, char32_t ch) {
  hb_codepoint_t glyph = 0;
  // A character counts as covered when the font maps it to a glyph directly.
  return hb_font_get_nominal_glyph(face.font, ch, &glyph);
}

// The sum of the glyph advances, in glyph order.
float run_advance(const GlyphRun& run) {
  float advance = 0;
  for (const PositionedGlyph& g : run.glyphs) advance += g.advance;
  return advance;
}

// Whether the face covers `ch`, by the same rule as `missing_glyphs` on that one character.
bool covers(const FontData& font, char32_t ch) {
  // Neutral characters count as covered by every face, as in missing_glyphs, so they never force a
  // fallback.
  if (is_neutral(ch)) return true;
  std::shared_ptr<const HbFace> face = hb_face_for(font);
  return face && is_covered(*face, ch);
}

}  // namespace

std::shared_ptr<const HbFace> hb_face_for(const FontData& font) {
  if (!font.data) return nullptr;
  {
    std::lock_guard guard(FACE_CACHE_LOCK);
    // Keyed by buffer address and index, so two FontData with equal bytes in different buffers are
    // cached apart.
    auto it = FACE_CACHE.find({font.data.get(), font.index});
    if (it != FACE_CACHE.end()) return it->second;
  }
  // Parsed outside the lock: another thread may parse the same buffer at once; both results
  // are equal and the later insert wins.
  std::shared_ptr<const HbFace> parsed = parse_hb_face(font);
  if (!parsed) return nullptr;
  std::lock_guard guard(FACE_CACHE_LOCK);
  // Cleared whole at 64 entries. Faces still held by callers stay alive through their shared_ptr.
  if (FACE_CACHE.size() >= FACE_CACHE_LIMIT) FACE_CACHE.clear();
  FACE_CACHE[{font.data.get(), font.index}] = parsed;
  return parsed;
}

// ----------------------------------------------------------------------------
// Coverage
// ----------------------------------------------------------------------------

bool is_neutral(char32_t ch) {
  if (ch <= 0x20 || (ch >= 0x7F && ch <= 0x9F)) return true;  // controls, U+0009-000D, space
  switch (ch) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // U+2000 to U+200A are the typographic spaces; U+200B and above are not neutral.
      return ch >= 0x2000 && ch <= 0x200A;
  }
}

std::vector<char32_t> missing_glyphs(const FontData& font, std::string_view text) {
  std::shared_ptr<const HbFace> face = hb_face_for(font);
  std::vector<char32_t> missing;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [ch, length] = decode_utf8(text, pos);
    pos += length;
    if (is_neutral(ch)) continue;
    if (face && is_covered(*face, ch)) continue;
    // A linear search keeps first-appearance order: "abca" with nothing covered gives a, b, c.
    if (std::find(missing.begin(), missing.end(), ch) == missing.end()) missing.push_back(ch);
  }
  return missing;
}

std::vector<char32_t> missing_after_fallback(const FontData& primary,
                                             const std::vector<FontData>& fallbacks,
                                             std::string_view text) {
  std::vector<char32_t> missing;
  // Only characters the primary lacks are tried against the fallbacks, in the primary's order.
  for (const char32_t ch : missing_glyphs(primary, text)) {
    const bool found = std::any_of(fallbacks.begin(), fallbacks.end(),
                                   [ch](const FontData& face) { return covers(face, ch); });
    if (!found) missing.push_back(ch);
  }
  return missing;
}

// ----------------------------------------------------------------------------
// Shaping
// ----------------------------------------------------------------------------

GlyphRun shape_text(const FontData& font, std::string_view text, float size) {
  std::shared_ptr<const HbFace> face = hb_face_for(font);
  // Unlike missing_glyphs, an unusable font is an error here.
  if (!face) throw_internal_error("invalid font data");
  GlyphRun run;
  run.text = std::string(text);
  run.font = font;
  run.size = size;
  // Empty text returns a run with no glyphs before any buffer is made.
  if (text.empty()) return run;
  // hb_buffer_add_utf8 takes int lengths.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw_value_error("text too long to shape");
  }

  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  // Direction, script and language are guessed from the text itself.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(face->font, buffer, nullptr, 0);
  if (!hb_buffer_allocation_successful(buffer)) {
    // Destroyed before throwing, since nothing else owns the buffer.
    hb_buffer_destroy(buffer);
    throw_memory_error("out of memory while shaping");
  }
  unsigned int count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  // Converts font units to size units: with upem 2048 at size 12, an advance of 1024 becomes 6.
  const float s = size / static_cast<float>(face->upem);
  run.glyphs.resize(count);
  float px = 0, py = 0;
  for (unsigned int i = 0; i < count; ++i) {
    const hb_glyph_position_t& p = positions[i];
    PositionedGlyph& g = run.glyphs[i];
    // Offsets move one glyph away from the pen without moving the pen; only advances accumulate in
    // px and py.
    g.x = px + static_cast<float>(p.x_offset) * s;
    g.y = py + static_cast<float>(p.y_offset) * s;
    g.advance = static_cast<float>(p.x_advance) * s;
    // With UTF-8 input, the cluster is HarfBuzz's default: the byte offset of the glyph's source
    // text within `text`.
    g.cluster = infos[i].cluster;
    g.glyph_id = static_cast<std::uint16_t>(infos[i].codepoint);
    px += static_cast<float>(p.x_advance) * s;
    py += static_cast<float>(p.y_advance) * s;
  }
  hb_buffer_destroy(buffer);
  return run;
}

float measure_text(const FontData& font, std::string_view text, float size) {
  return run_advance(shape_text(font, text, size));
}

std::vector<GlyphRun> shape_with_fallback(const FontData& primary,
                                          const std::vector<FontData>& fallbacks,
                                          std::string_view text, float size) {
  // The whole text is one run when the primary lacks nothing.
  if (text.empty() || missing_glyphs(primary, text).empty()) {
    return {shape_text(primary, text, size)};
  }
  const auto face_of = [&](std::size_t number) -> const FontData& {
    // Face number 0 is the primary, and number k is fallbacks[k-1].
    return number == 0 ? primary : fallbacks[number - 1];
  };
  std::vector<GlyphRun> runs;
  float pen = 0;
  const auto emit = [&](std::size_t face, std::size_t begin, std::size_t end) {
    // Skips empty stretches.
    if (end <= begin) return;
    GlyphRun run = shape_text(face_of(face), text.substr(begin, end - begin), size);
    // Shifts the run right by the advances of earlier runs; only x positions are shifted.
    for (PositionedGlyph& g : run.glyphs) g.x += pen;
    pen += run_advance(run);
    runs.push_back(std::move(run));
  };

  std::optional<std::size_t> current;
  std::size_t run_start = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [ch, length] = decode_utf8(text, pos);
    // Stays 0, the primary, when no face covers the character.
    std::size_t face = 0;
    if (is_neutral(ch)) {
      // Neutral characters join the current run, or the primary at the start, so spaces never
      // split runs.
      face = current.value_or(0);
    } else if (!covers(primary, ch)) {
      for (std::size_t k = 0; k < fallbacks.size(); ++k) {
        if (covers(fallbacks[k], ch)) {
          face = k + 1;
          break;
        }
      }
    }
    if (!current) {
      current = face;
    } else if (face != *current) {
      emit(*current, run_start, pos);
      run_start = pos;
      current = face;
    }
    pos += length;
  }
  // Emits the last stretch, which the loop never closes.
  emit(current.value_or(0), run_start, text.size());
  if (runs.empty()) return {shape_text(primary, text, size)};
  return runs;
}

}  // namespace corvane::text
