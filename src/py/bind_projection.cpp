// cube_screen_bbox and project3d: the 3D axes camera.
#include "data/projection.h"
#include "py/args.h"
#include "py/convert.h"
#include "py/registry.h"

namespace corvane::py {

namespace {

struct CubeScreenBbox {
  double elev = 0.0;
  double azim = 0.0;
};

PyObject* cube_screen_bbox(PyObject*, CubeScreenBbox& args) {
  return to_py(data::cube_screen_bbox(args.elev, args.azim));
}

struct Project3d {
  F64Data xs, ys, zs;
  double elev = 0.0, azim = 0.0;
  double xmin = 0.0, xspan = 0.0, ymin = 0.0, yspan = 0.0, zmin = 0.0, zspan = 0.0;
  double ccx = 0.0, ccy = 0.0, scx = 0.0, scy = 0.0, scale = 0.0;
};

// A list of floats straight from the doubles: the result lists hold millions of items.
PyObject* float_list(const std::vector<double>& values) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(values.size())));
  PyObject* raw = list.get();
  for (std::size_t i = 0; i < values.size(); ++i) {
    PyObject* item = PyFloat_FromDouble(values[i]);
    if (!item) raise_current();
    PyList_SET_ITEM(raw, static_cast<Py_ssize_t>(i), item);
  }
  return list.release();
}

PyObject* project3d(PyObject*, Project3d& args) {
  const data::Projection3d camera = {args.elev,  args.azim, args.xmin,  args.xspan, args.ymin,
                                     args.yspan, args.zmin, args.zspan, args.ccx,   args.ccy,
                                     args.scx,   args.scy,  args.scale};
  const data::Projected out =
      data::project3d(args.xs.values, args.ys.values, args.zs.values, camera);
  Ref dx = Ref::steal(float_list(out.device_x));
  Ref dy = Ref::steal(float_list(out.device_y));
  Ref dd = Ref::steal(float_list(out.depth));
  return PyTuple_Pack(3, dx.get(), dy.get(), dd.get());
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
    "This is the 3D counterpart of add_line_xform: projecting vertex by vertex in Python (a "
    "camera call, three dot products and a device mapping per vertex) used to take about a "
    "quarter of the time of saving a 3D figure.");

}  // namespace corvane::py
