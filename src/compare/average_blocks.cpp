// average_blocks.cpp -- AverageBlocks: 4 x 4 block means of both frames in one pass.
#include "reduced_planes.h"

namespace bizcard {
namespace {

inline constexpr int32_t kBlockRows = (kBandRows - 1) >> 2;  // 234: one fewer than the planes

int32_t CountBlockColumns(int32_t frameWidth) {
  // A block starting at column 1 + 4c is taken while its start is left of W - 4.
  int32_t count = 0;
  while (1 + 4 * static_cast<int64_t>(count) < static_cast<int64_t>(frameWidth) - 4) {
    ++count;
  }
  return count;
}

void AverageOneFrame(const uint8_t* frame, const FrameGeometry& geometry, int32_t blockColumns,
                     uint8_t* plane) {
  const size_t stride = static_cast<size_t>(geometry.frameWidth);
  const size_t planeWidth = static_cast<size_t>(geometry.reducedWidth);
  for (int32_t g = 0; g < kBlockRows; ++g) {
    const uint8_t* row0 =
        frame + (static_cast<size_t>(geometry.bandTop) + 4 * static_cast<size_t>(g)) * stride + 1;
    const uint8_t* row1 = row0 + stride;
    const uint8_t* row2 = row1 + stride;
    const uint8_t* row3 = row2 + stride;
    uint8_t* out = plane + static_cast<size_t>(g) * planeWidth;
    for (int32_t c = 0; c < blockColumns; ++c) {
      const size_t x = 4 * static_cast<size_t>(c);
      uint32_t sum = 0;
      for (size_t k = 0; k < 4; ++k) {
        sum += static_cast<uint32_t>(row0[x + k]) + row1[x + k] + row2[x + k] + row3[x + k];
      }
      out[c] = static_cast<uint8_t>(sum >> 4);
    }
  }
}

}  // namespace

void AverageBlocks(const uint8_t* current, const uint8_t* previous, const FrameGeometry& geometry,
                   ReducedPlanes* planes) {
  const int32_t blockColumns = CountBlockColumns(geometry.frameWidth);
  AverageOneFrame(current, geometry, blockColumns, planes->plane[0]);
  AverageOneFrame(previous, geometry, blockColumns, planes->plane[1]);
}

}  // namespace bizcard
