// PDF export of a finished scene.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scene.h"

namespace corvane {

/// What `render_pdf` writes besides the page.
struct PdfOptions {
  bool tagged = false;               ///< a tagged PDF: one Figure with `alt`, and metadata
  std::optional<std::string> title;  ///< the document title (tagged output only)
  std::optional<std::string> alt;    ///< the figure's alternate text; "figure" when absent
  double dpi = 200.0;                ///< pixel density of embedded rasters
};

/// Writes `scene` as a one-page PDF with real, embedded, subsetted text. Throws a value error
/// for a page size that is not positive and finite, an internal error for a face that cannot
/// be embedded.
std::vector<std::uint8_t> render_pdf(const Scene& scene, const PdfOptions& options);

}  // namespace corvane
