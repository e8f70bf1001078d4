// Module entry: multi-phase initialisation that registers the classes, then the functions.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <vector>

#include "py/convert.h"
#include "py/errors.h"
#include "py/registry.h"

namespace corvane::py {

namespace {

// Runs as the module's exec slot, once for each module object; it adds every class from
// module_classes before any function, and returns -1 at the first class or function that cannot be
// added.
int module_exec(PyObject* module) {
  return guarded_int([&] {
    for (const ClassEntry& cls : module_classes()) {
      PyObject* type = cls.create(module);
      // PyModule_AddObjectRef takes its own reference, so the type's reference from create is
      // dropped in both the failing and the succeeding path.
      if (!type || PyModule_AddObjectRef(module, cls.name, type) < 0) {
        Py_XDECREF(type);
        return -1;
      }
      Py_DECREF(type);
    }
    // Static because each function object keeps a pointer to its PyMethodDef, so the table must
    // outlive them all; later exec calls reuse it.
    static std::vector<PyMethodDef> functions = module_function_table();
    Ref module_name = Ref::steal(PyModule_GetNameObject(module));
    for (PyMethodDef& def : functions) {
      // The module name becomes the function's module attribute; the module holds its own
      // reference, so fn's is released at the end of each pass.
      Ref fn = Ref::steal(PyCFunction_NewEx(&def, module, module_name.get()));
      if (PyModule_AddObjectRef(module, def.ml_name, fn.get()) < 0) return -1;
    }
    return 0;
  });
}

// Only an exec slot: the interpreter creates a default module object and module_exec fills it.
PyModuleDef_Slot MODULE_SLOTS[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&module_exec)},
    {0, nullptr},
};

// Size 0: the module keeps no per-module state.
PyModuleDef MODULE_DEF = {
    PyModuleDef_HEAD_INIT, "_corvane_core", "", 0, nullptr, MODULE_SLOTS, nullptr, nullptr, nullptr,
};

}  // namespace

}  // namespace corvane::py

// Multi-phase initialisation returns the initialised definition rather than a module; default
// visibility keeps the symbol exported when others are hidden.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__corvane_core() {
  return PyModuleDef_Init(&corvane::py::MODULE_DEF);
}
