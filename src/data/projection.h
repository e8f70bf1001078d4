// Orthographic projection of data vertices through the 3D axes camera.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace corvane::data {

/// A vector of three f64.
using Vec3 = std::array<double, 3>;

/// The camera's orthonormal basis: towards the viewer, screen right and screen up.
struct CameraBasis {
  Vec3 view;   ///< from the cube's centre towards the viewer
  Vec3 right;  ///< screen x, growing to the right
  Vec3 up;     ///< screen y, growing upwards
};

/// The basis for elevation `elev` and azimuth `azim`, both in degrees.
CameraBasis camera_basis(double elev, double azim);

/// The screen extent (min_x, max_x, min_y, max_y) of the unit cube centred at the origin.
std::array<double, 4> cube_screen_bbox(double elev, double azim);

/// Axis limits, device mapping and camera of one projection.
struct Projection3d {
  double elev = 0.0, azim = 0.0;  ///< camera angles in degrees
  double xmin = 0.0, xspan = 1.0;
  double ymin = 0.0, yspan = 1.0;
  double zmin = 0.0, zspan = 1.0;
  double ccx = 0.0, ccy = 0.0;  ///< device centre
  double scx = 0.0, scy = 0.0;  ///< screen-space centre
  double scale = 1.0;           ///< screen units to device units
};

/// Projected vertices, parallel to the inputs.
struct Projected {
  std::vector<double> device_x;
  std::vector<double> device_y;
  std::vector<double> depth;
};

/// Projects `n` vertices into `device_x`, `device_y` and `depth` (each room for n values), with
/// the camera basis `b` of `p` built once by the caller.
void project3d_into(const double* xs, const double* ys, const double* zs, std::size_t n,
                    const CameraBasis& b, const Projection3d& p, double* device_x, double* device_y,
                    double* depth);

/// Projects the first min(len) vertices of `xs`, `ys`, `zs` in one pass.
Projected project3d(const std::vector<double>& xs, const std::vector<double>& ys,
                    const std::vector<double>& zs, const Projection3d& p);

}  // namespace corvane::data
