// Argument conversions: numbers, strings, sequences, tuples, byte strings and numeric arrays.
#include "py/convert.h"

#include <bit>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "py/scene_object.h"

namespace corvane::py {

// ----------------------------------------------------------------------------
// Scalars
// ----------------------------------------------------------------------------

void raise_expected(const char* what, PyObject* got) {
  PyErr_Format(PyExc_TypeError, "expected %s, got %.200s", what, Py_TYPE(got)->tp_name);
  throw PythonErrorSet{};
}

void raise_int_range() {
  raise(PyExc_OverflowError, "out of range integral type conversion attempted");
}

double Converter<double>::from(PyObject* obj) {
  if (PyFloat_CheckExact(obj)) return PyFloat_AS_DOUBLE(obj);
  const double v = PyFloat_AsDouble(obj);
  if (v == -1.0 && PyErr_Occurred()) raise_current();
  return v;
}

namespace {

// The integer value of `obj` through __index__, as an owned int object.
Ref index_of(PyObject* obj) {
  if (PyLong_Check(obj)) return Ref::borrow(obj);
  return Ref::steal(PyNumber_Index(obj));
}

}  // namespace

long long int_in_range(PyObject* obj, long long lo, long long hi) {
  Ref index = index_of(obj);
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
  if (v == -1 && PyErr_Occurred()) raise_current();
  if (overflow != 0 || v < lo || v > hi) raise_int_range();
  return v;
}

unsigned long long uint_in_range(PyObject* obj, unsigned long long hi) {
  Ref index = index_of(obj);
  int overflow = 0;
  const long long small = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
  if (small == -1 && PyErr_Occurred()) raise_current();
  if (overflow < 0 || (overflow == 0 && small < 0)) raise_int_range();
  unsigned long long v = static_cast<unsigned long long>(small);
  if (overflow > 0) {
    v = PyLong_AsUnsignedLongLong(index.get());
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
      PyErr_Clear();
      raise_int_range();
    }
  }
  if (v > hi) raise_int_range();
  return v;
}

bool Converter<bool>::from(PyObject* obj) {
  if (PyBool_Check(obj)) return obj == Py_True;
  // NumPy's boolean scalar (numpy.bool_, named numpy.bool in NumPy 2) is read by its truth value.
  PyTypeObject* type = Py_TYPE(obj);
  Ref module = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__module__"));
  const char* name = type->tp_name;
  if (const char* dot = std::strrchr(name, '.')) name = dot + 1;
  if (PyUnicode_Check(module.get()) &&
      PyUnicode_CompareWithASCIIString(module.get(), "numpy") == 0 &&
      (std::strcmp(name, "bool_") == 0 || std::strcmp(name, "bool") == 0)) {
    const int truth = PyObject_IsTrue(obj);
    if (truth < 0) raise_current();
    return truth != 0;
  }
  raise_expected("bool", obj);
}

std::string Converter<std::string>::from(PyObject* obj) {
  if (!PyUnicode_Check(obj)) raise_expected("str", obj);
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(obj, &size);
  if (!utf8) raise_current();
  return std::string(utf8, static_cast<std::size_t>(size));
}

// ----------------------------------------------------------------------------
// Sequences and tuples
// ----------------------------------------------------------------------------

Ref sequence_items(PyObject* obj) {
  if (PyUnicode_Check(obj)) {
    raise(PyExc_TypeError, "expected a sequence, got str (a string is not taken as a list)");
  }
  if (!PySequence_Check(obj)) raise_expected("a sequence", obj);
  // A list is read from a tuple copy: converting an item may run Python code (__float__,
  // __index__, another thread taking the lock in between) that shrinks the list and frees the
  // item array a plain fast sequence points into. The copy holds its own references.
  if (PyList_Check(obj)) return Ref::steal(PyList_AsTuple(obj));
  return Ref::steal(PySequence_Fast(obj, "expected a sequence"));
}

void check_tuple(PyObject* obj, Py_ssize_t n) {
  if (!PyTuple_Check(obj)) raise_expected("tuple", obj);
  const Py_ssize_t got = PyTuple_GET_SIZE(obj);
  if (got != n) {
    PyErr_Format(PyExc_ValueError, "expected tuple of length %zd, but got tuple of length %zd", n,
                 got);
    throw PythonErrorSet{};
  }
}

// ----------------------------------------------------------------------------
// Byte strings
// ----------------------------------------------------------------------------

Bytes Converter<Bytes>::from(PyObject* obj) {
  if (PyBytes_Check(obj)) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(obj));
    return {std::vector<std::uint8_t>(p, p + PyBytes_GET_SIZE(obj))};
  }
  if (PyByteArray_Check(obj)) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(PyByteArray_AS_STRING(obj));
    return {std::vector<std::uint8_t>(p, p + PyByteArray_GET_SIZE(obj))};
  }
  return {Converter<std::vector<std::uint8_t>>::from(obj)};
}

// ----------------------------------------------------------------------------
// Numeric arrays
// ----------------------------------------------------------------------------

namespace {

// A buffer view released on scope exit.
struct BufferView {
  Py_buffer view{};
  bool held = false;
  ~BufferView() {
    if (held) PyBuffer_Release(&view);
  }
};

// Splits a struct-module format into its byte-order prefix and the item code.
struct Format {
  char order = '@';
  const char* code = "";
};

Format split_format(const char* format) {
  Format f;
  if (!format) return {'@', "B"};
  if (std::strchr("@=<>!", format[0]) && format[0] != '\0') {
    f.order = format[0];
    ++format;
  }
  f.code = format;
  return f;
}

// std::byteswap is C++23; the builtins give the same single instruction.
inline std::uint16_t byte_swap(std::uint16_t v) {
  return __builtin_bswap16(v);
}
inline std::uint32_t byte_swap(std::uint32_t v) {
  return __builtin_bswap32(v);
}
inline std::uint64_t byte_swap(std::uint64_t v) {
  return __builtin_bswap64(v);
}

bool big_endian(char order) {
  return order == '>' || order == '!';
}

// Reads one item, in the stated byte order, as the double float() gives for that element.
template <class T>
double read_as(const char* p, bool swap) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if (swap) {
    if constexpr (sizeof(T) > 1) {
      using U =
          std::conditional_t<sizeof(T) == 2, std::uint16_t,
                             std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
      U u;
      std::memcpy(&u, &v, sizeof u);
      u = byte_swap(u);
      std::memcpy(&v, &u, sizeof v);
    }
  }
  return static_cast<double>(v);
}

using Reader = double (*)(const char*, bool);

// A large copy into fresh memory spends more time in 4 KiB page faults than in copying; where
// transparent huge pages are opt-in, ask for them on the untouched block (as NumPy does for its
// own arrays). Only whole 2 MiB pages inside the block are advised.
void advise_huge_pages(void* data, std::size_t bytes) {
#ifdef __linux__
  constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{1} << 21;
  if (bytes < 4 * HUGE_PAGE) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(HUGE_PAGE - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

double read_flag(const char* p, bool) {
  return *p != 0 ? 1.0 : 0.0;
}

// The element reader for a one-character numeric format with the item size the buffer states.
Reader reader_for(char code, Py_ssize_t itemsize) {
  switch (code) {
    case 'd':
      return itemsize == 8 ? &read_as<double> : nullptr;
    case 'f':
      return itemsize == 4 ? &read_as<float> : nullptr;
    case '?':
      return itemsize == 1 ? &read_flag : nullptr;
    case 'b':
      return itemsize == 1 ? &read_as<std::int8_t> : nullptr;
    case 'B':
      return itemsize == 1 ? &read_as<std::uint8_t> : nullptr;
    case 'h':
      return itemsize == 2 ? &read_as<std::int16_t> : nullptr;
    case 'H':
      return itemsize == 2 ? &read_as<std::uint16_t> : nullptr;
    case 'i':
    case 'l':
    case 'q':
      if (itemsize == 4) return &read_as<std::int32_t>;
      if (itemsize == 8) return &read_as<std::int64_t>;
      return nullptr;
    case 'I':
    case 'L':
    case 'Q':
      if (itemsize == 4) return &read_as<std::uint32_t>;
      if (itemsize == 8) return &read_as<std::uint64_t>;
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

F64Data Converter<F64Data>::from(PyObject* obj) {
  {
    BufferView buf;
    if (PyObject_CheckBuffer(obj) &&
        PyObject_GetBuffer(obj, &buf.view, PyBUF_STRIDES | PyBUF_FORMAT) == 0) {
      buf.held = true;
      const Format f = split_format(buf.view.format);
      const Py_buffer& v = buf.view;
      const bool one_char = f.code[0] != '\0' && f.code[1] == '\0';
      const bool swap = big_endian(f.order) != (std::endian::native == std::endian::big);
      if (v.ndim == 1 && one_char) {
        const Py_ssize_t n = v.shape[0];
        const Py_ssize_t stride = v.strides ? v.strides[0] : v.itemsize;
        const char* base = static_cast<const char*>(v.buf);
        // Float64 in native order, contiguous and aligned: one block copy.
        if (f.code[0] == 'd' && v.itemsize == 8 && !swap && stride == 8 &&
            reinterpret_cast<std::uintptr_t>(base) % 8 == 0) {
          const auto* first = reinterpret_cast<const double*>(base);
          std::vector<double> out;
          out.reserve(static_cast<std::size_t>(n));
          advise_huge_pages(out.data(), static_cast<std::size_t>(n) * 8);
          out.insert(out.end(), first, first + n);  // one copy, no zero-fill before it
          return {std::move(out)};
        }
        // Other numeric arrays give exactly the values float() gives for each element, so
        // they are read here directly (also in the other byte order) rather than one Python
        // object at a time.
        if (Reader read = reader_for(f.code[0], v.itemsize)) {
          std::vector<double> out(static_cast<std::size_t>(n));
          for (Py_ssize_t i = 0; i < n; ++i) out[i] = read(base + i * stride, swap);
          return {std::move(out)};
        }
      }
    } else {
      PyErr_Clear();
    }
  }
  return {Converter<std::vector<double>>::from(obj)};
}

// ----------------------------------------------------------------------------
// Scene lists
// ----------------------------------------------------------------------------

SceneList Converter<SceneList>::from(PyObject* obj) {
  Ref items = sequence_items(obj);
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(items.get());
  PyObject** raw = PySequence_Fast_ITEMS(items.get());
  SceneList out;
  out.scenes.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (!is_scene(raw[i])) raise_expected("a Scene", raw[i]);
    out.scenes.push_back(Ref::borrow(raw[i]));
  }
  return out;
}

}  // namespace corvane::py
