// Conversions between Python objects and the C++ values the working code takes and returns.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/scene.h"
#include "py/errors.h"

namespace corvane::py {

// ----------------------------------------------------------------------------
// Owned references
// ----------------------------------------------------------------------------

/// An owned (strong) reference, released on destruction.
class Ref {
 public:
  Ref() = default;
  /// Takes ownership of a new reference; throws the set Python error when `obj` is null.
  static Ref steal(PyObject* obj) {
    if (!obj) raise_current();
    return Ref(obj);
  }
  /// Adds a reference to a borrowed one.
  static Ref borrow(PyObject* obj) {
    Py_XINCREF(obj);
    return Ref(obj);
  }
  Ref(Ref&& o) noexcept : obj_(o.obj_) { o.obj_ = nullptr; }
  Ref& operator=(Ref&& o) noexcept {
    std::swap(obj_, o.obj_);
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Py_XDECREF(obj_); }

  PyObject* get() const { return obj_; }
  /// Gives up ownership.
  PyObject* release() {
    PyObject* o = obj_;
    obj_ = nullptr;
    return o;
  }

 private:
  explicit Ref(PyObject* obj) : obj_(obj) {}
  PyObject* obj_ = nullptr;
};

// ----------------------------------------------------------------------------
// Argument value types that exist only at the binding edge
// ----------------------------------------------------------------------------

/// A large numeric array argument, copied into owned doubles.
struct F64Data {
  std::vector<double> values;
};

/// A byte-string argument: bytes, bytearray or any sequence of integers 0 to 255.
struct Bytes {
  std::vector<std::uint8_t> data;
};

/// A sequence of `Scene` objects, each held by a strong reference.
struct SceneList {
  std::vector<Ref> scenes;
};

// ----------------------------------------------------------------------------
// Python -> C++
// ----------------------------------------------------------------------------

/// `Converter<T>::from(obj)` converts a Python object to T or throws with the Python error set.
template <class T, class Enable = void>
struct Converter;

/// Raises TypeError "expected <what>, got <type name>".
[[noreturn]] void raise_expected(const char* what, PyObject* got);
/// Raises OverflowError "out of range integral type conversion attempted".
[[noreturn]] void raise_int_range();
/// Reads a Python integer (or an object with __index__) into [lo, hi].
long long int_in_range(PyObject* obj, long long lo, long long hi);
/// Reads a Python integer (or an object with __index__) into [0, hi].
unsigned long long uint_in_range(PyObject* obj, unsigned long long hi);
/// The items of a sequence that is not a str, as a fast sequence (a list or a tuple) that no
/// Python code can change while they are read: a list is copied into a tuple.
Ref sequence_items(PyObject* obj);
/// Checks a tuple of exactly `n` items.
void check_tuple(PyObject* obj, Py_ssize_t n);

template <>
struct Converter<double> {
  static double from(PyObject* obj);
};

template <>
struct Converter<float> {
  static float from(PyObject* obj) { return static_cast<float>(Converter<double>::from(obj)); }
};

template <>
struct Converter<bool> {
  static bool from(PyObject* obj);
};

template <class T>
struct Converter<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static T from(PyObject* obj) {
    if constexpr (std::is_signed_v<T>) {
      return static_cast<T>(
          int_in_range(obj, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    } else {
      return static_cast<T>(uint_in_range(obj, std::numeric_limits<T>::max()));
    }
  }
};

template <>
struct Converter<std::string> {
  static std::string from(PyObject* obj);
};

template <class T>
struct Converter<std::optional<T>> {
  static std::optional<T> from(PyObject* obj) {
    if (obj == Py_None) return std::nullopt;
    return Converter<T>::from(obj);
  }
};

template <class T>
struct Converter<std::vector<T>> {
  static std::vector<T> from(PyObject* obj) {
    Ref items = sequence_items(obj);
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(items.get());
    PyObject** raw = PySequence_Fast_ITEMS(items.get());
    std::vector<T> out;
    out.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) out.push_back(Converter<T>::from(raw[i]));
    return out;
  }
};

template <class T, std::size_t N>
struct Converter<std::array<T, N>> {
  static std::array<T, N> from(PyObject* obj) {
    check_tuple(obj, N);
    std::array<T, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = Converter<T>::from(PyTuple_GET_ITEM(obj, i));
    return out;
  }
};

template <class... Ts>
struct Converter<std::tuple<Ts...>> {
  static std::tuple<Ts...> from(PyObject* obj) {
    check_tuple(obj, sizeof...(Ts));
    return read(obj, std::index_sequence_for<Ts...>{});
  }
  template <std::size_t... I>
  static std::tuple<Ts...> read(PyObject* obj, std::index_sequence<I...>) {
    return std::tuple<Ts...>{Converter<Ts>::from(PyTuple_GET_ITEM(obj, I))...};
  }
};

/// A point is a tuple of two floats.
template <>
struct Converter<Point> {
  static Point from(PyObject* obj) {
    auto [x, y] = Converter<std::array<double, 2>>::from(obj);
    return {x, y};
  }
};

/// A colour is a tuple of four integers 0 to 255.
template <>
struct Converter<Color> {
  static Color from(PyObject* obj) {
    auto [r, g, b, a] = Converter<std::array<std::uint8_t, 4>>::from(obj);
    return {r, g, b, a};
  }
};

template <>
struct Converter<F64Data> {
  static F64Data from(PyObject* obj);
};

template <>
struct Converter<Bytes> {
  static Bytes from(PyObject* obj);
};

template <>
struct Converter<SceneList> {
  static SceneList from(PyObject* obj);
};

// ----------------------------------------------------------------------------
// C++ -> Python (each returns a new reference or throws)
// ----------------------------------------------------------------------------

/// `None`, as a new reference.
inline PyObject* none() {
  Py_RETURN_NONE;
}

inline PyObject* to_py(double v) {
  return PyFloat_FromDouble(v);
}
inline PyObject* to_py(float v) {
  return PyFloat_FromDouble(v);
}
inline PyObject* to_py(bool v) {
  return PyBool_FromLong(v);
}
// A code point is a one-character str, not an int.
inline PyObject* to_py(char32_t ch) {
  return PyUnicode_FromOrdinal(static_cast<int>(ch));
}
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
         !std::is_same_v<T, char32_t>) PyObject* to_py(T v) {
  if constexpr (std::is_signed_v<T>) {
    return PyLong_FromLongLong(v);
  } else {
    return PyLong_FromUnsignedLongLong(v);
  }
}
inline PyObject* to_py(const std::string& v) {
  return PyUnicode_FromStringAndSize(v.data(), static_cast<Py_ssize_t>(v.size()));
}
inline PyObject* to_py(const Bytes& v) {
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(v.data.data()),
                                   static_cast<Py_ssize_t>(v.data.size()));
}
inline PyObject* to_py(const Color& c) {
  return Py_BuildValue("(iiii)", c.r, c.g, c.b, c.a);
}
template <class T>
PyObject* to_py(const std::vector<T>& v);
template <class T, std::size_t N>
PyObject* to_py(const std::array<T, N>& v);
template <class... Ts>
PyObject* to_py(const std::tuple<Ts...>& v);

template <class T>
PyObject* to_py(const std::optional<T>& v) {
  if (!v) return none();
  return to_py(*v);
}

/// Converts and returns an owned reference, throwing on failure.
template <class T>
Ref to_ref(const T& v) {
  return Ref::steal(to_py(v));
}

template <class T>
PyObject* to_py(const std::vector<T>& v) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(v.size())));
  for (std::size_t i = 0; i < v.size(); ++i) {
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), to_ref(v[i]).release());
  }
  return list.release();
}

template <class T, std::size_t N>
PyObject* to_py(const std::array<T, N>& v) {
  Ref tuple = Ref::steal(PyTuple_New(N));
  for (std::size_t i = 0; i < N; ++i) {
    PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i), to_ref(v[i]).release());
  }
  return tuple.release();
}

template <class... Ts>
PyObject* to_py(const std::tuple<Ts...>& v) {
  Ref tuple = Ref::steal(PyTuple_New(sizeof...(Ts)));
  Py_ssize_t i = 0;
  std::apply(
      [&](const auto&... item) {
        ((PyTuple_SET_ITEM(tuple.get(), i++, to_ref(item).release())), ...);
      },
      v);
  return tuple.release();
}

}  // namespace corvane::py
