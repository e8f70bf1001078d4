// SVG export of a finished scene.
#pragma once

#include <string>

#include "core/scene.h"

namespace corvane {

/// Writes `scene` as one SVG document; `dpi` sets the pixel density of embedded rasters only.
std::string render_svg(const Scene& scene, double dpi);

}  // namespace corvane
