// reduced_planes.h -- the comparison front end: block means, their smoothing and the count
//
// Both comparison exports reduce the band of each frame to 4 x 4 block means (planes 0 and
// 1), smooth each with the mean of the eight cells around every cell (planes 2 and 3), and
// count the places of a window where the horizontal gradients of planes 2 and 3 differ. The
// four planes share one block; one pass down the bands fills all four and counts.
#ifndef BIZCARD_REDUCED_PLANES_H
#define BIZCARD_REDUCED_PLANES_H

#include <cstddef>
#include <cstdint>

#include "../frame_view.h"
#include "../geometry.h"

namespace bizcard {

struct ReducedPlanes {
  uint8_t* block;     // the planes, then the gathering rows; the planes written in full
  size_t planeSize;   // w * h made up to a multiple of 4
  int32_t width;      // w
  int32_t height;     // h = 235
  uint8_t* plane[4];  // 0, 1: block means of current, previous; 2, 3: their smoothed images
  uint8_t* gather;    // GatherBytes(geometry) bytes when a frame's step is above 1, else null
};

// Bytes a frame whose pixels are more than a byte apart needs to have one block row's four
// band rows gathered as packed bytes: the kernels read packed rows only.
size_t GatherBytes(const FrameGeometry& geometry);

struct GradientCount {
  int32_t changed;   // places whose horizontal gradients differ by more than 10
  int32_t compared;  // places tested
};

// Fills the four planes from the two frames' bands and counts the changed places, in one pass.
// Planes 0 and 1, the block means:
//   1. Block row g (0..233) covers frame rows B + 4g .. B + 4g + 3: band rows 936 and 937
//      are never read, and plane row 234 is 0.
//   2. Block column c covers frame columns 4c + 1 .. 4c + 4, taken while 4c + 1 < W - 4: that
//      is w - 1 blocks, so column w - 1 is 0 and frame column 0 is never read.
// Planes 2 and 3, the smoothed images:
//   3. Cell (y, x) = (sum of the eight cells around it in plane 0 or 1) >> 3 for the inner
//      cells; the centre takes no part, so the divisor is 8, not 9.
//   4. The outermost rows and columns are 0.
// The count, over rows 10..h-11 and columns firstColumn..w-11:
//   5. The places where | |a(y,x) - a(y,x-1)| - |b(y,x) - b(y,x-1)| | > 10, a and b being
//      planes 2 and 3; compared is the number of places in the window.
// The bytes between w * h and planeSize are 0.
// The frames are read through their strides and steps; frames with a step above 1 go through
// `planes.gather`, which must then be there.
GradientCount ReduceAndCount(const FrameView& current, const FrameView& previous,
                             const FrameGeometry& geometry, int32_t firstColumn,
                             const ReducedPlanes& planes);

}  // namespace bizcard

#endif  // BIZCARD_REDUCED_PLANES_H
