// Translation of library errors into Python exceptions: one table, one place that raises.
#include "py/errors.h"

#include <new>

#include "core/errors.h"

namespace corvane::py {

namespace {

// The one mapping from library error kinds to Python exception types.
PyObject* python_type(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Value:
      return PyExc_ValueError;
    case ErrorKind::Overflow:
      return PyExc_OverflowError;
    case ErrorKind::Memory:
      return PyExc_MemoryError;
    case ErrorKind::Borrow:
      return PyExc_RuntimeError;
    case ErrorKind::Internal:
      // Render and encode failures are ValueErrors to callers; an invariant violation is
      // reported the same way rather than under a type callers would never catch.
      return PyExc_ValueError;
  }
  return PyExc_SystemError;
}

// The interpreter's own allocation failures (building a large result) raise a MemoryError
// without a message; it gets the one a failed allocation of the library gets.
void name_memory_error() {
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  PyObject* args = value ? PyObject_GetAttrString(value, "args") : nullptr;
  const bool bare = args && PyTuple_Check(args) && PyTuple_GET_SIZE(args) == 0;
  Py_XDECREF(args);
  if (!bare) {
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    return;
  }
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  PyErr_SetString(PyExc_MemoryError, OUT_OF_MEMORY_MESSAGE);
}

}  // namespace

void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw PythonErrorSet{};
}

void raise_current() {
  if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "error return without exception set");
  throw PythonErrorSet{};
}

void set_python_error(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const PythonErrorSet&) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "error return without exception set");
    if (PyErr_ExceptionMatches(PyExc_MemoryError)) name_memory_error();
  } catch (const Error& e) {
    PyErr_SetString(python_type(e.kind()), e.what());
  } catch (const std::bad_alloc&) {
    PyErr_SetString(PyExc_MemoryError, OUT_OF_MEMORY_MESSAGE);
  } catch (const std::exception& e) {
    PyErr_Format(PyExc_SystemError, "internal error: %s", e.what());
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, "internal error: unknown exception");
  }
}

}  // namespace corvane::py
