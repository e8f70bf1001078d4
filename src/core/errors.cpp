// Throw helpers: every library error leaves through here, so one breakpoint catches them all.
#include "core/errors.h"

#include "core/format.h"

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
  throw_memory_error(subject + " would allocate " + size_text + " (" + fixed(bytes / 1e9, 1) +
                     " GB, limit 4 GB); " + advice);
}

}  // namespace corvane
