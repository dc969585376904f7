// smooth_neighbours.cpp -- SmoothNeighbours: the eight-neighbour mean of a block-mean plane.
#include "reduced_planes.h"

namespace bizcard {

void SmoothNeighbours(const uint8_t* source, uint8_t* target, int32_t width, int32_t height) {
  if (width < 3 || height < 3) {
    return;
  }
  const size_t stride = static_cast<size_t>(width);
  for (int32_t y = 1; y < height - 1; ++y) {
    const uint8_t* above = source + (static_cast<size_t>(y) - 1) * stride;
    const uint8_t* here = above + stride;
    const uint8_t* below = here + stride;
    uint8_t* out = target + static_cast<size_t>(y) * stride;
    for (size_t x = 1; x + 1 < stride; ++x) {
      uint32_t sum = static_cast<uint32_t>(above[x - 1]) + above[x] + above[x + 1] + here[x - 1] +
                     here[x + 1] + below[x - 1] + below[x] + below[x + 1];
      out[x] = static_cast<uint8_t>(sum >> 3);
    }
  }
}

}  // namespace bizcard
