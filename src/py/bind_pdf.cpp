// The PDF export of a scene.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "py/args.h"
#include "py/convert.h"
#include "py/errors.h"
#include "py/registry.h"
#include "py/scene_object.h"
#include "render_pdf/pdf.h"

namespace corvane::py {

namespace {

// Arguments of to_pdf; title and alt are optional so that Python None arrives as an empty
// optional, which the docstring maps to "figure" for alt.
struct ToPdf {
  bool tagged = false;
  std::optional<std::string> title;
  std::optional<std::string> alt;
  double dpi = 200.0;
};

PyObject* to_pdf(PyObject* self, ToPdf& args) {
  SharedAccess access(self);
  // title and alt are moved rather than copied because args is not read again; PdfOptions is
  // brace-initialised positionally, so this order must match its members.
  PdfOptions options{args.tagged, std::move(args.title), std::move(args.alt), args.dpi};
  std::vector<std::uint8_t> pdf = without_gil([&] { return render_pdf(access.scene(), options); });
  // PyBytes_FromStringAndSize copies the rendered buffer, so the vector can be destroyed on
  // return.
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(pdf.data()),
                                   static_cast<Py_ssize_t>(pdf.size()));
}

}  // namespace

const Entry TO_PDF = bind<"to_pdf($self, tagged=False, title=None, alt=None, dpi=...)", &to_pdf,
                          &ToPdf::tagged, &ToPdf::title, &ToPdf::alt, &ToPdf::dpi>(
    "Render to PDF bytes with real, embedded, subsetted and selectable text. With tagged, the "
    "PDF is tagged for accessibility: its content is one Figure structure element carrying alt "
    "as alternate text (\"figure\" when alt is None), and it carries document metadata (title, "
    "producer, language). dpi sets the resolution of embedded rasters.");

}  // namespace corvane::py
