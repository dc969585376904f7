// reduce_frame.h -- the frame averaged over square blocks into the locator's reduced picture
#ifndef BIZCARD_REDUCE_FRAME_H
#define BIZCARD_REDUCE_FRAME_H

#include <cstddef>
#include <cstdint>

#include "../frame_view.h"

namespace bizcard {

// The reduced picture: cell (i, j) is the rounded mean of the frame's pixels in rows
// scale * i .. scale * i + scale - 1 and the same columns. The last scale - 1 rows and
// columns at most are left out.
struct ReducedPicture {
  uint8_t* cells;
  int32_t width;
  int32_t height;
  int32_t scale;
};

// The scale for a frame: its longer side over kReducedLongSide, rounded up, at least kMinScale.
int32_t ReductionScale(int32_t width, int32_t height);

// Bytes of the row of sums ReduceFrame needs for `frame` at `scale`.
size_t ReductionRowBytes(int32_t width);

// Fills `picture` (cells, width, height and scale set by the caller) from `frame`, using
// `rowSums` (ReductionRowBytes bytes) for the sums.
void ReduceFrame(const FrameView& frame, ReducedPicture* picture, uint32_t* rowSums);

}  // namespace bizcard

#endif  // BIZCARD_REDUCE_FRAME_H
