// compare_fuzz.cpp -- the change and stillness analyses on arbitrary frame sizes and contents.
//
// Each frame lives in a heap block of exactly W x H bytes, so a read past it is caught. For
// sizes the library accepts, the figures must equal those of the plain reference model; for
// the others the call must answer 0 without touching the heap. Every call must give back
// every block it obtained. In a fraction of runs the exports themselves are called, from a
// private directory, and their dump of the current frame is checked byte for byte.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "analysis.h"
#include "bizcard.h"
#include "fuzz_support.h"
#include "reference/expected_bmp.h"
#include "reference/reference_compare.h"
#include "test_hooks.h"

namespace {

using bizcard_fuzz::ExactBuffer;

enum Layout : int { kNullCurrent, kNullPrevious, kSameBuffer, kOverlapping, kSeparate };

void CheckHeapBalanced() {
  const bizcard::HeapStats stats = bizcard::HeapGetStats();
  FUZZ_CHECK(stats.obtainedBlocks == stats.releasedBlocks);
  FUZZ_CHECK(stats.liveBytes == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length) {
  FuzzedDataProvider data(bytes, length);
  const bizcard_fuzz::FrameSize size = bizcard_fuzz::DrawFrameSize(data);
  if (size.accepted && size.bytes == 0) {
    return -1;  // an accepted frame too large to allocate here: not worth the time
  }
  // Separate frames in half the runs.
  const int layout = std::min(data.ConsumeIntegralInRange<int>(0, 7), int{kSeparate});
  const bool refuseStore = data.ConsumeIntegralInRange<int>(0, 15) == 0;
  const bool throughExports = data.ConsumeIntegralInRange<int>(0, 15) == 0;
  const size_t shift = data.ConsumeIntegralInRange<size_t>(1, 64);
  // The portable kernels in half the runs, where the CPU would pick the AVX2 ones.
  bizcard::ForcePortableKernels(data.ConsumeBool());
  const size_t frameBytes = size.bytes;

  // The frames: two separate blocks, one block for both, or one block holding both with the
  // previous frame starting `shift` bytes after the current one.
  ExactBuffer first(layout == kOverlapping && frameBytes > 0 ? frameBytes + shift : frameBytes);
  ExactBuffer second(
      layout == kSeparate || layout == kNullCurrent || layout == kNullPrevious ? frameBytes : 0);
  uint8_t* current = first.bytes.get();
  uint8_t* previous = second.bytes.get();
  if (layout == kSameBuffer || (layout == kOverlapping && frameBytes == 0)) {
    previous = current;
  } else if (layout == kOverlapping) {
    previous = current + shift;
  }
  if (frameBytes > 0) {
    if (layout == kOverlapping) {
      std::memset(current, data.ConsumeIntegral<uint8_t>(), first.size);
    }
    bizcard_fuzz::DrawFrameContent(data, current, size.width, size.height);
    if (previous != current && layout != kOverlapping) {
      if (data.ConsumeBool()) {
        bizcard_fuzz::DrawFrameContent(data, previous, size.width, size.height);
      } else {
        // The current frame moved or brightened a little: the interesting verdicts.
        const size_t move = data.ConsumeIntegralInRange<size_t>(0, 16) % frameBytes;
        const int lift = data.ConsumeIntegralInRange<int>(-40, 40);
        uint8_t table[256];
        for (int v = 0; v < 256; ++v) {
          table[v] = static_cast<uint8_t>(std::clamp(v + lift, 0, 255));
        }
        for (size_t i = 0, k = move; i < frameBytes; ++i, k = k + 1 == frameBytes ? 0 : k + 1) {
          previous[i] = table[current[k]];
        }
      }
    }
  }
  if (layout == kNullCurrent) {
    current = nullptr;
  } else if (layout == kNullPrevious) {
    previous = nullptr;
  }
  const bool nullFrame = current == nullptr || previous == nullptr;

  for (const bool still : {false, true}) {
    bizcard::HeapResetStats();
    bizcard::HeapRefuseNth(refuseStore ? 1 : 0);
    bizcard::CompareFigures figures{};
    const int32_t verdict = still
                                ? bizcard::AnalyzeStill(current, previous, size.width, size.height,
                                                        bizcard::kDumpsNowhere, &figures)
                                : bizcard::AnalyzeChange(current, previous, size.width, size.height,
                                                         bizcard::kDumpsNowhere, &figures);
    bizcard::HeapRefuseNth(0);
    FUZZ_CHECK(verdict == 0 || verdict == 1);
    FUZZ_CHECK(verdict == figures.verdict);
    CheckHeapBalanced();
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    if (nullFrame) {
      FUZZ_CHECK(figures.outcome == bizcard::CompareOutcome::kNullFrame);
      FUZZ_CHECK(verdict == 0 && stats.obtainedBlocks == 0 && stats.refusedBlocks == 0);
    } else if (!size.accepted) {
      FUZZ_CHECK(figures.outcome == bizcard::CompareOutcome::kRefusedSize);
      FUZZ_CHECK(verdict == 0 && stats.obtainedBlocks == 0 && stats.refusedBlocks == 0);
    } else if (refuseStore) {
      FUZZ_CHECK(figures.outcome == bizcard::CompareOutcome::kStoreRefused);
      FUZZ_CHECK(verdict == 0 && stats.obtainedBlocks == 0 && stats.refusedBlocks == 1);
    } else {
      // One block of four planes, nothing else.
      FUZZ_CHECK(stats.obtainedBlocks == 1);
      FUZZ_CHECK(stats.peakBytes == 4 * figures.geometry.planeSize);
      const bizcard_test::ReferenceComparison model =
          bizcard_test::ReferenceCompare(current, previous, size.width, size.height, still);
      FUZZ_CHECK(figures.changed == model.changed);
      FUZZ_CHECK(figures.compared == model.compared);
      FUZZ_CHECK(verdict == model.verdict);
    }

    if (throughExports) {
      bizcard_fuzz::InPrivateDirectory here;
      unlink("cur.bmp");
      bizcard::HeapRefuseNth(refuseStore ? 1 : 0);
      const int exported = still ? ChkBizcardStill(current, previous, size.width, size.height)
                                 : ChkBizcardChange(current, previous, size.width, size.height);
      bizcard::HeapRefuseNth(0);
      FUZZ_CHECK(exported == verdict);
      bool exists = false;
      const std::vector<uint8_t> dump = bizcard_fuzz::ReadWholeFile("cur.bmp", &exists);
      FUZZ_CHECK(exists == (!nullFrame && size.accepted && !refuseStore));
      if (exists) {
        FUZZ_CHECK(dump == bizcard_test::ExpectedBmp(current, size.width, size.height));
      }
    }
  }
  return 0;
}
