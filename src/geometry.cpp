// geometry.cpp -- band position and reduced-grid size.
#include "geometry.h"

namespace bizcard {

FrameGeometry ComputeGeometry(int32_t width, int32_t height) {
  FrameGeometry g{};
  g.frameWidth = width;
  g.frameHeight = height;
  // Arithmetic shift: for an odd H - 938 the spare row lies below the band.
  g.bandTop = (height - kBandRows) >> 1;
  g.reducedWidth = static_cast<int32_t>((static_cast<int64_t>(width) + 2) / 4);
  g.reducedHeight = kReducedHeight;
  size_t cells = static_cast<size_t>(g.reducedWidth > 0 ? g.reducedWidth : 0) *
                 static_cast<size_t>(g.reducedHeight);
  g.planeSize = (cells + 3) & ~static_cast<size_t>(3);
  return g;
}

bool IsAcceptedFrameSize(int32_t width, int32_t height) {
  if (height < kBandRows || width < 2) {
    return false;
  }
  // (W + 2) / 4 computed in 64 bits: W near INT32_MAX must not overflow.
  int64_t reduced = (static_cast<int64_t>(width) + 2) / 4;
  return reduced <= kMaxGridSide;
}

}  // namespace bizcard
