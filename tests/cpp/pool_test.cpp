// The worker pool: ordered results, errors carried back, nesting and concurrent callers.
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include "core/pool.h"

namespace corvane {
namespace {

// parallel_map may run indices on any thread, but each result must land at its own index; 1000
// squares are enough to spread the work over several workers.
TEST(pool_test, map_keeps_index_order) {
  const auto out = parallel_map<std::size_t>(1000, [](std::size_t i) { return i * i; });
  ASSERT_EQ(out.size(), 1000u);
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i * i);
}

TEST(pool_test, empty_loop_runs_nothing) {
  int calls = 0;
  parallel_for(0, [&](std::size_t) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// Indices 7 and 40 both throw, and whichever finishes first, the error rethrown must be the one
// from index 7. The count only checks the upper bound, so the test passes whether or not indices
// still run after a failure.
TEST(pool_test, lowest_failing_index_is_rethrown) {
  std::atomic<int> ran{0};
  try {
    parallel_for(64, [&](std::size_t i) {
      ++ran;
      if (i == 7 || i == 40) throw std::runtime_error("task " + std::to_string(i));
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "task 7");
  }
  EXPECT_LE(ran.load(), 64);
}

// An inner parallel_for is called from inside pool tasks, and the test finishes only if those
// inner loops return. The 64 values i·8+j cover 0 to 63 once each, so they sum to 63·64/2 = 2016.
TEST(pool_test, nested_loops_complete) {
  std::atomic<long> sum{0};
  parallel_for(8, [&](std::size_t i) {
    parallel_for(8, [&](std::size_t j) { sum += static_cast<long>(i * 8 + j); });
  });
  EXPECT_EQ(sum.load(), 63L * 64 / 2);
}

// Six threads share the pool at once. Each round sums i+t over 100 indices, which is 4950 + 100t,
// and there are 50 rounds per thread.
TEST(pool_test, several_callers_at_once) {
  std::vector<std::thread> callers;
  std::vector<long> sums(6, 0);
  for (int t = 0; t < 6; ++t) {
    callers.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        auto v = parallel_map<long>(100, [&](std::size_t i) { return static_cast<long>(i) + t; });
        long s = 0;
        for (long x : v) s += x;
        sums[t] += s;
      }
    });
  }
  for (auto& c : callers) c.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(sums[t], 50L * (4950 + 100L * t));
}

// With a limit of 1, every index runs on the calling thread. Setting the limit back to 0 restores
// the default before any assertion can fail, so later tests see the full pool.
TEST(pool_test, thread_limit_of_one_runs_on_the_caller) {
  set_pool_thread_limit(1);
  const auto caller = std::this_thread::get_id();
  std::atomic<int> elsewhere{0};
  parallel_for(100, [&](std::size_t) {
    if (std::this_thread::get_id() != caller) ++elsewhere;
  });
  set_pool_thread_limit(0);
  EXPECT_EQ(elsewhere.load(), 0);
  EXPECT_EQ(pool_parallelism() >= 2, true);
}

#if defined(__linux__)
// sched_getaffinity gives the processors this process is allowed to use. Parallelism is that count
// plus one, so 4 usable processors give 5.
TEST(pool_test, one_worker_per_processor_the_process_may_use) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
  EXPECT_EQ(pool_parallelism(), static_cast<std::size_t>(CPU_COUNT(&set)) + 1);
}
#endif

}  // namespace
}  // namespace corvane
