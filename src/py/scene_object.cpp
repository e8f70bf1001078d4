// The Scene type object, its lifetime and its access flag.
#include "py/scene_object.h"

#include <new>

#include "core/errors.h"
#include "py/args.h"
#include "py/convert.h"
#include "py/errors.h"
#include "py/registry.h"

namespace corvane::py {

namespace {

// Shared by every module object in the process and never released, so is_scene and later
// scene_type_create calls can rely on it.
PyTypeObject* SCENE_TYPE = nullptr;  // set once, when the module is first executed

// ----------------------------------------------------------------------------
// Construction and destruction
// ----------------------------------------------------------------------------

struct NewArgs {
  double width = 0.0;
  double height = 0.0;
};

// Serves both as the pattern the arguments are matched against and as the head of the type's doc
// string.
constexpr const char SCENE_SIGNATURE[] = "Scene(width, height)";

// Rebuilds the vectorcall layout from a tuple and a dict: positionals first, then the keyword
// values in dict order, with kwnames naming those values in the same order.
PyObject* scene_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    // Reuse the vectorcall matcher by laying the tuple and dict out as it expects.
    static const ParsedSignature sig = parse_signature(SCENE_SIGNATURE);
    std::vector<PyObject*> flat;
    Ref kwnames;
    const Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    for (Py_ssize_t i = 0; i < nargs; ++i) flat.push_back(PyTuple_GET_ITEM(args, i));
    if (kwargs && PyDict_GET_SIZE(kwargs) > 0) {
      kwnames = Ref::steal(PyTuple_New(PyDict_GET_SIZE(kwargs)));
      PyObject *key, *value;
      Py_ssize_t pos = 0, k = 0;
      while (PyDict_Next(kwargs, &pos, &key, &value)) {
        // The key is borrowed from the dict while PyTuple_SET_ITEM steals a reference, so it is
        // increfed first.
        Py_INCREF(key);
        PyTuple_SET_ITEM(kwnames.get(), k++, key);
        flat.push_back(value);
      }
    }
    // One slot per parameter, width then height, filled by match_arguments from either a position
    // or a keyword.
    PyObject* slots[2] = {};
    match_arguments(sig, flat.data(), nargs, kwnames.get(), slots);
    NewArgs parsed;
    convert_named("width", [&] { parsed.width = Converter<double>::from(slots[0]); });
    convert_named("height", [&] { parsed.height = Converter<double>::from(slots[1]); });

    Ref self = Ref::steal(type->tp_alloc(type, 0));
    auto* obj = reinterpret_cast<SceneObject*>(self.get());
    // The memory from tp_alloc holds no C++ objects, so SceneState, with its vector and atomic, is
    // constructed in place before any field is set.
    new (&obj->state) SceneState();
    obj->state.scene.width = parsed.width;
    obj->state.scene.height = parsed.height;
    // Ownership of the new object passes to the caller.
    return self.release();
  });
}

void scene_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  // Python's free runs no C++ destructors, so the state is destroyed explicitly; the type is read
  // beforehand because each instance of a heap type holds a reference to it, dropped only after
  // the memory is freed.
  reinterpret_cast<SceneObject*>(self)->state.~SceneState();
  type->tp_free(self);
  Py_DECREF(type);
}

}  // namespace

// ----------------------------------------------------------------------------
// Type object
// ----------------------------------------------------------------------------

PyObject* scene_type_create(PyObject* module) {
  // Only the first call builds the type; later calls, such as those from another module object's
  // exec, return the same type.
  if (!SCENE_TYPE) {
    static std::string doc = std::string(SCENE_SIGNATURE) +
                             "\n--\n\nA figure page under construction: nodes in points, "
                             "y down, rendered to PNG, PDF or SVG.";
    // Static because the type keeps pointers into the method table, doc string and slots, so they
    // must outlive it.
    static std::vector<PyMethodDef> methods = scene_method_table();
    static PyType_Slot slots[] = {
        {Py_tp_new, reinterpret_cast<void*>(&scene_new)},
        {Py_tp_dealloc, reinterpret_cast<void*>(&scene_dealloc)},
        {Py_tp_doc, const_cast<char*>(doc.c_str())},
        {Py_tp_methods, methods.data()},
        {0, nullptr},
    };
    static PyType_Spec spec = {
        "_corvane_core.Scene",
        static_cast<int>(sizeof(SceneObject)),
        0,
        Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
        slots,
    };
    PyObject* type = PyType_FromModuleAndSpec(module, &spec, nullptr);
    if (!type) return nullptr;
    SCENE_TYPE = reinterpret_cast<PyTypeObject*>(type);  // kept for the life of the process
  }
  // Each call hands back a new reference while the stored pointer keeps its own.
  Py_INCREF(SCENE_TYPE);
  return reinterpret_cast<PyObject*>(SCENE_TYPE);
}

bool is_scene(PyObject* obj) {
  // False before the type exists.
  return SCENE_TYPE && PyObject_TypeCheck(obj, SCENE_TYPE);
}

SceneState& scene_state(PyObject* obj) {
  // No type check here; callers check with is_scene first.
  return reinterpret_cast<SceneObject*>(obj)->state;
}

// ----------------------------------------------------------------------------
// Access flag
// ----------------------------------------------------------------------------

SharedAccess::SharedAccess(PyObject* scene) : state_(&scene_state(scene)) {
  // The exchange adds one reader only while the flag is not negative; on failure it reloads seen,
  // so a builder taking the scene between the load and the exchange is caught on the next pass.
  // Example: two readers, seen 2, becomes 3.
  int seen = state_->access.load();
  do {
    if (seen < 0) throw Error(ErrorKind::Borrow, "Already mutably borrowed");
  } while (!state_->access.compare_exchange_weak(seen, seen + 1));
}

SharedAccess::~SharedAccess() {
  // A moved-from holder has a null state and releases nothing.
  if (state_) state_->access.fetch_sub(1);
}

ExclusiveAccess::ExclusiveAccess(PyObject* scene) : state_(&scene_state(scene)) {
  int expected = 0;
  // Succeeds only from 0: any reader (positive) or another builder (-1) makes it throw.
  if (!state_->access.compare_exchange_strong(expected, -1)) {
    throw Error(ErrorKind::Borrow, "Already borrowed");
  }
}

ExclusiveAccess::~ExclusiveAccess() {
  // The exclusive holder is the only one, so resetting to 0 frees the scene.
  state_->access.store(0);
}

void push_node(SceneState& state, Node node) {
  // The back of open_groups is the innermost group, so nodes added while groups are open go into
  // it rather than onto the page.
  if (!state.open_groups.empty()) {
    state.open_groups.back().children.push_back(std::move(node));
  } else {
    state.scene.nodes.push_back(std::move(node));
  }
}

}  // namespace corvane::py
