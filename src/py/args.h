// The declarative argument layer: a function is described once by its text signature and the
// fields its arguments are read into; matching, conversion and the errors follow from that.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "py/convert.h"
#include "py/errors.h"

namespace corvane::py {

/// A string usable as a template argument (a function's text signature).
template <std::size_t N>
struct FixedString {
  constexpr FixedString(const char (&s)[N]) { std::copy_n(s, N, value); }
  char value[N];
};

/// One parameter as the text signature states it.
struct ParamInfo {
  std::string name;
  bool has_default = false;
};

/// A text signature taken apart: "name($self, a, b=1.0)".
struct ParsedSignature {
  std::string function;  ///< the name before "("
  std::vector<ParamInfo> params;
};

/// Parses a text signature; a malformed one is an internal error.
ParsedSignature parse_signature(std::string_view text);

/// Matches positional and keyword arguments to the parameters of `sig`, writing a borrowed
/// reference (or null when absent) per parameter into `slots`. Raises TypeError for surplus
/// positional arguments, unknown or duplicated keywords and missing required parameters.
void match_arguments(const ParsedSignature& sig, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, PyObject** slots);

/// Replaces the set TypeError by one prefixed with the argument name, chained to it.
void prefix_type_error(const std::string& name);

/// Runs a conversion for parameter `name`; a TypeError it raises is re-raised as
/// "argument '<name>': <message>" with the original as its cause.
template <class Fn>
void convert_named(const std::string& name, Fn&& convert) {
  try {
    convert();
  } catch (const PythonErrorSet&) {
    if (PyErr_ExceptionMatches(PyExc_TypeError)) prefix_type_error(name);
    throw;
  }
}

namespace detail {

template <class M>
struct MemberTraits;
template <class C, class F>
struct MemberTraits<F C::*> {
  using Owner = C;
  using Field = F;
};

template <auto First, auto... Rest>
struct FirstOwner {
  using Type = typename MemberTraits<decltype(First)>::Owner;
};

}  // namespace detail

/// One binding: the text signature `Sig`, the function `Fn(PyObject* self, Args&)` and the
/// fields of `Args` that receive the parameters, in signature order. Fields keep their default
/// member initializers when the argument is omitted; `std::optional` fields also take None
/// as absent.
template <FixedString Sig, auto Fn, auto... Fields>
struct Binding {
  using Args = typename detail::FirstOwner<Fields...>::Type;
  static constexpr std::size_t COUNT = sizeof...(Fields);
  static constexpr const char* TEXT_SIGNATURE = Sig.value;

  static const ParsedSignature& signature() {
    static const ParsedSignature sig = [] {
      ParsedSignature s = parse_signature(Sig.value);
      if (s.params.size() != COUNT) {
        throw_internal_error("binding of " + s.function + " lists " + std::to_string(COUNT) +
                             " fields for " + std::to_string(s.params.size()) + " parameters");
      }
      return s;
    }();
    return sig;
  }

  /// The vectorcall entry point (METH_FASTCALL | METH_KEYWORDS).
  static PyObject* call(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames) {
    return guarded([&]() -> PyObject* {
      const ParsedSignature& sig = signature();
      PyObject* slots[COUNT + 1] = {};
      match_arguments(sig, args, nargs, kwnames, slots);
      Args parsed;
      std::size_t i = 0;
      (read_field<Fields>(sig, slots, i++, parsed), ...);
      return Fn(self, parsed);
    });
  }

 private:
  template <auto Field>
  static void read_field(const ParsedSignature& sig, PyObject** slots, std::size_t i,
                         Args& parsed) {
    if (!slots[i]) return;
    using T = typename detail::MemberTraits<decltype(Field)>::Field;
    convert_named(sig.params[i].name, [&] { parsed.*Field = Converter<T>::from(slots[i]); });
  }
};

/// A function or method entry of the registration table.
struct Entry {
  const char* signature;    ///< text signature, the first line of the doc string
  const char* description;  ///< the rest of the doc string
  PyCFunction function;
  int flags;
};

/// The table entry of a binding with parameters (see `Binding`).
template <FixedString Sig, auto Fn, auto... Fields>
Entry bind(const char* description) {
  using B = Binding<Sig, Fn, Fields...>;
  return {B::TEXT_SIGNATURE, description,
          reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&B::call)),
          METH_FASTCALL | METH_KEYWORDS};
}

namespace detail {

template <FixedString Sig, PyObject* (*Fn)(PyObject*)>
PyObject* call_no_args(PyObject* self, PyObject*) {
  return guarded([&] { return Fn(self); });
}

template <FixedString Sig>
struct SignatureText {
  static constexpr const char* VALUE = Sig.value;
};

}  // namespace detail

/// The table entry of a function that takes no arguments at all, `Fn(PyObject* self)`.
template <FixedString Sig, PyObject* (*Fn)(PyObject*)>
Entry bind_no_args(const char* description) {
  return {detail::SignatureText<Sig>::VALUE, description, &detail::call_no_args<Sig, Fn>,
          METH_NOARGS};
}

}  // namespace corvane::py
