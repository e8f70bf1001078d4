// Worker pool: a queue of loops; workers and the calling thread claim indices from a shared
// counter.
#include "core/pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace corvane {

namespace {

// ----------------------------------------------------------------------------
// One loop in flight
// ----------------------------------------------------------------------------

struct Loop {
  const std::function<void(std::size_t)>* task = nullptr;
  std::size_t n = 0;
  std::size_t max_helpers = 0;          // workers allowed to join, besides the caller
  std::atomic<std::size_t> next{0};     // next unclaimed index
  std::atomic<std::size_t> helpers{0};  // workers that joined
  std::atomic<std::size_t> first_failed{std::numeric_limits<std::size_t>::max()};

  std::mutex mutex;  // guards `finished`, `error`
  std::condition_variable all_done;
  std::size_t finished = 0;
  std::exception_ptr error;

  // Claims and runs indices until none is left.
  void work() {
    for (;;) {
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= n) return;
      std::exception_ptr err;
      if (i < first_failed.load(std::memory_order_acquire)) {
        try {
          (*task)(i);
        } catch (...) {
          err = std::current_exception();
        }
      }
      std::lock_guard lock(mutex);
      if (err && i < first_failed.load(std::memory_order_relaxed)) {
        first_failed.store(i, std::memory_order_release);
        error = err;
      }
      if (++finished == n) all_done.notify_all();
    }
  }

  bool exhausted() const { return next.load(std::memory_order_relaxed) >= n; }
};

// ----------------------------------------------------------------------------
// The pool
// ----------------------------------------------------------------------------

// The processors this process may run on: a process pinned to some cores (taskset, a container's
// CPU set) gets as many workers as it has cores, not as the machine has.
unsigned usable_processors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
#endif
  return std::thread::hardware_concurrency();
}

class Pool {
 public:
  Pool() {
    const std::size_t workers = std::max(1u, usable_processors());
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { run(); });
  }

  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  std::size_t parallelism() const { return threads_.size() + 1; }

  void submit(const std::shared_ptr<Loop>& loop) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(loop);
    }
    if (loop->max_helpers == 1) {
      wake_.notify_one();
    } else if (loop->max_helpers > 1) {
      wake_.notify_all();
    }
  }

 private:
  void run() {
    for (;;) {
      std::shared_ptr<Loop> loop;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        loop = queue_.front();
        // A loop leaves the queue once no more helpers may join or nothing is left to claim.
        const std::size_t joined = loop->helpers.fetch_add(1) + 1;
        if (joined >= loop->max_helpers || loop->exhausted()) queue_.pop_front();
        if (joined > loop->max_helpers) continue;
      }
      loop->work();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Loop>> queue_;
  bool stopping_ = false;
};

Pool& the_pool() {
  static Pool pool;
  return pool;
}

std::atomic<std::size_t> THREAD_LIMIT{0};

}  // namespace

std::size_t pool_parallelism() {
  const std::size_t all = the_pool().parallelism();
  const std::size_t limit = THREAD_LIMIT.load();
  return limit == 0 ? all : std::min(all, limit);
}

void set_pool_thread_limit(std::size_t limit) {
  THREAD_LIMIT.store(limit);
}

void parallel_for(std::size_t n, const std::function<void(std::size_t)>& task) {
  if (n == 0) return;
  auto loop = std::make_shared<Loop>();
  loop->task = &task;
  loop->n = n;
  loop->max_helpers = std::min(pool_parallelism() - 1, n - 1);
  if (loop->max_helpers > 0) the_pool().submit(loop);
  loop->work();
  {
    std::unique_lock lock(loop->mutex);
    loop->all_done.wait(lock, [&] { return loop->finished == n; });
  }
  if (loop->error) std::rethrow_exception(loop->error);
}

}  // namespace corvane
