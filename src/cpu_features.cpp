// cpu_features.cpp -- the CPU check behind the hand-written vector builds
#include "cpu_features.h"

#include "test_hooks.h"
#include "wider_vectors.h"

namespace bizcard {
namespace {

thread_local bool tForcePortable = false;

}  // namespace

bool CpuHasAvx2() {
  if (tForcePortable) {
    return false;
  }
#if BIZCARD_AVX2_KERNELS
  // The compiler's runtime reads CPUID once, at load time, and checks XGETBV for AVX state.
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

void ForcePortableKernels(bool on) {
  tForcePortable = on;
}

}  // namespace bizcard
