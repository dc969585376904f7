// sample_band.cpp -- ShrinkBand: one frame pixel for every cell of the grid
//
// Each cell stands for the 4 x 4 block from frame pixel (B + 4r, 4c) and takes the pixel
// one column into it, so frame column 0 is never read: the w = (W + 2) / 4 columns are
// exactly those with 1 + 4c < W. Plain strided byte copies; the rows are far apart in the
// frame, so there is nothing to gain from reading more than the sampled pixels.
#include "sample_band.h"

#include <cstddef>

namespace bizcard {
namespace {

inline constexpr size_t kSampledColumn = 1;  // the pixel of its block a cell takes, from the left

}  // namespace

void ShrinkBand(const FrameView& frame, const FrameGeometry& geometry, uint8_t* shrunk) {
  const auto w = static_cast<size_t>(geometry.reducedWidth);
  const auto side = static_cast<size_t>(kCellSide);
  // From one sampled pixel of a row to the next: four pixels, each `step` bytes on.
  const auto pitch = static_cast<size_t>(kCellSide) * static_cast<size_t>(frame.step);
  for (size_t r = 0; r < static_cast<size_t>(kReducedHeight); ++r) {
    const uint8_t* row = RowAt(frame, static_cast<size_t>(geometry.bandTop) + side * r) +
                         kSampledColumn * static_cast<size_t>(frame.step);
    uint8_t* out = shrunk + r * w;
    for (size_t c = 0; c < w; ++c) {
      out[c] = row[pitch * c];
    }
  }
}

}  // namespace bizcard
