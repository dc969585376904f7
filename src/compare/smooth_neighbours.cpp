// smooth_neighbours.cpp -- SmoothNeighbours: the eight-neighbour mean of a block-mean plane.
//
// Each inner cell is (the sum of its eight neighbours) >> 3. Eight bytes sum to at most 2040,
// so the loop runs in 16-bit lanes, twice as many to a vector as 32-bit ones would give; its
// loads are contiguous runs of the three rows, which the vectoriser reads as whole vectors.
#include "../wider_vectors.h"
#include "reduced_planes.h"

namespace bizcard {
namespace {

BIZCARD_WIDER_VECTORS
void SmoothInnerRows(const uint8_t* source, uint8_t* target, size_t width, size_t height) {
  for (size_t y = 1; y + 1 < height; ++y) {
    const uint8_t* above = source + (y - 1) * width;
    const uint8_t* here = above + width;
    const uint8_t* below = here + width;
    uint8_t* out = target + y * width;
    for (size_t x = 1; x + 1 < width; ++x) {
      const auto sum = static_cast<uint16_t>(above[x - 1] + above[x] + above[x + 1] + here[x - 1] +
                                             here[x + 1] + below[x - 1] + below[x] + below[x + 1]);
      out[x] = static_cast<uint8_t>(sum >> 3);
    }
  }
}

}  // namespace

void SmoothNeighbours(const uint8_t* source, uint8_t* target, int32_t width, int32_t height) {
  if (width < 3 || height < 3) {
    return;
  }
  SmoothInnerRows(source, target, static_cast<size_t>(width), static_cast<size_t>(height));
}

}  // namespace bizcard
