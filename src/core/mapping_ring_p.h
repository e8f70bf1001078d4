// Data points mapped to the page a block at a time, by other threads ahead of the consumer.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "core/pool.h"
#include "core/scene.h"
#include "core/series.h"

namespace corvane::detail {

/// Mapped points as two arrays, x and y (the batched arithmetic loads each as it is).
struct Mapped {
  const double* x;
  const double* y;

  Point operator[](std::size_t i) const { return {x[i], y[i]}; }
  Mapped operator+(std::size_t k) const { return {x + k, y + k}; }
};

/// Points are mapped a block at a time so the scale functions run over short arrays (where
/// the logarithm vectorizes) while everything stays in one pass over the input.
constexpr std::size_t BLOCK = 256;

/// Maps points [start, start + m) into `out_x` and `out_y`, m <= BLOCK.
void map_block(std::span<const double> xs, std::span<const double> ys, std::size_t start,
               std::size_t m, const AxisMap& map, double* out_x, double* out_y);

/// With a scale to apply, mapping costs as much as what the builders do with the points, so
/// other threads map chunks ahead into a small ring while the calling thread consumes them in
/// order. Whoever needs a chunk nobody has claimed maps it, so one thread alone finishes too.
class MappingRing {
 public:
  static constexpr std::size_t CHUNK = 8 * BLOCK;
  static constexpr std::size_t SLOTS = 8;

  MappingRing(std::span<const double> xs, std::span<const double> ys, std::size_t n,
              const AxisMap& map);

  /// Maps chunks ahead of the consumer until none is left or the consumer has stopped. Returns
  /// rather than waits while the ring is full and the consumer has not started, in case it is
  /// to run later on this very thread.
  void help();

  /// Hands every chunk to `fn(start, points, m)` in order. While the chunk it needs is not
  /// ready, the consumer maps the next one nobody has claimed (the one it needs, if unclaimed),
  /// so it never idles while there is mapping to do. When the chunk stays out of reach for
  /// longer than mapping it takes (its mapper was descheduled, say), the consumer maps it
  /// again into a buffer of its own rather than wait; the slot stays taken until the first
  /// mapper is done with it.
  template <class Fn>
  void consume(Fn&& fn);

 private:
  enum class Claim { Mapped, Full, None };

  // Several times the time a chunk takes to map.
  static constexpr std::chrono::microseconds PATIENCE{40};

  Claim try_produce();
  void map_chunk(std::size_t c, double* out_x, double* out_y) const;

  std::span<const double> xs_, ys_;
  const std::size_t n_, chunks_;
  const AxisMap& map_;
  std::vector<double> xs_mapped_, ys_mapped_;
  std::atomic<std::size_t> next_{0};                     // the first chunk nobody has claimed
  std::atomic<std::size_t> consumed_{0};                 // chunks the consumer is done with
  std::array<std::atomic<std::size_t>, SLOTS> ready_{};  // 1 + the chunk each slot holds
  std::atomic<bool> consumer_started_{false}, consumer_done_{false};
};

template <class Fn>
void MappingRing::consume(Fn&& fn) {
  consumer_started_.store(true, std::memory_order_release);
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag.store(true, std::memory_order_release); }
  } done{consumer_done_};
  std::vector<double> own_x, own_y;
  for (std::size_t c = 0; c < chunks_; ++c) {
    const std::size_t slot = c % SLOTS;
    Mapped points{xs_mapped_.data() + slot * CHUNK, ys_mapped_.data() + slot * CHUNK};
    std::optional<std::chrono::steady_clock::time_point> since;
    while (ready_[slot].load(std::memory_order_acquire) != c + 1) {
      if (try_produce() == Claim::Mapped) continue;
      const auto now = std::chrono::steady_clock::now();
      if (!since) since = now;
      if (now - *since > PATIENCE) {
        own_x.resize(CHUNK);
        own_y.resize(CHUNK);
        map_chunk(c, own_x.data(), own_y.data());
        points = {own_x.data(), own_y.data()};
        break;
      }
      // Spins rather than yields: yielding would hand the core to whatever else is
      // runnable, for far longer than the chunk takes.
    }
    const std::size_t start = c * CHUNK;
    fn(start, points, std::min(CHUNK, n_ - start));
    consumed_.store(c + 1, std::memory_order_release);
  }
}

/// Calls `fn(start, points, m)` for consecutive blocks of mapped points, in order and from one
/// thread at a time (not necessarily the calling one).
template <class Fn>
void for_each_mapped(std::span<const double> xs, std::span<const double> ys, std::size_t n,
                     const AxisMap& map, Fn&& fn) {
  const bool scaled =
      map.fx.kind() != ScaleFn::Kind::Linear || map.fy.kind() != ScaleFn::Kind::Linear;
  // One thread consumes and the others map, no more threads than cores: the pool has a
  // worker per core besides the caller.
  const std::size_t threads =
      std::min<std::size_t>(pool_parallelism(), std::thread::hardware_concurrency());
  if (scaled && threads > 1 && n > 2 * MappingRing::CHUNK) {
    MappingRing ring(xs, ys, n, map);
    parallel_for(threads, [&](std::size_t i) {
      if (i == 0) {
        ring.consume(fn);
      } else {
        ring.help();
      }
    });
    return;
  }
  double mapped_x[BLOCK], mapped_y[BLOCK];
  for (std::size_t start = 0; start < n; start += BLOCK) {
    const std::size_t m = std::min(BLOCK, n - start);
    map_block(xs, ys, start, m, map, mapped_x, mapped_y);
    fn(start, Mapped{mapped_x, mapped_y}, m);
  }
}

}  // namespace corvane::detail
