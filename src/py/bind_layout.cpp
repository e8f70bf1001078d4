// The layout result classes (Rect, AxesLayout, Layout), solve_layout and nice_ticks.
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/format.h"
#include "layout/layout.h"
#include "py/args.h"
#include "py/convert.h"
#include "py/errors.h"
#include "py/registry.h"

namespace corvane::py {

namespace {

using layout::AxesLayout;
using layout::Layout;
using layout::Rect;

// Set once, when the module is first executed, and kept for the life of the process.
PyTypeObject* RECT_TYPE = nullptr;
// Filled by create_type. While a cache is null, new_instance refuses to build objects of that
// type.
PyTypeObject* AXES_LAYOUT_TYPE = nullptr;
PyTypeObject* LAYOUT_TYPE = nullptr;

// The Rect is stored inline after the object header. tp_alloc only zero-fills that space, so the
// value is constructed in new_instance and destroyed in dealloc.
struct RectObject {
  PyObject_HEAD Rect rect;
};

struct AxesLayoutObject {
  PyObject_HEAD AxesLayout axes;
};

struct LayoutObject {
  PyObject_HEAD Layout layout;
};

// Instances are snapshots: every read hands out a fresh copy, so nothing is shared.
template <class Object, class Value, auto Field>
PyObject* new_instance(PyTypeObject* type, const Value& value) {
  // Guards against building an instance before the type was created.
  if (!type) throw_internal_error("layout result type used before the module was initialised");
  // Ref takes over the new reference returned by tp_alloc.
  Ref self = Ref::steal(type->tp_alloc(type, 0));
  // Placement new copy-constructs the value into the zeroed member; for new_rect, the Rect
  // argument is copied there.
  new (&(reinterpret_cast<Object*>(self.get())->*Field)) Value(value);
  return self.release();
}

PyObject* new_rect(const Rect& r) {
  return new_instance<RectObject, Rect, &RectObject::rect>(RECT_TYPE, r);
}

PyObject* new_axes_layout(const AxesLayout& a) {
  return new_instance<AxesLayoutObject, AxesLayout, &AxesLayoutObject::axes>(AXES_LAYOUT_TYPE, a);
}

PyObject* new_layout(const Layout& l) {
  return new_instance<LayoutObject, Layout, &LayoutObject::layout>(LAYOUT_TYPE, l);
}

template <class Object, class Value, auto Field>
void dealloc(PyObject* self) {
  // The type is saved first because self is freed before the decrement. An instance of a heap type
  // holds a reference to its type, and that reference is dropped last.
  PyTypeObject* type = Py_TYPE(self);
  (reinterpret_cast<Object*>(self)->*Field).~Value();
  type->tp_free(self);
  Py_DECREF(type);
}

// The first call creates a heap type bound to module and caches it. Later calls reuse the cache,
// and each call returns a new reference. On failure it returns null with the error set and leaves
// the cache null, so a later call tries again.
PyObject* create_type(PyObject* module, PyTypeObject*& cache, PyType_Spec& spec) {
  if (!cache) {
    PyObject* type = PyType_FromModuleAndSpec(module, &spec, nullptr);
    if (!type) return nullptr;
    cache = reinterpret_cast<PyTypeObject*>(type);
  }
  // The cache keeps the reference from creation; this increment belongs to the caller.
  Py_INCREF(cache);
  return reinterpret_cast<PyObject*>(cache);
}

// No instantiation from Python: instances come only from solve_layout.
constexpr unsigned long RESULT_FLAGS =
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION;

// ----------------------------------------------------------------------------
// Rect
// ----------------------------------------------------------------------------

const Rect& rect_of(PyObject* self) {
  // The cast is valid only for Rect instances; the getters and repr that call it are installed on
  // the Rect type alone.
  return reinterpret_cast<RectObject*>(self)->rect;
}

// Each value is passed through a getter's closure pointer by field_tag.
enum class RectField { X, Y, W, H, X1, Y1 };

PyObject* rect_get(PyObject* self, void* closure) {
  const Rect& r = rect_of(self);
  // Recovers the enum from the closure. The "x1" entry carries 4, selects X1 and returns r.x1().
  switch (static_cast<RectField>(reinterpret_cast<std::intptr_t>(closure))) {
    case RectField::X:
      return PyFloat_FromDouble(r.x);
    case RectField::Y:
      return PyFloat_FromDouble(r.y);
    case RectField::W:
      return PyFloat_FromDouble(r.w);
    case RectField::H:
      return PyFloat_FromDouble(r.h);
    case RectField::X1:
      return PyFloat_FromDouble(r.x1());
    case RectField::Y1:
      return PyFloat_FromDouble(r.y1());
  }
  // Reached only by a tag outside the enum, which RECT_GETSET never supplies.
  return none();
}

PyObject* rect_repr(PyObject* self) {
  // String building and to_py can throw, so the body runs inside guarded.
  return guarded([&] {
    const Rect& r = rect_of(self);
    std::string text = "Rect(x=";
    // Each coordinate is written with 2 digits of precision.
    append_fixed(text, r.x, 2);
    text += ", y=";
    append_fixed(text, r.y, 2);
    text += ", w=";
    append_fixed(text, r.w, 2);
    text += ", h=";
    append_fixed(text, r.h, 2);
    text += ")";
    return to_py(text);
  });
}

// Stores the enum value in a pointer-sized integer so it fits PyGetSetDef's closure.
void* field_tag(RectField f) {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(f));
}

// Setters are null, so every attribute is read-only; the all-null entry ends the table.
PyGetSetDef RECT_GETSET[] = {
    {"x", &rect_get, nullptr, "", field_tag(RectField::X)},
    {"y", &rect_get, nullptr, "", field_tag(RectField::Y)},
    {"w", &rect_get, nullptr, "", field_tag(RectField::W)},
    {"h", &rect_get, nullptr, "", field_tag(RectField::H)},
    {"x1", &rect_get, nullptr, "", field_tag(RectField::X1)},
    {"y1", &rect_get, nullptr, "", field_tag(RectField::Y1)},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ----------------------------------------------------------------------------
// AxesLayout
// ----------------------------------------------------------------------------

// The eight rectangles, in the order they are exposed.
constexpr Rect AxesLayout::*AXES_FIELDS[] = {
    &AxesLayout::cell,   &AxesLayout::plot,   &AxesLayout::title,  &AxesLayout::xlabel,
    &AxesLayout::ylabel, &AxesLayout::x_tick, &AxesLayout::y_tick, &AxesLayout::cbar,
};

// Each read builds a new Rect object, so a.plot is a.plot is false.
PyObject* axes_layout_get(PyObject* self, void* closure) {
  return guarded([&] {
    const AxesLayout& a = reinterpret_cast<AxesLayoutObject*>(self)->axes;
    // The closure is an index into AXES_FIELDS; tag 4 selects &AxesLayout::ylabel.
    return new_rect(a.*AXES_FIELDS[reinterpret_cast<std::intptr_t>(closure)]);
  });
}

void* index_tag(std::intptr_t i) {
  return reinterpret_cast<void*>(i);
}

// Each tag is the position of the same-named member in AXES_FIELDS, so the two lists must stay in
// the same order.
PyGetSetDef AXES_LAYOUT_GETSET[] = {
    {"cell", &axes_layout_get, nullptr, "", index_tag(0)},
    {"plot", &axes_layout_get, nullptr, "", index_tag(1)},
    {"title", &axes_layout_get, nullptr, "", index_tag(2)},
    {"xlabel", &axes_layout_get, nullptr, "", index_tag(3)},
    {"ylabel", &axes_layout_get, nullptr, "", index_tag(4)},
    {"x_tick", &axes_layout_get, nullptr, "", index_tag(5)},
    {"y_tick", &axes_layout_get, nullptr, "", index_tag(6)},
    {"cbar", &axes_layout_get, nullptr, "", index_tag(7)},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ----------------------------------------------------------------------------
// Layout
// ----------------------------------------------------------------------------

const Layout& layout_of(PyObject* self) {
  return reinterpret_cast<LayoutObject*>(self)->layout;
}

// Every read returns a new list of new AxesLayout objects, one per axes, in the layout's order.
PyObject* layout_get_axes(PyObject* self, void*) {
  return guarded([&] {
    const Layout& l = layout_of(self);
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(l.axes.size())));
    for (std::size_t i = 0; i < l.axes.size(); ++i) {
      // The new object is stolen into a Ref and released straight into the list slot, which takes
      // over that reference.
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i),
                      Ref::steal(new_axes_layout(l.axes[i])).release());
    }
    return list.release();
  });
}

// Like the other getters, this returns a copy, so changing it cannot affect the Layout.
PyObject* layout_get_suptitle(PyObject* self, void*) {
  return guarded([&] { return new_rect(layout_of(self).suptitle); });
}

PyObject* layout_get_legend(PyObject* self, void*) {
  return guarded([&] { return new_rect(layout_of(self).legend); });
}

// axes, suptitle and legend carry no closure; each has its own getter.
PyGetSetDef LAYOUT_GETSET[] = {
    {"axes", &layout_get_axes, nullptr, "", nullptr},
    {"suptitle", &layout_get_suptitle, nullptr, "", nullptr},
    {"legend", &layout_get_legend, nullptr, "", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ----------------------------------------------------------------------------
// solve_layout
// ----------------------------------------------------------------------------

struct SolveLayout {
  double width = 0.0;
  double height = 0.0;
  std::uint64_t nrows = 0;
  std::uint64_t ncols = 0;
  // Nine band sizes per axes, in the order given in the solve_layout docstring.
  std::vector<std::array<double, 9>> cells;
  double outer_margin = 5.0;
  double hspace = 0.0;
  double wspace = 0.0;
  double suptitle_h = 0.0;
  double legend_w = 0.0;
  // Empty when spans is None; each span is (row, col, rowspan, colspan).
  std::optional<std::vector<std::array<std::uint64_t, 4>>> spans;
  std::optional<std::vector<double>> width_ratios;
  std::optional<std::vector<double>> height_ratios;
};

PyObject* solve_layout(PyObject*, SolveLayout& args) {
  layout::FigureSpec spec;
  spec.width = args.width;
  spec.height = args.height;
  spec.nrows = args.nrows;
  spec.ncols = args.ncols;
  spec.cells.reserve(args.cells.size());
  for (const auto& c : args.cells) {
    // Array positions map to the cell spec's fields in order, so index 8 becomes right_pad.
    spec.cells.push_back({c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]});
  }
  spec.outer_margin = args.outer_margin;
  spec.hspace = args.hspace;
  spec.wspace = args.wspace;
  spec.suptitle_h = args.suptitle_h;
  spec.legend_w = args.legend_w;
  if (args.spans) {
    // spec.spans is set only when spans were given; otherwise it stays an empty optional.
    spec.spans.emplace();
    spec.spans->reserve(args.spans->size());
    for (const auto& s : *args.spans) spec.spans->push_back({s[0], s[1], s[2], s[3]});
  }
  // The ratios are moved because args is not read after this point.
  spec.width_ratios = std::move(args.width_ratios);
  spec.height_ratios = std::move(args.height_ratios);
  // The solved Layout is copied into a new Python object.
  return new_layout(layout::solve_layout(spec));
}

// ----------------------------------------------------------------------------
// nice_ticks
// ----------------------------------------------------------------------------

struct NiceTicks {
  double vmin = 0.0;
  double vmax = 0.0;
  std::uint64_t max_ticks = 7;
};

PyObject* nice_ticks(PyObject*, NiceTicks& args) {
  // Each result pair holds the label first and the value second; the loop swaps them to give
  // (value, label).
  const auto ticks = layout::nice_ticks(args.vmin, args.vmax, args.max_ticks);
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(ticks.size())));
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    Ref value = to_ref(ticks[i].second);
    Ref label = to_ref(ticks[i].first);
    // PyTuple_Pack takes its own references, and value and label drop theirs at the end of each
    // iteration.
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i),
                    Ref::steal(PyTuple_Pack(2, value.get(), label.get())).release());
  }
  return list.release();
}

}  // namespace

// ----------------------------------------------------------------------------
// Type objects
// ----------------------------------------------------------------------------

PyObject* rect_type_create(PyObject* module) {
  // Static storage keeps the slot table and spec alive for the process, and the doc string is
  // reachable through the slot table.
  static PyType_Slot slots[] = {
      {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<RectObject, Rect, &RectObject::rect>)},
      {Py_tp_repr, reinterpret_cast<void*>(&rect_repr)},
      {Py_tp_getset, RECT_GETSET},
      {Py_tp_doc,
       const_cast<char*>("An axis-aligned rectangle `(x, y, w, h)` returned by [`solve_layout`].")},
      {0, nullptr},
  };
  // The instance size includes the inline Rect; itemsize 0 makes every instance the same size.
  static PyType_Spec spec = {"_corvane_core.Rect", static_cast<int>(sizeof(RectObject)), 0,
                             RESULT_FLAGS, slots};
  // Repeated calls return the cached type rather than a new one.
  return create_type(module, RECT_TYPE, spec);
}

PyObject* axes_layout_type_create(PyObject* module) {
  static PyType_Slot slots[] = {
      {Py_tp_dealloc,
       reinterpret_cast<void*>(&dealloc<AxesLayoutObject, AxesLayout, &AxesLayoutObject::axes>)},
      {Py_tp_getset, AXES_LAYOUT_GETSET},
      {Py_tp_doc, const_cast<char*>("Computed rectangles for one axes.")},
      {0, nullptr},
  };
  static PyType_Spec spec = {"_corvane_core.AxesLayout", static_cast<int>(sizeof(AxesLayoutObject)),
                             0, RESULT_FLAGS, slots};
  // The same caching applies to AxesLayout, whose instances are made by the Layout axes getter.
  return create_type(module, AXES_LAYOUT_TYPE, spec);
}

PyObject* layout_type_create(PyObject* module) {
  static PyType_Slot slots[] = {
      {Py_tp_dealloc,
       reinterpret_cast<void*>(&dealloc<LayoutObject, Layout, &LayoutObject::layout>)},
      {Py_tp_getset, LAYOUT_GETSET},
      {Py_tp_doc, const_cast<char*>("The full solved figure layout.")},
      {0, nullptr},
  };
  static PyType_Spec spec = {"_corvane_core.Layout", static_cast<int>(sizeof(LayoutObject)), 0,
                             RESULT_FLAGS, slots};
  // The same caching applies to Layout, whose instances are made only by solve_layout.
  return create_type(module, LAYOUT_TYPE, spec);
}

// ----------------------------------------------------------------------------
// Entries
// ----------------------------------------------------------------------------

const Entry NICE_TICKS = bind<"nice_ticks(vmin, vmax, max_ticks=7)", &nice_ticks, &NiceTicks::vmin,
                              &NiceTicks::vmax, &NiceTicks::max_ticks>(
    "Locate nice axis ticks (steps of 1, 2, 2.5 or 5 times a power of ten) for the interval "
    "from vmin to vmax, returning a list of (value, label) pairs; every label shows the same "
    "number of decimals. Backed by the ticks module of the layout library.");

// Each optional parameter's default in the signature matches its SolveLayout initializer or empty
// optional; outer_margin is 5.0 in both.
const Entry SOLVE_LAYOUT = bind<
    "solve_layout(width, height, nrows, ncols, cells, outer_margin=5.0, hspace=0.0, "
    "wspace=0.0, suptitle_h=0.0, legend_w=0.0, spans=None, width_ratios=None, "
    "height_ratios=None)",
    &solve_layout, &SolveLayout::width, &SolveLayout::height, &SolveLayout::nrows,
    &SolveLayout::ncols, &SolveLayout::cells, &SolveLayout::outer_margin, &SolveLayout::hspace,
    &SolveLayout::wspace, &SolveLayout::suptitle_h, &SolveLayout::legend_w, &SolveLayout::spans,
    &SolveLayout::width_ratios, &SolveLayout::height_ratios>(
    "Solve a figure layout in one pass. cells is a row-major list of band sizes in points, one "
    "tuple (title_h, xlabel_h, ylabel_w, x_tick_h, y_tick_w, cbar_w, cbar_h, y_tick_min_w, "
    "right_pad) per axes; cbar_h > 0 reserves a horizontal colorbar beneath the plot instead "
    "of the vertical one beside it. spans (row, col, rowspan, colspan) place axes over several "
    "cells. Returns a Layout with every reserved rectangle.");

}  // namespace corvane::py
