// cube_screen_bbox and project3d: the 3D axes camera.
#include <algorithm>
#include <vector>

#include "data/projection.h"
#include "py/args.h"
#include "py/convert.h"
#include "py/registry.h"

namespace corvane::py {

namespace {

// Camera angles in degrees, per the binding's docstring.
struct CubeScreenBbox {
  double elev = 0.0;
  double azim = 0.0;
};

// A module function, so the self argument is unused.
PyObject* cube_screen_bbox(PyObject*, CubeScreenBbox& args) {
  return to_py(data::cube_screen_bbox(args.elev, args.azim));
}

// Inputs of project3d: three coordinate arrays plus the camera and axis parameters that are copied
// into a data::Projection3d.
struct Project3d {
  F64Data xs, ys, zs;
  double elev = 0.0, azim = 0.0;
  double xmin = 0.0, xspan = 0.0, ymin = 0.0, yspan = 0.0, zmin = 0.0, zspan = 0.0;
  double ccx = 0.0, ccy = 0.0, scx = 0.0, scy = 0.0, scale = 0.0;
};

// The result lists hold millions of floats: projecting block by block into a small buffer and
// turning each block into floats at once keeps the working set in cache and spares three
// array-sized temporaries.
PyObject* project3d(PyObject*, Project3d& args) {
  // Brace initialisation is positional, so these arguments must follow the member order of
  // data::Projection3d.
  const data::Projection3d camera = {args.elev,  args.azim, args.xmin,  args.xspan, args.ymin,
                                     args.yspan, args.zmin, args.zspan, args.ccx,   args.ccy,
                                     args.scx,   args.scy,  args.scale};
  // The basis depends only on elev and azim, so it is computed once per call and reused by every
  // block.
  const data::CameraBasis basis = data::camera_basis(camera.elev, camera.azim);
  const std::vector<double>& xs = args.xs.values;
  const std::vector<double>& ys = args.ys.values;
  const std::vector<double>& zs = args.zs.values;
  // Extra entries in the longer arrays are ignored; lengths 1000, 1000 and 998 give n = 998.
  const std::size_t n = std::min({xs.size(), ys.size(), zs.size()});

  // Each list is created with n slots that the loop fills in place with PyList_SET_ITEM.
  Ref lists[3] = {Ref::steal(PyList_New(static_cast<Py_ssize_t>(n))),
                  Ref::steal(PyList_New(static_cast<Py_ssize_t>(n))),
                  Ref::steal(PyList_New(static_cast<Py_ssize_t>(n)))};
  // Three blocks of 512 doubles are 12 KiB on the stack; n = 1300 is processed as blocks of 512,
  // 512 and 276.
  constexpr std::size_t BLOCK = 512;
  double block[3][BLOCK];
  for (std::size_t start = 0; start < n; start += BLOCK) {
    // Only the last block can be short: with n = 1300 and start = 1024, count is min(512, 276) =
    // 276.
    const std::size_t count = std::min(BLOCK, n - start);
    data::project3d_into(xs.data() + start, ys.data() + start, zs.data() + start, count, basis,
                         camera, block[0], block[1], block[2]);
    for (int k = 0; k < 3; ++k) {
      PyObject* list = lists[k].get();
      for (std::size_t i = 0; i < count; ++i) {
        PyObject* item = PyFloat_FromDouble(block[k][i]);
        if (!item) raise_current();
        // PyList_SET_ITEM takes over the reference to item without checking bounds or the old
        // slot, so each index start + i must be written exactly once across all blocks.
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(start + i), item);
      }
    }
  }
  // PyTuple_Pack adds its own reference to each list instead of taking over the ones held in
  // lists.
  return PyTuple_Pack(3, lists[0].get(), lists[1].get(), lists[2].get());
}

}  // namespace

const Entry CUBE_SCREEN_BBOX = bind<"cube_screen_bbox(elev, azim)", &cube_screen_bbox,
                                    &CubeScreenBbox::elev, &CubeScreenBbox::azim>(
    "The projected screen bounding box (min_x, max_x, min_y, max_y) of the unit data cube "
    "for the camera (elev, azim) in degrees; the caller needs it to work out the device "
    "scale before any vertex can be projected.");

const Entry PROJECT3D = bind<
    "project3d(xs, ys, zs, elev, azim, xmin, xspan, ymin, yspan, zmin, zspan, ccx, ccy, scx, "
    "scy, scale)",
    &project3d, &Project3d::xs, &Project3d::ys, &Project3d::zs, &Project3d::elev, &Project3d::azim,
    &Project3d::xmin, &Project3d::xspan, &Project3d::ymin, &Project3d::yspan, &Project3d::zmin,
    &Project3d::zspan, &Project3d::ccx, &Project3d::ccy, &Project3d::scx, &Project3d::scy,
    &Project3d::scale>(
    "Project data-space vertices to device space through the 3D camera in one pass and return "
    "(device_x, device_y, depth), three lists parallel to the inputs (cut to the shortest). "
    "This is the 3D counterpart of add_line_xform: one call maps a whole array.");

}  // namespace corvane::py
