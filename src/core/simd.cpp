// Which copies of the vector kernels the loader picked.
#include "core/simd.h"

namespace corvane {

namespace {

// Chosen like every kernel, so it answers for all of them.
VECTOR_COPY_BASELINE bool avx2_copy() {
  return false;
}
#if CORVANE_AVX2_DISPATCH
VECTOR_COPY_AVX2 bool avx2_copy() {
  return true;
}
#endif

}  // namespace

bool avx2_copies_selected() {
  return avx2_copy();
}

}  // namespace corvane
