// heap.cpp -- HeapObtain / HeapRelease over malloc, with per-thread counters and a refusal
// seam for tests.
#include "heap.h"

#include <cstdlib>

#include "test_hooks.h"

namespace bizcard {
namespace {

thread_local HeapStats tStats{};
thread_local long tRefuseCountdown = 0;  // 0: off; otherwise requests left until the refusal

}  // namespace

void* HeapObtain(size_t size) {
  if (tRefuseCountdown > 0 && --tRefuseCountdown == 0) {
    ++tStats.refusedBlocks;
    return nullptr;
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    ++tStats.refusedBlocks;
    return nullptr;
  }
  ++tStats.obtainedBlocks;
  tStats.liveBytes += size;
  if (tStats.liveBytes > tStats.peakBytes) {
    tStats.peakBytes = tStats.liveBytes;
  }
  return block;
}

void HeapRelease(void* block, size_t size) {
  if (block == nullptr) {
    return;
  }
  std::free(block);
  ++tStats.releasedBlocks;
  tStats.liveBytes -= size;
}

HeapStats HeapGetStats() {
  return tStats;
}

void HeapResetStats() {
  tStats = HeapStats{};
}

void HeapRefuseNth(long nth) {
  tRefuseCountdown = nth > 0 ? nth : 0;
}

}  // namespace bizcard
