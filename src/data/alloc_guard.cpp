// The allocation guard shared by every data-reduction call whose buffers grow with its arguments.
#include <charconv>

#include "core/errors.h"
#include "data/data.h"

namespace corvane::data {

void check_alloc(const std::string& subject, const std::string& size_text, double bytes) {
  if (!(bytes > ALLOC_LIMIT_BYTES)) return;
  char gb[64];
  const auto end = std::to_chars(gb, gb + sizeof gb, bytes / 1e9, std::chars_format::fixed, 1);
  throw_memory_error(subject + " would allocate " + size_text + " (" + std::string(gb, end.ptr) +
                     " GB, limit 4 GB); reduce the resolution or the bin count");
}

}  // namespace corvane::data
