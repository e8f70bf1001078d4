// The registration table: every class, module function and Scene method, in registration order.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <vector>

#include "py/args.h"

namespace corvane::py {

// Entries are defined next to their bindings (bind_*.cpp) and listed in registry.cpp.

// Scene methods.
extern const Entry ADD_PATH;
extern const Entry BEGIN_GROUP;
extern const Entry END_GROUP;
extern const Entry TO_SVG;

/// The Scene method table built from the registration table (null-terminated).
std::vector<PyMethodDef> scene_method_table();
/// The module functions built from the registration table (not terminated).
std::vector<PyMethodDef> module_function_table();

/// A class registered by the module, in order: its name and a function creating its type.
struct ClassEntry {
  const char* name;
  PyObject* (*create)(PyObject* module);
};
/// The classes, in registration order.
const std::vector<ClassEntry>& module_classes();

}  // namespace corvane::py
