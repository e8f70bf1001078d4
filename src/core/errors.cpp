// Throw helpers: every library error leaves through here, so one breakpoint catches them all.
#include "core/errors.h"

#include <charconv>

namespace corvane {

void throw_value_error(std::string message) {
  throw Error(ErrorKind::Value, std::move(message));
}

void throw_overflow_error(std::string message) {
  throw Error(ErrorKind::Overflow, std::move(message));
}

void throw_memory_error(std::string message) {
  throw Error(ErrorKind::Memory, std::move(message));
}

void throw_internal_error(std::string message) {
  throw Error(ErrorKind::Internal, std::move(message));
}

void check_alloc(const std::string& subject, const std::string& size_text, double bytes,
                 const std::string& advice) {
  if (!(bytes > ALLOC_LIMIT_BYTES)) return;
  char gb[400];  // room for any double in fixed notation
  const auto end = std::to_chars(gb, gb + sizeof gb, bytes / 1e9, std::chars_format::fixed, 1);
  throw_memory_error(subject + " would allocate " + size_text + " (" + std::string(gb, end.ptr) +
                     " GB, limit 4 GB); " + advice);
}

}  // namespace corvane
