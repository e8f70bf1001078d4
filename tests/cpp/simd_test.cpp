// Which copies of the vector kernels run: AVX2 ones only where the build has them and the
// processor supports them, so a build with the baseline switch tests the baseline copies.
#include <gtest/gtest.h>

#include "core/simd.h"

namespace corvane {
namespace {

TEST(simd_test, copies_follow_the_build_and_the_processor) {
#if CORVANE_AVX2_DISPATCH
  EXPECT_EQ(avx2_copies_selected(), __builtin_cpu_supports("avx2") != 0);
#else
  EXPECT_FALSE(avx2_copies_selected());
#endif
}

}  // namespace
}  // namespace corvane
