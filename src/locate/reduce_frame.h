// reduce_frame.h -- the frame averaged over square blocks into the locator's reduced picture
#ifndef BIZCARD_REDUCE_FRAME_H
#define BIZCARD_REDUCE_FRAME_H

#include <cstddef>
#include <cstdint>

#include "../frame_view.h"
#include "../wider_vectors.h"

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

// Column sums of a band of packed rows: sums[x] = the sum of top[x + r * stride] over the
// `rows` rows r (at most kNarrowSumRows, so that 16 bits hold them), for x < count.
using SumColumns = void (*)(const uint8_t* top, ptrdiff_t stride, size_t rows, size_t count,
                            uint16_t* sums);

// Row sums fit 16 bits up to this many rows of 255 (257), which halves the pass's traffic.
inline constexpr size_t kNarrowSumRows = 65535 / 255;

void SumColumnsPortable(const uint8_t* top, ptrdiff_t stride, size_t rows, size_t count,
                        uint16_t* sums);
#if BIZCARD_AVX2_KERNELS
void SumColumnsAvx2(const uint8_t* top, ptrdiff_t stride, size_t rows, size_t count,
                    uint16_t* sums);
#endif

// Fills `picture` (cells, width, height and scale set by the caller) from `frame`, using
// `rowSums` (ReductionRowBytes bytes) for the sums; packed frames use `sumColumns`.
void ReduceFrame(const FrameView& frame, SumColumns sumColumns, ReducedPicture* picture,
                 uint32_t* rowSums);

}  // namespace bizcard

#endif  // BIZCARD_REDUCE_FRAME_H
