// The PNG export of a scene.
#include <cstdint>
#include <vector>

#include "py/args.h"
#include "py/convert.h"
#include "py/errors.h"
#include "py/registry.h"
#include "py/scene_object.h"
#include "render_raster/raster.h"

namespace corvane::py {

namespace {

// Arguments of to_png; the initialisers match the signature's defaults dpi=200.0 and
// transparent=False.
struct ToPng {
  double dpi = 200.0;
  bool transparent = false;
};

PyObject* to_png(PyObject* self, ToPng& args) {
  SharedAccess access(self);
  // Rendering runs inside without_gil while the SharedAccess taken above stays alive until return.
  std::vector<std::uint8_t> png =
      without_gil([&] { return raster::to_png(access.scene(), args.dpi, args.transparent); });
  // The PNG buffer is copied into a new Python bytes object, so the vector is released on return.
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(png.data()),
                                   static_cast<Py_ssize_t>(png.size()));
}

}  // namespace

const Entry TO_PNG =
    bind<"to_png($self, dpi=200.0, transparent=False)", &to_png, &ToPng::dpi, &ToPng::transparent>(
        "Render to PNG bytes (8-bit RGBA) at dpi pixels per inch; the page is white, or fully "
        "transparent with straight alpha when transparent is true.");

}  // namespace corvane::py
