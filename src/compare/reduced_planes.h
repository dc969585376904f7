// reduced_planes.h -- the comparison front end: block means and their smoothing
//
// Both comparison exports reduce the band of each frame to 4 x 4 block means (planes 0 and
// 1), smooth each with the mean of the eight cells around every cell (planes 2 and 3), and
// compare planes 2 and 3. The four planes share one zero-filled block.
#ifndef BIZCARD_REDUCED_PLANES_H
#define BIZCARD_REDUCED_PLANES_H

#include <cstddef>
#include <cstdint>

#include "../geometry.h"

namespace bizcard {

struct ReducedPlanes {
  uint8_t* block;     // 4 * planeSize bytes from the heap, zero-filled
  size_t planeSize;   // w * h made up to a multiple of 4
  int32_t width;      // w
  int32_t height;     // h = 235
  uint8_t* plane[4];  // 0, 1: block means of current, previous; 2, 3: their smoothed images
};

// Fills planes 0 and 1 with the 4 x 4 block means of the two frames' bands.
//   1. Block row g (0..233) covers frame rows B + 4g .. B + 4g + 3: band rows 936 and 937
//      are never read, and plane row 234 keeps its 0.
//   2. Block column c covers frame columns 4c + 1 .. 4c + 4, taken while 4c + 1 < W - 4: that
//      is w - 1 blocks, so column w - 1 keeps its 0 and frame column 0 is never read.
void AverageBlocks(const uint8_t* current, const uint8_t* previous, const FrameGeometry& geometry,
                   ReducedPlanes* planes);

// target(y, x) = (sum of the eight cells around source(y, x)) >> 3 for the inner cells.
//   1. The centre takes no part: the divisor is 8, not 9.
//   2. The target's outermost rows and columns are not written (they keep the block's 0).
void SmoothNeighbours(const uint8_t* source, uint8_t* target, int32_t width, int32_t height);

struct GradientCount {
  int32_t changed;   // places whose horizontal gradients differ by more than 10
  int32_t compared;  // places tested
};

// Counts, over rows 10..h-11 and columns firstColumn..w-11, the places where
// | |a(y,x) - a(y,x-1)| - |b(y,x) - b(y,x-1)| | > 10.
GradientCount CountGradientChanges(const uint8_t* smoothedCurrent, const uint8_t* smoothedPrevious,
                                   int32_t width, int32_t height, int32_t firstColumn);

}  // namespace bizcard

#endif  // BIZCARD_REDUCED_PLANES_H
