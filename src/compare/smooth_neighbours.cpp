// smooth_neighbours.cpp -- SmoothNeighbours: the eight-neighbour mean of a block-mean plane.
//
// Each inner cell is (its 3 x 3 sum less itself) >> 3. The sum of eight cells stays below
// 2041, so the whole loop runs in 16-bit lanes, and the three rows are added column by column
// first so that each output needs three column sums instead of eight cells.
#include "reduced_planes.h"

namespace bizcard {
namespace {

// Columns handled at a time: bounds the stack buffer for any w up to 65536.
inline constexpr size_t kChunk = 1024;

}  // namespace

void SmoothNeighbours(const uint8_t* source, uint8_t* target, int32_t width, int32_t height) {
  if (width < 3 || height < 3) {
    return;
  }
  const size_t stride = static_cast<size_t>(width);
  uint16_t columnSums[kChunk + 2];
  for (size_t y = 1; y + 1 < static_cast<size_t>(height); ++y) {
    const uint8_t* above = source + (y - 1) * stride;
    const uint8_t* here = above + stride;
    const uint8_t* below = here + stride;
    uint8_t* out = target + y * stride;
    // Outputs x in [first, first + count) need column sums from first - 1 to first + count.
    for (size_t first = 1; first + 1 < stride; first += kChunk) {
      const size_t count = stride - 1 - first < kChunk ? stride - 1 - first : kChunk;
      const size_t left = first - 1;
      for (size_t i = 0; i < count + 2; ++i) {
        columnSums[i] = static_cast<uint16_t>(above[left + i] + here[left + i] + below[left + i]);
      }
      for (size_t i = 0; i < count; ++i) {
        const uint32_t sum = static_cast<uint32_t>(columnSums[i]) + columnSums[i + 1] +
                             columnSums[i + 2] - here[first + i];
        out[first + i] = static_cast<uint8_t>(static_cast<uint16_t>(sum) >> 3);
      }
    }
  }
}

}  // namespace bizcard
