// Animated GIF and APNG export of a list of scenes.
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

// The member pointers listed in SCENES_TO_GIF tie each member to a parameter of the signature, and
// infinite's initializer matches its default there.
struct ScenesToGif {
  SceneList scenes;
  double scale = 0.0;
  // Sixteen bits limit a frame to 65535 hundredths, about 655 seconds.
  std::uint16_t delay_cs = 0;
  bool infinite = true;
};

struct ScenesToApng {
  SceneList scenes;
  double dpi = 0.0;
  // The frame delay is the fraction delay_num / delay_den; 1 and 30 give a thirtieth of a second.
  std::uint16_t delay_num = 0;
  std::uint16_t delay_den = 0;
  bool infinite = true;
};

// Shared access to every scene, held until the call returns. An empty list is the renderer's
// to refuse.
struct SharedScenes {
  // The reserve before the loop keeps every SharedAccess at a fixed address, so the element back()
  // names is not moved by later insertions.
  std::vector<SharedAccess> access;
  std::vector<const Scene*> scenes;

  explicit SharedScenes(const SceneList& list) {
    access.reserve(list.scenes.size());
    for (const Ref& scene : list.scenes) {
      // Access is taken before its scene pointer is stored, and it is held for as long as this
      // object lives.
      access.emplace_back(scene.get());
      scenes.push_back(&access.back().scene());
    }
  }
};

// Copies the encoded bytes into a new bytes object. The call yields null with a Python error set
// when allocation fails.
PyObject* bytes_of(const std::vector<std::uint8_t>& data) {
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(data.data()),
                                   static_cast<Py_ssize_t>(data.size()));
}

PyObject* scenes_to_gif(PyObject*, ScenesToGif& args) {
  // Access is acquired while the interpreter lock is held, and shared outlives the render, so
  // every scene stays accessible until encoding ends.
  SharedScenes shared(args.scenes);
  // Rendering and encoding run without the interpreter lock; the bytes object is built only after
  // without_gil has returned.
  return bytes_of(without_gil([&] {
    return raster::scenes_to_gif(shared.scenes, args.scale, args.delay_cs, args.infinite);
  }));
}

PyObject* scenes_to_apng(PyObject*, ScenesToApng& args) {
  SharedScenes shared(args.scenes);
  // Same pattern as the GIF handler: take access first, render unlocked, then copy the result into
  // bytes.
  return bytes_of(without_gil([&] {
    return raster::scenes_to_apng(shared.scenes, args.dpi, args.delay_num, args.delay_den,
                                  args.infinite);
  }));
}

}  // namespace

const Entry SCENES_TO_GIF =
    bind<"scenes_to_gif(scenes, scale, delay_cs, infinite=True)", &scenes_to_gif,
         &ScenesToGif::scenes, &ScenesToGif::scale, &ScenesToGif::delay_cs, &ScenesToGif::infinite>(
        "Render the scenes (one per frame, all the same size) at scale pixels per point and "
        "return an animated GIF: a palette per frame, delay_cs hundredths of a second per "
        "frame, looping forever unless infinite is false.");

const Entry SCENES_TO_APNG =
    bind<"scenes_to_apng(scenes, dpi, delay_num, delay_den, infinite=True)", &scenes_to_apng,
         &ScenesToApng::scenes, &ScenesToApng::dpi, &ScenesToApng::delay_num,
         &ScenesToApng::delay_den, &ScenesToApng::infinite>(
        "Render the scenes (one per frame, all the same size) at dpi and return an animated "
        "PNG in full colour, each frame shown delay_num / delay_den seconds, looping forever "
        "unless infinite is false.");

}  // namespace corvane::py
