// The allocation guard of the layout services: refuses requests above 4e9 bytes.
#pragma once

#include <string>

namespace corvane::layout::detail {

/// Throws MemoryError "<subject> would allocate <size text> (<GB> GB, limit 4 GB); <advice>"
/// when `bytes` (computed in f64 so it cannot wrap) exceeds 4e9.
void check_alloc(double bytes, const std::string& subject, const std::string& size_text,
                 const std::string& advice);

}  // namespace corvane::layout::detail
