// The error funnel: every Python exception this module raises is set through here.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <exception>
#include <optional>
#include <string>
#include <type_traits>

namespace corvane::py {

/// Thrown inside binding code once a Python exception is already set.
struct PythonErrorSet {};

/// Sets `type` with `message` and throws `PythonErrorSet`.
[[noreturn]] void raise(PyObject* type, const std::string& message);
/// Throws `PythonErrorSet` if a Python exception is set (after a failed C API call).
[[noreturn]] void raise_current();
/// Turns the exception in flight (`PythonErrorSet`, a library `Error`, a standard exception)
/// into the set Python exception. Call from a catch block only.
void set_python_error(std::exception_ptr error);

/// Runs `body` (returning a new reference or nullptr) and converts any C++ exception into the
/// Python exception, so nothing crosses into the interpreter.
template <class Fn>
PyObject* guarded(Fn&& body) noexcept {
  try {
    return body();
  } catch (...) {
    set_python_error(std::current_exception());
    return nullptr;
  }
}

/// Same as `guarded` for calls that report failure with -1 (type slots such as tp_init).
template <class Fn>
int guarded_int(Fn&& body) noexcept {
  try {
    return body();
  } catch (...) {
    set_python_error(std::current_exception());
    return -1;
  }
}

/// Releases the interpreter lock around `body` and brings its exception (if any) back with the
/// lock held again.
template <class Fn>
auto without_gil(Fn&& body) -> decltype(body()) {
  std::exception_ptr error;
  PyThreadState* state = PyEval_SaveThread();
  if constexpr (std::is_void_v<decltype(body())>) {
    try {
      body();
    } catch (...) {
      error = std::current_exception();
    }
    PyEval_RestoreThread(state);
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<decltype(body())> result;
    try {
      result.emplace(body());
    } catch (...) {
      error = std::current_exception();
    }
    PyEval_RestoreThread(state);
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
}

}  // namespace corvane::py
