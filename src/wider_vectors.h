// wider_vectors.h -- wider vectors than the target's baseline for the per-cell loops
//
// The library is built for the baseline of its target (SSE2 on x86-64), so the vectoriser
// may use 16-byte vectors only. On x86-64 Linux two ways lead past it:
//   BIZCARD_WIDER_VECTORS marks a function that GCC also compiles for AVX2; the loader picks
//     that build when the CPU has it: the same source with twice the vector width.
//   BIZCARD_AVX2_KERNELS is 1 where a loop has a hand-written AVX2 build as well (marked
//     BIZCARD_AVX2), for the few loops where the vectoriser's code measured well short of it;
//     CpuHasAvx2() (cpu_features.h) picks it at run time, and the portable build stays the
//     fallback.
// Elsewhere (Windows, where neither is used, other CPUs and compilers) the marks are empty
// and the portable build is the only one.
#ifndef BIZCARD_WIDER_VECTORS_H
#define BIZCARD_WIDER_VECTORS_H

#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && !defined(__clang__)
#define BIZCARD_WIDER_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define BIZCARD_WIDER_VECTORS
#endif

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && defined(__linux__)
#define BIZCARD_AVX2_KERNELS 1
#define BIZCARD_AVX2 __attribute__((target("avx2")))
#else
#define BIZCARD_AVX2_KERNELS 0
#define BIZCARD_AVX2
#endif

#endif  // BIZCARD_WIDER_VECTORS_H
