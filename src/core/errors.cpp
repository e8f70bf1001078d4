// Throw helpers: every library error leaves through here, so one breakpoint catches them all.
#include "core/errors.h"

#include "core/format.h"

namespace corvane {

namespace {

// "(<GB> GB, limit 4 GB)": a byte count over ALLOC_LIMIT_BYTES, in gigabytes with one decimal.
std::string over_limit(double bytes) {
  return "(" + fixed(bytes / 1e9, 1) + " GB, limit 4 GB)";
}

// "<width> x <height>".
std::string pixels_text(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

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
  throw_memory_error(subject + " would allocate " + size_text + " " + over_limit(bytes) + "; " +
                     advice);
}

void check_raster_size(std::uint32_t width, std::uint32_t height) {
  const double bytes = static_cast<double>(width) * height * 4.0;
  if (!(bytes > ALLOC_LIMIT_BYTES)) return;
  throw_value_error("raster would be " + pixels_text(width, height) + " px " + over_limit(bytes) +
                    "; reduce the figure size or the dpi");
}

void throw_raster_unallocatable(std::uint32_t width, std::uint32_t height) {
  throw_value_error("cannot allocate a " + pixels_text(width, height) + " px raster");
}

}  // namespace corvane
