// The few error types the library raises; src/py maps each kind to one Python exception.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace corvane {

/// What went wrong, coarse enough to pick the Python exception type.
enum class ErrorKind {
  Value,     ///< a rejected value, or a render or encode failure
  Overflow,  ///< an integer out of range
  Memory,    ///< an allocation the guard refused, or one that failed
  Borrow,    ///< a scene changed while it is being read (or the reverse)
  Internal,  ///< an invariant that did not hold
};

/// The one exception type of the library: a kind and the exact message.
class Error : public std::exception {
 public:
  Error(ErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  /// Which Python exception this becomes.
  ErrorKind kind() const noexcept { return kind_; }
  /// The message, exactly as the caller sees it.
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  ErrorKind kind_;
  std::string message_;
};

/// Throws a value error with `message`.
[[noreturn]] void throw_value_error(std::string message);
/// Throws an overflow error with `message`.
[[noreturn]] void throw_overflow_error(std::string message);
/// Throws a memory error with `message`.
[[noreturn]] void throw_memory_error(std::string message);
/// Throws an internal error (an invariant violation) with `message`.
[[noreturn]] void throw_internal_error(std::string message);

/// Largest single buffer, in bytes, that a call sized by its arguments may ask for.
inline constexpr double ALLOC_LIMIT_BYTES = 4e9;

/// Refuses a request of `bytes` (counted in f64, so products of sizes cannot wrap) above
/// `ALLOC_LIMIT_BYTES` with the memory error "<subject> would allocate <size_text> (<GB> GB,
/// limit 4 GB); <advice>". Call before allocating anything.
void check_alloc(const std::string& subject, const std::string& size_text, double bytes,
                 const std::string& advice = "reduce the resolution or the bin count");

/// What one call will allocate, counted before it allocates anything: the library's own
/// buffers and the objects of the result handed back to Python, which live at the same time and
/// often outweigh the buffers (a returned float is a list slot and a 24-byte object). Counted
/// in f64, so products of sizes cannot wrap.
class AllocCount {
 public:
  /// `n` elements of `size` bytes in a buffer of the library.
  AllocCount& buffer(double n, double size) { return add(n * size); }
  /// A result list of `n` numbers: a slot and a float (or small int) object each.
  AllocCount& numbers(double n) { return add(n * (8.0 + 24.0)); }
  /// A result list of `n` tuples of `items` numbers each.
  AllocCount& tuples(double n, double items) { return add(n * (8.0 + 40.0 + items * 32.0)); }
  /// `n` result strings of up to `chars` ASCII characters each, held by tuples or a list.
  AllocCount& strings(double n, double chars) { return add(n * (8.0 + 49.0 + chars)); }
  /// A result bytes object of `n` bytes.
  AllocCount& bytes(double n) { return add(33.0 + n); }
  /// The total in bytes.
  double total() const { return bytes_; }

 private:
  AllocCount& add(double bytes) {
    bytes_ += bytes;
    return *this;
  }
  double bytes_ = 0.0;
};

/// `check_alloc` for everything `count` holds.
inline void check_alloc(const std::string& subject, const std::string& size_text,
                        const AllocCount& count,
                        const std::string& advice = "reduce the resolution or the bin count") {
  check_alloc(subject, size_text, count.total(), advice);
}

/// The MemoryError message for an allocation that failed although the guard allowed it.
inline constexpr const char* OUT_OF_MEMORY_MESSAGE =
    "out of memory: the system refused an allocation this call needed";

/// Refuses a raster of `width` × `height` pixels whose 4 bytes a pixel would pass
/// `ALLOC_LIMIT_BYTES`, with the value error "raster would be <W> x <H> px (<GB> GB, limit
/// 4 GB); reduce the figure size or the dpi".
void check_raster_size(std::uint32_t width, std::uint32_t height);
/// Throws the value error "cannot allocate a <W> x <H> px raster", for a raster size the
/// renderer cannot address.
[[noreturn]] void throw_raster_unallocatable(std::uint32_t width, std::uint32_t height);

}  // namespace corvane
