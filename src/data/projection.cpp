// The 3D axes camera: its basis, the screen box of the data cube and vertex projection.
#include "data/projection.h"

#include <algorithm>
#include <cmath>

namespace corvane::data {

namespace {

constexpr double DEG = 0.017453292519943295;

double dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Below this length a vector has no usable direction and becomes zero.
Vec3 normalized(const Vec3& v) {
  const double len = std::sqrt(dot(v, v));
  if (len < 1e-12) return {0.0, 0.0, 0.0};
  return {v[0] / len, v[1] / len, v[2] / len};
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

CameraBasis camera_basis(double elev, double azim) {
  const double e = elev * DEG;
  const double a = azim * DEG;
  CameraBasis b;
  b.view = normalized({std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)});
  const Vec3 side = {-b.view[1], b.view[0], 0.0};  // the vertical (0, 0, 1) crossed with view
  // Looking straight down or up the vertical gives no side vector; keep data x to the right.
  b.right = dot(side, side) < 1e-12 ? Vec3{1.0, 0.0, 0.0} : normalized(side);
  b.up = cross(b.view, b.right);
  return b;
}

std::array<double, 4> cube_screen_bbox(double elev, double azim) {
  const CameraBasis b = camera_basis(elev, azim);
  double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 c = {corner & 1 ? 0.5 : -0.5, corner & 2 ? 0.5 : -0.5, corner & 4 ? 0.5 : -0.5};
    const double sx = dot(c, b.right);
    const double sy = dot(c, b.up);
    // fmin/fmax skip a NaN candidate.
    min_x = std::fmin(min_x, sx);
    max_x = std::fmax(max_x, sx);
    min_y = std::fmin(min_y, sy);
    max_y = std::fmax(max_y, sy);
  }
  return {min_x, max_x, min_y, max_y};
}

void project3d_into(const double* xs, const double* ys, const double* zs, std::size_t n,
                    const CameraBasis& b, const Projection3d& p, double* device_x, double* device_y,
                    double* depth) {
  const Vec3 r = b.right, u = b.up, v = b.view;
  for (std::size_t i = 0; i < n; ++i) {
    const double px = (xs[i] - p.xmin) / p.xspan - 0.5;
    const double py = (ys[i] - p.ymin) / p.yspan - 0.5;
    const double pz = (zs[i] - p.zmin) / p.zspan - 0.5;
    device_x[i] = ((px * r[0] + py * r[1] + pz * r[2]) - p.scx) * p.scale + p.ccx;
    device_y[i] = p.ccy - ((px * u[0] + py * u[1] + pz * u[2]) - p.scy) * p.scale;
    depth[i] = px * v[0] + py * v[1] + pz * v[2];
  }
}

Projected project3d(const std::vector<double>& xs, const std::vector<double>& ys,
                    const std::vector<double>& zs, const Projection3d& p) {
  const std::size_t n = std::min({xs.size(), ys.size(), zs.size()});
  Projected out;
  out.device_x.resize(n);
  out.device_y.resize(n);
  out.depth.resize(n);
  project3d_into(xs.data(), ys.data(), zs.data(), n, camera_basis(p.elev, p.azim), p,
                 out.device_x.data(), out.device_y.data(), out.depth.data());
  return out;
}

}  // namespace corvane::data
