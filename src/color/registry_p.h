// The compiled-in colormap and palette data (generated into colormap_tables.cpp).
#pragma once

#include <cstdint>

#include "color/color.h"

namespace corvane::color::detail {

/// One registered colormap name.
struct ColormapEntry {
  const char* name;
  std::uint16_t table;    ///< index into COLORMAP_DATA
  std::uint8_t category;  ///< a `Category` value
};

/// One registered palette: its colours are PALETTE_DATA[start, start + count).
struct PaletteEntry {
  const char* name;
  std::uint16_t start;
  std::uint16_t count;
};

/// The distinct colormap tables.
extern const Rgb COLORMAP_DATA[122][256];
/// Every registered colormap name in byte-wise ascending order.
extern const ColormapEntry COLORMAPS[127];
/// The colours of all palettes, one after the other.
extern const Rgb PALETTE_DATA[];
/// The palettes in registry order.
extern const PaletteEntry PALETTES[25];

}  // namespace corvane::color::detail
