// wider_vectors.h -- BIZCARD_WIDER_VECTORS: a per-cell loop built for AVX2 as well
//
// The library is built for the baseline of its target (SSE2 on x86-64), so the vectoriser
// may use 16-byte vectors only. On x86-64 Linux with GCC a function marked with this macro is
// also compiled for AVX2 and the loader picks that build when the CPU has it: the same source
// with twice the vector width. Elsewhere (Windows, where the loader cannot pick, other CPUs and
// compilers) the mark is empty and the baseline build is the only one.
#ifndef BIZCARD_WIDER_VECTORS_H
#define BIZCARD_WIDER_VECTORS_H

#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && !defined(__clang__)
#define BIZCARD_WIDER_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define BIZCARD_WIDER_VECTORS
#endif

#endif  // BIZCARD_WIDER_VECTORS_H
