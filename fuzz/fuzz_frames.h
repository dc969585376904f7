// fuzz_frames.h -- frame descriptors drawn from the fuzzer's bytes for the targets of the
// public API, the pixels laid out behind them in blocks of exactly the bytes they span, the
// header's checks of the locator's sizes and of an area that those targets expect, and their
// calls steered through the library's seams
//
// A drawn layout is mostly one the library takes (packed, padded, bottom-up, steps of 2 to 4)
// and in a fraction of runs one it must refuse (a step below 1, rows shorter than their
// pixels, extents past the address range). The noise between the pixels shows in the figures
// when a byte that is no pixel is read, and a read past the block is caught by the sanitizer.
#ifndef BIZCARD_FUZZ_FRAMES_H
#define BIZCARD_FUZZ_FRAMES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bizcard_analysis.h"
#include "fuzz_support.h"
#include "test_hooks.h"

namespace bizcard_fuzz {

// A frame descriptor drawn from the fuzzer, and the pixels behind it once laid out.
struct DrawnFrame {
  bizcard_frame frame{};
  bool null = false;        // a NULL descriptor
  bool nullPixels = false;  // a descriptor with NULL pixels
  bool bottomUp = false;
  std::unique_ptr<ExactBuffer> block;  // exactly the bytes the descriptor spans
  std::vector<uint8_t> packed;         // the same pixels packed, width x height
};

// One draw in 32 a NULL descriptor, one NULL pixels.
void DrawNull(FuzzedDataProvider& data, DrawnFrame* f);

// The step and the stride of a frame whose width is set.
void DrawLayout(FuzzedDataProvider& data, DrawnFrame* f);

// The header's layout checks: a step of at least 1, rows no shorter than their pixels, and
// an extent that is an address difference.
bool LayoutAccepted(const bizcard_frame& f);

// The bytes the descriptor spans, from its lowest address to its highest, or 0 when that is
// more than `most` (an accepted layout of a frame with pixels).
size_t Extent(const bizcard_frame& f, size_t most);

// Lays `packed` out as the descriptor says, in a block of exactly its extent with noise
// between the pixels, and points the descriptor at it.
void LayOut(DrawnFrame* f, uint8_t noise);

// Runs `call` on this thread with the portable kernels or the fastest, and the `refuse`th heap
// request from now on refused (0: none); both seams are off again afterwards.
template <class Call>
auto Steered(bool portable, long refuse, Call call) {
  bizcard::ForcePortableKernels(portable);
  bizcard::HeapRefuseNth(refuse);
  const auto status = call();
  bizcard::HeapRefuseNth(0);
  bizcard::ForcePortableKernels(false);
  return status;
}

// A frame's width and height.
struct Sides {
  int32_t width;
  int32_t height;
};

// Sizes mostly of a few hundred pixels a side; in a fraction of runs around the smallest side,
// one of `caps` (sizes at and past the caps, never allocated), long strips either way, or any
// 32-bit values.
void DrawSize(FuzzedDataProvider& data, std::span<const Sides> caps, bizcard_frame* frame);

// The locator's sizes, which the motion measure and the trigger take too: too small before
// too large, BIZCARD_JUDGED for a size they take.
bizcard_status SizeRefusal(const bizcard_frame& f);

// Whether the header takes `a` as the area of a frame of W x H: all four 0, or inside the
// frame and at least BIZCARD_LOCATE_MIN_SIDE either way.
bool AreaAccepted(const bizcard_rect& a, int64_t W, int64_t H);

}  // namespace bizcard_fuzz

#endif  // BIZCARD_FUZZ_FRAMES_H
