// cpu_features.h -- which hand-written vector builds this CPU may run
//
// The AVX2 builds of the hottest loops (see wider_vectors.h) are picked per call. Tests and
// fuzzers turn them off (test_hooks.h) to run the portable builds on the same machine.
#ifndef BIZCARD_CPU_FEATURES_H
#define BIZCARD_CPU_FEATURES_H

namespace bizcard {

// True when the CPU has AVX2 (and the OS saves its registers) and this thread has not forced
// the portable builds.
bool CpuHasAvx2();

}  // namespace bizcard

#endif  // BIZCARD_CPU_FEATURES_H
