// Float64 array arguments borrowed in place or converted.
#include "py/array_arg.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace corvane::py {

namespace {

// "d", optionally after a byte-order prefix that means this machine's order.
bool native_double_format(const char* format) {
  // A null format string is refused, so such an export goes to the conversion path instead of
  // being borrowed.
  if (!format) return false;
  constexpr bool little = std::endian::native == std::endian::little;
  switch (format[0]) {
    case '@':
    case '=':
      ++format;
      break;
    // '<' passes only on a little-endian machine, and '>' or '!' only on a big-endian one. For
    // example, "<d" on little-endian reduces to "d", while ">d" there returns false.
    case '<':
      if (!little) return false;
      ++format;
      break;
    case '>':
    case '!':
      if (little) return false;
      ++format;
      break;
    default:
      break;
  }
  // The comparison is exact, so a repeat count such as "2d" fails.
  return std::strcmp(format, "d") == 0;
}

}  // namespace

F64Arg F64Arg::from(PyObject* obj) {
  F64Arg out;
  if (PyObject_CheckBuffer(obj)) {
    if (PyObject_GetBuffer(obj, &out.view_, PyBUF_STRIDES | PyBUF_FORMAT) == 0) {
      const Py_buffer& v = out.view_;
      // A one-dimensional export with no strides array is contiguous, so itemsize serves as the
      // stride.
      const Py_ssize_t stride = v.ndim == 1 && v.strides ? v.strides[0] : v.itemsize;
      // A float32 array (itemsize 4) fails here and is converted, and so does every second element
      // of a float64 array (stride 16).
      if (v.ndim == 1 && v.itemsize == 8 && stride == 8 && native_double_format(v.format) &&
          reinterpret_cast<std::uintptr_t>(v.buf) % alignof(double) == 0) {
        out.held_ = true;
        out.borrowed_ = {static_cast<const double*>(v.buf), static_cast<std::size_t>(v.shape[0])};
        return out;
      }
      // A rejected view is given back at once, and held_ stays false.
      PyBuffer_Release(&out.view_);
    } else {
      // The failed export left an error set; clearing it lets conversion decide the outcome.
      PyErr_Clear();
    }
  }
  out.owned_ = Converter<F64Data>::from(obj);
  return out;
}

void F64Arg::release() noexcept {
  if (held_) PyBuffer_Release(&view_);
  held_ = false;
  borrowed_ = {};
}

void F64Arg::take(F64Arg& other) noexcept {
  view_ = other.view_;
  held_ = other.held_;
  borrowed_ = other.borrowed_;
  owned_ = std::move(other.owned_);
  // From here on only this object releases the export. other keeps a stale copy of view_, which
  // its false held_ leaves unused.
  other.held_ = false;
  other.borrowed_ = {};
}

}  // namespace corvane::py
