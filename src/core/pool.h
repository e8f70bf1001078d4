// The process-wide worker pool: data-parallel loops over index ranges with ordered results.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace corvane {

/// Number of threads that can work on one loop: the pool's workers plus the calling thread.
/// Builds the pool on first use, sized to the machine's available parallelism.
std::size_t pool_parallelism();

/// Runs `task(i)` for every i in [0, n) on the pool and returns when all have finished. The
/// calling thread takes part, so loops may nest and several threads may call at once. When
/// tasks throw, indices above the lowest failing one are skipped and that lowest failure is
/// rethrown on the calling thread; nothing escapes a worker.
void parallel_for(std::size_t n, const std::function<void(std::size_t)>& task);

/// `parallel_for` that collects `fn(i)` into a vector in index order.
template <class T, class Fn>
std::vector<T> parallel_map(std::size_t n, Fn&& fn) {
  std::vector<std::optional<T>> slots(n);
  parallel_for(n, [&](std::size_t i) { slots[i].emplace(fn(i)); });
  std::vector<T> out;
  out.reserve(n);
  for (auto& s : slots) out.push_back(std::move(*s));
  return out;
}

/// Caps the number of threads (caller included) that take part in later loops; 0 removes the
/// cap. For differential tests that compare one thread with several.
void set_pool_thread_limit(std::size_t limit);

}  // namespace corvane
