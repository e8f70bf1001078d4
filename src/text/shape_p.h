// Internals of shaping: parsed HarfBuzz faces shared between calls.
#pragma once

#include <hb.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "core/scene.h"
#include "text/outline.h"

namespace corvane::text {

/// A face parsed from one shared byte buffer, with a font at a scale of one unit per em unit.
/// HarfBuzz fonts are safe to shape with from several threads once set up.
struct HbFace {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  ///< keeps the blob's memory alive
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  unsigned int upem = 0;

  HbFace() = default;
  HbFace(const HbFace&) = delete;
  HbFace& operator=(const HbFace&) = delete;
  ~HbFace();
};

/// Parses `font` afresh; null when the bytes are not a usable font.
std::shared_ptr<const HbFace> parse_hb_face(const FontData& font);
/// The parsed face of `font`, from a small process-wide cache; null when the bytes are not a
/// usable font.
std::shared_ptr<const HbFace> hb_face_for(const FontData& font);

}  // namespace corvane::text
