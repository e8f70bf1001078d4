// Data reduction bindings: ranges, histograms, hexbin, density estimate and contours.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/data.h"
#include "py/args.h"
#include "py/array_arg.h"
#include "py/convert.h"
#include "py/registry.h"

namespace corvane::py {

namespace {

// ----------------------------------------------------------------------------
// Result helpers
// ----------------------------------------------------------------------------

PyObject* range_to_py(const std::optional<data::Range>& r) {
  // Both no range and a range become Python objects here, so callers can always steal the result.
  if (!r) return none();
  // The pair is packed into a two-element array and converted as one sequence.
  return to_py(std::array<double, 2>{r->first, r->second});
}

// A tuple taking over two owned references.
PyObject* pair_of(Ref a, Ref b) {
  // If PyTuple_New fails, raise_current exits here and a and b still own their references.
  PyObject* t = PyTuple_New(2);
  if (!t) raise_current();
  // PyTuple_SET_ITEM steals a reference, so release hands it over without an extra decrement.
  PyTuple_SET_ITEM(t, 0, a.release());
  PyTuple_SET_ITEM(t, 1, b.release());
  return t;
}

// Each point becomes an (x, y) tuple. Both coordinates are converted before the tuple is made, so
// they are owned if pair_of fails.
Ref point_list(const std::vector<Point>& points) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(points.size())));
  for (std::size_t i = 0; i < points.size(); ++i) {
    Ref x = to_ref(points[i].x);
    Ref y = to_ref(points[i].y);
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), pair_of(std::move(x), std::move(y)));
  }
  return list;
}

// ----------------------------------------------------------------------------
// Ranges (the interpreter lock stays held: a scan is cheaper than a release; so arrays that
// already have the layout are scanned where they lie, not copied first)
// ----------------------------------------------------------------------------

struct OneArray {
  // F64Arg fits here because these handlers never release the lock. A borrowed buffer stays
  // exported until args is destroyed after the call.
  F64Arg values;
};

PyObject* data_range(PyObject*, OneArray& args) {
  return range_to_py(data::data_range(args.values.values()));
}

PyObject* positive_range(PyObject*, OneArray& args) {
  return range_to_py(data::positive_range(args.values.values()));
}

struct PairedRange {
  F64Arg xs, ys;
};

PyObject* paired_range(PyObject*, PairedRange& args) {
  const auto r = data::paired_range(args.xs.values(), args.ys.values());
  if (!r) return none();
  // range_to_py returns new references; Ref::steal takes them over so pair_of can move both into
  // the outer tuple.
  return pair_of(Ref::steal(range_to_py(r->first)), Ref::steal(range_to_py(r->second)));
}

struct OffsetRange {
  F64Arg values, offsets;
  // The initializer matches the signature's default of True.
  bool two_sided = true;
};

PyObject* offset_range(PyObject*, OffsetRange& args) {
  return range_to_py(
      data::offset_range(args.values.values(), args.offsets.values(), args.two_sided));
}

// ----------------------------------------------------------------------------
// Histograms, hexbin, density
// ----------------------------------------------------------------------------

struct HistogramArgs {
  // The values are read inside without_gil, so they arrive as a converted F64Data rather than a
  // borrowed F64Arg.
  F64Data values;
  std::uint64_t bins = 0;
  // Empty when range is None; otherwise two numbers.
  std::optional<std::array<double, 2>> range;
  bool density = false;
};

PyObject* histogram(PyObject*, HistogramArgs& args) {
  data::Histogram h = without_gil(
      [&] { return data::histogram(args.values.values, args.bins, args.range, args.density); });
  // Both halves are converted to owned Refs before pair_of assembles the tuple.
  return pair_of(to_ref(h.edges), to_ref(h.counts));
}

struct Hist2d {
  F64Data xs, ys;
  std::uint64_t nx = 0, ny = 0;
  // The bounds are required arguments; the points are not scanned for them here.
  double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
};

PyObject* hist2d(PyObject*, Hist2d& args) {
  std::vector<double> counts = without_gil([&] {
    return data::hist2d(args.xs.values, args.ys.values, args.nx, args.ny, args.xlo, args.xhi,
                        args.ylo, args.yhi);
  });
  // The counts are returned flat. With nx = 3 and ny = 2 there are 6 entries, and cell (2, 1) sits
  // at 2 + 3 * 1 = 5.
  return to_py(counts);
}

struct GaussianKde {
  // Plain vectors are used because samples and grid are converted through the vector converter
  // rather than F64Data.
  std::vector<double> samples, grid;
  double bandwidth = 0;
};

PyObject* gaussian_kde(PyObject*, GaussianKde& args) {
  std::vector<double> density =
      without_gil([&] { return data::gaussian_kde(args.samples, args.grid, args.bandwidth); });
  // One density value per grid value, returned as a flat list.
  return to_py(density);
}

struct Hexbin {
  F64Data xs, ys;
  std::uint64_t gridsize = 0;
  double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
};

PyObject* hexbin(PyObject*, Hexbin& args) {
  // Each cell is an (x, y, count) triple, converted as a list of three-element sequences.
  std::vector<std::array<double, 3>> cells = without_gil([&] {
    return data::hexbin(args.xs.values, args.ys.values, args.gridsize, args.xlo, args.xhi, args.ylo,
                        args.yhi);
  });
  return to_py(cells);
}

// ----------------------------------------------------------------------------
// Contours
// ----------------------------------------------------------------------------

struct ContourLines {
  F64Data values;
  // values must describe a grid of w columns by h rows; the grid is checked in
  // data::contour_lines.
  std::uint64_t w = 0, h = 0;
  F64Data levels;
};

PyObject* contour_lines(PyObject*, ContourLines& args) {
  std::vector<data::ContourLine> lines = without_gil(
      [&] { return data::contour_lines(args.values.values, args.w, args.h, args.levels.values); });
  // The list is sized to the number of lines, and each slot is filled exactly once below.
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(lines.size())));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The three parts are owned Refs before the tuple exists, so a failure in PyTuple_New drops
    // them instead of leaking them.
    Ref index = to_ref(lines[i].level_index);
    Ref closed = to_ref(lines[i].closed);
    Ref points = point_list(lines[i].points);
    PyObject* t = PyTuple_New(3);
    if (!t) raise_current();
    PyTuple_SET_ITEM(t, 0, index.release());
    PyTuple_SET_ITEM(t, 1, closed.release());
    PyTuple_SET_ITEM(t, 2, points.release());
    // The tuple's reference passes to the list.
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), t);
  }
  return list.release();
}

struct ContourfImage {
  F64Data values;
  std::uint64_t w = 0, h = 0;
  F64Data edges;
  Bytes band_lut;
  // upsample is the number of pixels per grid step.
  std::uint64_t upsample = 0;
};

PyObject* contourf_image(PyObject*, ContourfImage& args) {
  data::BandImage image = without_gil([&] {
    return data::contourf_image(args.values.values, args.w, args.h, args.edges.values,
                                args.band_lut.data, args.upsample);
  });
  // The pixels are copied into a bytes object; image and its buffer are freed when the handler
  // returns.
  Ref rgba = Ref::steal(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(image.rgba.data()),
                                                  static_cast<Py_ssize_t>(image.rgba.size())));
  // The size reported is the image's own, computed by contourf_image, rather than w and h.
  Ref width = to_ref(image.width);
  Ref height = to_ref(image.height);
  PyObject* t = PyTuple_New(3);
  if (!t) raise_current();
  PyTuple_SET_ITEM(t, 0, rgba.release());
  PyTuple_SET_ITEM(t, 1, width.release());
  PyTuple_SET_ITEM(t, 2, height.release());
  return t;
}

}  // namespace

// ----------------------------------------------------------------------------
// Entries
// ----------------------------------------------------------------------------

const Entry DATA_RANGE = bind<"data_range(values)", &data_range, &OneArray::values>(
    "(min, max) of the finite values, or None when there is none.");

// OneArray is shared with data_range; only the function differs.
const Entry POSITIVE_RANGE = bind<"positive_range(values)", &positive_range, &OneArray::values>(
    "(min, max) of the finite values above zero (for log scales), or None.");

const Entry PAIRED_RANGE =
    bind<"paired_range(xs, ys)", &paired_range, &PairedRange::xs, &PairedRange::ys>(
        "((xmin, xmax), (ymin, ymax)) over the vertices whose x and y are both finite, or "
        "None.");

// two_sided defaults to True in both the signature and the struct.
const Entry OFFSET_RANGE =
    bind<"offset_range(values, offsets, two_sided=True)", &offset_range, &OffsetRange::values,
         &OffsetRange::offsets, &OffsetRange::two_sided>(
        "(min, max) over the finite values + offsets (and values - offsets when two_sided), "
        "or None: the extent of bars or error bars.");

// range=None and density=False match the struct's empty optional and its false initializer.
const Entry HISTOGRAM =
    bind<"histogram(values, bins, range=None, density=False)", &histogram, &HistogramArgs::values,
         &HistogramArgs::bins, &HistogramArgs::range, &HistogramArgs::density>(
        "(edges, counts) of the finite values in equal bins over range (default: the data's "
        "finite extent); the last bin includes its upper edge. density scales the counts to "
        "integrate to 1.");

const Entry HIST2D =
    bind<"hist2d(xs, ys, nx, ny, xlo, xhi, ylo, yhi)", &hist2d, &Hist2d::xs, &Hist2d::ys,
         &Hist2d::nx, &Hist2d::ny, &Hist2d::xlo, &Hist2d::xhi, &Hist2d::ylo, &Hist2d::yhi>(
        "Flat list of nx * ny counts of the points in [xlo, xhi] x [ylo, yhi]; cell (ix, iy) "
        "is at ix + nx * iy.");

// A non-positive bandwidth is passed on unchanged; Scott's rule is chosen in data::gaussian_kde.
const Entry GAUSSIAN_KDE = bind<"gaussian_kde(samples, grid, bandwidth)", &gaussian_kde,
                                &GaussianKde::samples, &GaussianKde::grid, &GaussianKde::bandwidth>(
    "Gaussian kernel density of the samples at each grid value; a bandwidth <= 0 selects "
    "Scott's rule.");

const Entry HEXBIN =
    bind<"hexbin(xs, ys, gridsize, xlo, xhi, ylo, yhi)", &hexbin, &Hexbin::xs, &Hexbin::ys,
         &Hexbin::gridsize, &Hexbin::xlo, &Hexbin::xhi, &Hexbin::ylo, &Hexbin::yhi>(
        "Hexagonal binning with gridsize hexagons across: a list of (x, y, count) per hexagon "
        "centre, empty ones included.");

// levels is a separate array, and level_index in the result refers to a position in it.
const Entry CONTOUR_LINES =
    bind<"contour_lines(values, w, h, levels)", &contour_lines, &ContourLines::values,
         &ContourLines::w, &ContourLines::h, &ContourLines::levels>(
        "Iso-lines of the row-major w x h grid at each level, in grid index coordinates: a "
        "list of (level_index, closed, [(x, y), ...]), open lines of a level before loops.");

// band_lut is given as bytes, and each band takes 4 of them.
const Entry CONTOURF_IMAGE =
    bind<"contourf_image(values, w, h, edges, band_lut, upsample)", &contourf_image,
         &ContourfImage::values, &ContourfImage::w, &ContourfImage::h, &ContourfImage::edges,
         &ContourfImage::band_lut, &ContourfImage::upsample>(
        "Filled contour bands as (rgba bytes, width, height): the bilinear field sampled "
        "upsample pixels per grid step, each pixel colored with the 4 bytes of its band in "
        "band_lut; grid row 0 is the bottom row.");

}  // namespace corvane::py
