// heap.h -- the library's one door to the process heap
//
// Every block the analyses use is obtained and released here, so that tests can refuse the
// Nth request of a call and check that every block came back. The counters are per thread:
// a test watches the calls it makes itself, whatever other threads do.
#ifndef BIZCARD_HEAP_H
#define BIZCARD_HEAP_H

#include <cstddef>

namespace bizcard {

// Returns a block of `size` bytes (its content undefined), or null when the heap refuses or
// the test seam says to refuse. A size of 0 is taken as 1 so that success is never null.
void* HeapObtain(size_t size);

// Gives back a block from HeapObtain; `size` is the size it was obtained with. Null is allowed.
void HeapRelease(void* block, size_t size);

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

// Test seam: the `nth` HeapObtain call of this thread from now on (1 = the next) gives null;
// 0 turns the seam off. Counting restarts with every call of this function.
void HeapRefuseNth(long nth);

}  // namespace bizcard

#endif  // BIZCARD_HEAP_H
