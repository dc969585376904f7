// average_blocks.cpp -- AverageBlocks: 4 x 4 block means of both frames in one pass.
//
// The block rows of the two frames alternate, so that both planes fill in one pass over the
// bands; each block row goes to the fastest build of BlockRowMeans that the CPU runs.
#include "block_row_means.h"
#include "reduced_planes.h"

namespace bizcard {
namespace {

inline constexpr int32_t kBlockRows = (kBandRows - 1) >> 2;  // 234: one fewer than the planes

int32_t CountBlockColumns(int32_t frameWidth) {
  // A block starting at column 1 + 4c is taken while its start is left of W - 4, which gives
  // w - 1 blocks for every W >= 2 (and none for W <= 5).
  if (frameWidth <= 5) {
    return 0;
  }
  return (frameWidth - 2) / 4;
}

// Both frames a block row at a time: one pass over the band fills both planes together.
void AverageBand(BlockRowMeans rowMeans, const uint8_t* current, const uint8_t* previous,
                 size_t firstOffset, size_t stride, size_t blockColumns, size_t planeWidth,
                 uint8_t* currentPlane, uint8_t* previousPlane) {
  for (size_t g = 0; g < static_cast<size_t>(kBlockRows); ++g) {
    const size_t offset = firstOffset + 4 * g * stride;
    rowMeans(current + offset, stride, blockColumns, currentPlane + g * planeWidth);
    rowMeans(previous + offset, stride, blockColumns, previousPlane + g * planeWidth);
  }
}

}  // namespace

void AverageBlocks(const uint8_t* current, const uint8_t* previous, const FrameGeometry& geometry,
                   ReducedPlanes* planes) {
  const size_t blockColumns = static_cast<size_t>(CountBlockColumns(geometry.frameWidth));
  if (blockColumns == 0) {
    return;
  }
  const size_t stride = static_cast<size_t>(geometry.frameWidth);
  AverageBand(PickBlockRowMeans(), current, previous,
              static_cast<size_t>(geometry.bandTop) * stride + 1, stride, blockColumns,
              static_cast<size_t>(geometry.reducedWidth), planes->plane[0], planes->plane[1]);
}

}  // namespace bizcard
