// cpu_features.h -- which hand-written vector builds this CPU may run
//
// The AVX2 builds of the hottest loops (see wider_vectors.h) are picked per call. Tests and
// fuzzers turn them off to run the portable builds on the same machine and compare.
#ifndef BIZCARD_CPU_FEATURES_H
#define BIZCARD_CPU_FEATURES_H

namespace bizcard {

// True when the CPU has AVX2 (and the OS saves its registers) and the portable builds are
// not forced.
bool CpuHasAvx2();

// For tests: while on, CpuHasAvx2() is false. Affects calls on every thread.
void ForcePortableKernels(bool on);

}  // namespace bizcard

#endif  // BIZCARD_CPU_FEATURES_H
