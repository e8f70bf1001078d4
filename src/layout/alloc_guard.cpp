// The allocation guard of the layout services.
#include <charconv>

#include "core/errors.h"
#include "layout/alloc_guard_p.h"

namespace corvane::layout::detail {

// Returns quietly at or below 4e9 bytes; above that it throws, giving the size in gigabytes to one
// decimal, so 4.56e9 bytes reads "4.6 GB".
void check_alloc(double bytes, const std::string& subject, const std::string& size_text,
                 const std::string& advice) {
  constexpr double LIMIT = 4e9;
  // Written as a negated comparison, so a NaN byte count also returns without throwing.
  if (!(bytes > LIMIT)) return;
  char gb[400];
  auto res = std::to_chars(gb, gb + sizeof gb, bytes / 1e9, std::chars_format::fixed, 1);
  throw_memory_error(subject + " would allocate " + size_text + " (" + std::string(gb, res.ptr) +
                     " GB, limit 4 GB); " + advice);
}

}  // namespace corvane::layout::detail
