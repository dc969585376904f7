// test_hooks.h -- the seams through which tests and fuzzers steer the library
//
// Nothing in the product calls these; each is defined beside the layer it steers (heap.cpp,
// file_io.cpp, cpu_features.cpp), and only those files include this header. Every switch is
// per thread: a test steers the calls it makes itself, and calls on other threads, which
// share no memory with it, see none of it.
#ifndef BIZCARD_TEST_HOOKS_H
#define BIZCARD_TEST_HOOKS_H

#include <cstddef>

namespace bizcard {

// ---------------------------------------------------------------------------------------
// Heap (heap.cpp)

// What this thread has done with the heap since the last HeapResetStats.
struct HeapStats {
  long obtainedBlocks;  // successful HeapObtain calls
  long releasedBlocks;  // HeapRelease calls with a non-null block
  long refusedBlocks;   // HeapObtain calls that gave null
  size_t liveBytes;     // bytes obtained and not yet released
  size_t peakBytes;     // the highest liveBytes reached
};

HeapStats HeapGetStats();
void HeapResetStats();

// The `nth` HeapObtain call of this thread from now on (1 = the next) gives null; 0 turns
// the seam off. Counting restarts with every call of this function.
void HeapRefuseNth(long nth);

// ---------------------------------------------------------------------------------------
// Dump files (file_io.cpp)

// The `nth` FileWrite call of this thread from now on (1 = the next) writes only `keep`
// bytes of what it is asked (keep is clamped to the request less one byte, so the write is
// always short). 0 turns the seam off.
void FileCutNthWrite(long nth, size_t keep);

// Number of FileWrite calls this thread has made since the last reset.
long FileWriteCount();
void FileResetWriteCount();

// ---------------------------------------------------------------------------------------
// Kernel choice (cpu_features.cpp)

// While on, CpuHasAvx2() is false on this thread, so its calls run the portable builds.
void ForcePortableKernels(bool on);

}  // namespace bizcard

#endif  // BIZCARD_TEST_HOOKS_H
