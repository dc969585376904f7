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

// Row sums fit 16 bits up to this many rows of 255 (257), which halves the pass's traffic.
inline constexpr size_t kNarrowSumRows = 65535 / 255;

// The mean of a block of scale x scale pixels from its sum s: (s * reciprocal + 2^31) >> 32,
// at most 255. A multiplication in 32.32 fixed point, since a division per cell would cost
// more than the whole pass over the frame.
uint64_t MeanReciprocal(size_t scale);

// One row of cells from a band of `scale` packed rows (at most kNarrowSumRows) from `top`,
// `cells` blocks wide, with `work` (2 * cells * scale entries) for the sums.
using ReduceCellRow = void (*)(const uint8_t* top, ptrdiff_t stride, size_t scale, size_t cells,
                               uint16_t* work, uint8_t* out);

void ReduceCellRowPortable(const uint8_t* top, ptrdiff_t stride, size_t scale, size_t cells,
                           uint16_t* work, uint8_t* out);
#if BIZCARD_AVX2_KERNELS
void ReduceCellRowAvx2(const uint8_t* top, ptrdiff_t stride, size_t scale, size_t cells,
                       uint16_t* work, uint8_t* out);
#endif

// The pieces of a row the AVX2 build falls back on: the column sums of a band of packed rows
// (sums[x] = the sum of top[x + r * stride] over the `rows` rows r, for x < count), and the
// cells from column sums.
void SumColumnsPortable(const uint8_t* top, ptrdiff_t stride, size_t rows, size_t count,
                        uint16_t* sums);
void MeanRowPortable(const uint16_t* sums, size_t scale, size_t cells, uint8_t* out);

// Fills `picture` (cells, width, height and scale set by the caller) from `frame`, using
// `rowSums` (ReductionRowBytes bytes) for the sums; packed frames a row of cells at a time by
// `reduceCellRow`.
void ReduceFrame(const FrameView& frame, ReduceCellRow reduceCellRow, ReducedPicture* picture,
                 uint32_t* rowSums);

}  // namespace bizcard

#endif  // BIZCARD_REDUCE_FRAME_H
