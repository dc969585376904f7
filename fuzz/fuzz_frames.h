// fuzz_frames.h -- frame descriptors drawn from the fuzzer's bytes for the targets of the
// public API, and the pixels laid out behind them in blocks of exactly the bytes they span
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
#include <vector>

#include "bizcard_analysis.h"
#include "fuzz_support.h"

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

}  // namespace bizcard_fuzz

#endif  // BIZCARD_FUZZ_FRAMES_H
