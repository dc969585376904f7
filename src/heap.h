// heap.h -- the library's one door to the process heap
//
// Every block the analyses use is obtained and released here, so that tests can refuse the
// Nth request of a call and check that every block came back (test_hooks.h).
#ifndef BIZCARD_HEAP_H
#define BIZCARD_HEAP_H

#include <cstddef>

namespace bizcard {

// Returns a block of `size` bytes (its content undefined), or null when the heap refuses or
// a test refuses it. A size of 0 is taken as 1 so that success is never null.
void* HeapObtain(size_t size);

// Gives back a block from HeapObtain; `size` is the size it was obtained with. Null is allowed.
void HeapRelease(void* block, size_t size);

}  // namespace bizcard

#endif  // BIZCARD_HEAP_H
