// Second copies of hot loops for processors with AVX2, chosen when the module loads.
#pragma once

// CORVANE_AVX2_DISPATCH is 1 where GCC can build such copies and pick one at load time.
// VECTOR_CLONES on a function builds it twice, for AVX2 and for the baseline. AVX2 alone brings
// no fused multiply-add, so both copies round alike.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define CORVANE_AVX2_DISPATCH 1
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define CORVANE_AVX2_DISPATCH 0
#define VECTOR_CLONES
#endif
