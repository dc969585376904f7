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

// The `nth` system write of this thread from now on (1 = the next; write, writev or
// WriteFile) takes only `keep` bytes of what it is asked (at least 1 and fewer than asked)
// and succeeds, as a pipe, a signal or a network file system may make it: the writer must
// resume where it stopped. 0 turns the seam off.
void FileShortenNthSystemWrite(long nth, size_t keep);

// The `nth` close of a written file on this thread from now on reports a failure, as a
// network file system may when the bytes fail to reach the server; the file is closed all
// the same. 0 turns the seam off.
void FileFailNthClose(long nth);

// Calls `hook(context)` right after the file to be written is opened (the file under its
// name when rewritten in place, the temporary file otherwise) and before it is checked, on
// this thread, until called again; null turns the seam off. Tests rename, link and swap
// names there, as another process could at that moment.
void FileAfterOpen(void (*hook)(void* context), void* context);

// ---------------------------------------------------------------------------------------
// Kernel choice (cpu_features.cpp)

// While on, CpuHasAvx2() is false on this thread, so its calls run the portable builds.
void ForcePortableKernels(bool on);

}  // namespace bizcard

#endif  // BIZCARD_TEST_HOOKS_H
