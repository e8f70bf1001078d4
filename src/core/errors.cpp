// Throw helpers: every library error leaves through here, so one breakpoint catches them all.
#include "core/errors.h"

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

}  // namespace corvane
