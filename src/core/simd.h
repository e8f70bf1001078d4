// Second copies of hot loops for processors with AVX2, chosen when the module loads.
#pragma once

// Every vector kernel is built twice, for AVX2 and for the baseline, and GCC's function
// multiversioning picks one copy when the module loads (through an ifunc). AVX2 alone brings
// no fused multiply-add, so both copies round alike.
//
// VECTOR_CLONES on a definition builds the same body twice. A kernel whose copies differ (a
// wider vector with AVX2) is defined twice under one name: once with VECTOR_COPY_BASELINE,
// and once with VECTOR_COPY_AVX2 inside `#if CORVANE_AVX2_DISPATCH`.
//
// CORVANE_AVX2_DISPATCH is 1 where GCC can build such copies. The build option
// CORVANE_SIMD_BASELINE leaves the AVX2 copies out, so that the tests run the baseline copies
// on any processor.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(CORVANE_SIMD_BASELINE)
#define CORVANE_AVX2_DISPATCH 1
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#define VECTOR_COPY_BASELINE __attribute__((target("default")))
#define VECTOR_COPY_AVX2 __attribute__((target("avx2")))
#else
#define CORVANE_AVX2_DISPATCH 0
#define VECTOR_CLONES
#define VECTOR_COPY_BASELINE
#endif

namespace corvane {

/// True when the loader picked the AVX2 copies of the vector kernels.
bool avx2_copies_selected();

}  // namespace corvane
