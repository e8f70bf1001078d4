// Large float64 array arguments read in place when their memory already has the right layout.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <span>

#include "py/convert.h"

namespace corvane::py {

/// An `F64Data` argument for calls that read it once while holding the interpreter lock: a
/// one-dimensional, contiguous, aligned, native-order float64 buffer is used where it lies (its
/// export keeps the memory alive and unresizable until the call returns); anything else is
/// converted to `F64Data` by its rules.
class F64Arg {
 public:
  F64Arg() = default;
  F64Arg(F64Arg&& other) noexcept { take(other); }
  F64Arg& operator=(F64Arg&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  F64Arg(const F64Arg&) = delete;
  F64Arg& operator=(const F64Arg&) = delete;
  ~F64Arg() { release(); }

  /// The values.
  std::span<const double> values() const { return held_ ? borrowed_ : owned_.values; }

  /// Converts `obj`.
  static F64Arg from(PyObject* obj);

 private:
  void release() noexcept;
  void take(F64Arg& other) noexcept;

  Py_buffer view_{};
  bool held_ = false;
  std::span<const double> borrowed_;
  F64Data owned_;
};

template <>
struct Converter<F64Arg> {
  static F64Arg from(PyObject* obj) { return F64Arg::from(obj); }
};

}  // namespace corvane::py
