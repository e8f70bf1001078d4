// Shared geometry helpers of the builders.
#pragma once

#include "core/scene.h"

namespace corvane {

/// Appends a closed circle of radius `r` around (cx, cy) as cubic arcs within `tolerance`:
/// four arcs while |r| / tolerance < 5099.959200326397, more for larger circles. The circle
/// starts at (cx + r, cy) and runs with increasing angle.
void append_circle(Path& path, double cx, double cy, double r, double tolerance);

}  // namespace corvane
