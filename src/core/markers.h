// Marker outlines: the shapes that marker clouds repeat at every position.
#pragma once

#include <string_view>

#include "core/scene.h"

namespace corvane {

/// Appends the outline of marker code `marker` ("^", "v", "s", "D", "+", "x"; anything else is a
/// circle) at radius `r`, centred on the origin, y down.
void append_marker(Path& path, std::string_view marker, double r);

/// True for the codes whose outline is open ("+" and "x"), which can only be stroked.
bool is_open_marker(std::string_view marker);

}  // namespace corvane
