// binarize_edges.cpp -- BinarizeEdges: the gradient test in byte lanes
//
// The gradient and the test both stay in bytes, so the row loop vectorises without widening:
// the mean of the two differences is formed from their shared and differing bits, and g < T
// becomes g <= T - 1 against a byte limit.
#include "binarize_edges.h"

#include <cstddef>

#include "../byte_lanes.h"

namespace bizcard {
namespace {

inline constexpr uint8_t kEdge = 0;     // a cell whose gradient reaches T
inline constexpr uint8_t kPlain = 255;  // a cell whose gradient stays below T
inline constexpr int32_t kMinSide = 3;  // rows or columns a plane needs for an inner cell

}  // namespace

void BinarizeEdges(const uint8_t* smoothed, uint8_t* shrunk, int32_t width, int32_t height,
                   int32_t threshold) {
  if (width < kMinSide || height < kMinSide) {
    return;
  }
  // g < T is g <= T - 1; with g in 0..255 a T above 256 marks every cell as 256 does, and a T
  // of 0 or less marks none, so the test fits a byte.
  const bool noneBelow = threshold <= 0;
  const auto limit =
      static_cast<uint8_t>(threshold > UINT8_MAX + 1 ? UINT8_MAX : (noneBelow ? 0 : threshold - 1));
  const uint8_t below = noneBelow ? kEdge : kPlain;  // the value of a cell at or under the limit
  const size_t stride = static_cast<size_t>(width);
  for (size_t y = 1; y + 1 < static_cast<size_t>(height); ++y) {
    const uint8_t* up = smoothed + (y - 1) * stride;
    const uint8_t* here = up + stride;
    const uint8_t* down = here + stride;
    uint8_t* out = shrunk + y * stride;
    for (size_t x = 1; x + 1 < stride; ++x) {
      const uint8_t dy = AbsoluteDifference(down[x], up[x]);
      const uint8_t dx = AbsoluteDifference(here[x + 1], here[x - 1]);
      // (dy + dx) >> 1 without leaving bytes: the shared bits plus half the differing ones.
      const auto g = static_cast<uint8_t>((dy & dx) + ((dy ^ dx) >> 1));
      out[x] = g <= limit ? below : kEdge;
    }
  }
}

}  // namespace bizcard
