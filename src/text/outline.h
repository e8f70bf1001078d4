// Glyph outlines read from font faces, for renderers that fill glyphs themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/scene.h"

namespace corvane::text {

struct HbFace;

/// A face of one shared byte buffer, by buffer identity and face index (the key of face caches).
struct FaceKey {
  const void* buffer;
  std::uint32_t index;
  friend bool operator==(const FaceKey&, const FaceKey&) = default;
};

/// Hashes a `FaceKey`.
struct FaceKeyHash {
  std::size_t operator()(const FaceKey& k) const noexcept {
    return std::hash<const void*>()(k.buffer) ^ (std::size_t{k.index} * 0x9E3779B97F4A7C15u);
  }
};

/// One glyph's outline in font units (y up, relative to the glyph origin), as the face
/// delivered it.
struct GlyphOutline {
  std::vector<PathVerb> verbs;
  std::vector<float> xy;                         ///< the points of `verbs` in order, x then y
  bool present = false;                          ///< the face has an outline for the glyph
  float x_lo = 0, x_hi = 0, y_lo = 0, y_hi = 0;  ///< bounds of the points when `present`
};

/// A parsed face to read glyph outlines from, shared with the shaping cache; reading is safe
/// from several threads at once.
class OutlineFace {
 public:
  /// The face of `font` from the process-wide face cache; an empty face when the bytes are not
  /// a usable font.
  explicit OutlineFace(const FontData& font);

  /// Font units per em; 0 for an empty face.
  unsigned int units_per_em() const;
  /// The outline of `glyph_id` at one unit per font unit, unhinted, at the default variation
  /// location; not `present` when the face has no such glyph or the glyph has no outline.
  GlyphOutline outline(std::uint16_t glyph_id) const;

 private:
  std::shared_ptr<const HbFace> face_;
};

}  // namespace corvane::text
