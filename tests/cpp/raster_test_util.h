// Helpers shared by the raster GoogleTest files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "render_raster/raster.h"

namespace corvane::test {

/// The pixels of `scene` rendered at `scale` with the given band mode; a render error fails the
/// test.
inline std::vector<std::uint8_t> pixels(const Scene& scene, double scale, raster::Banding banding,
                                        bool transparent = false) {
  auto r = raster::render_pixmap(scene, transparent, scale, banding);
  EXPECT_TRUE(std::holds_alternative<raster::Pixmap>(r));
  return std::get<raster::Pixmap>(r).pixels;
}

}  // namespace corvane::test
