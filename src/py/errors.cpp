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
  } catch (const Error& e) {
    PyErr_SetString(python_type(e.kind()), e.what());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_Format(PyExc_SystemError, "internal error: %s", e.what());
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, "internal error: unknown exception");
  }
}

}  // namespace corvane::py
