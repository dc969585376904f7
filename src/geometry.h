// geometry.h -- the scan band and the reduced grid shared by all three analyses
//
// Every analysis looks only at a band of 938 frame rows centred vertically and reduces it by
// 4 in each direction. The band's position and the grid's size depend on W and H alone.
#ifndef BIZCARD_GEOMETRY_H
#define BIZCARD_GEOMETRY_H

#include <cstddef>
#include <cstdint>

#include "bizcard_limits.h"

namespace bizcard {

struct FrameGeometry {
  int32_t frameWidth;     // W
  int32_t frameHeight;    // H
  int32_t bandTop;        // B = (H - 938) >> 1, first frame row of the band
  int32_t reducedWidth;   // w = (W + 2) / 4
  int32_t reducedHeight;  // h = 235
  size_t planeSize;       // w * h made up to a multiple of 4
};

// The band and grid of a W x H frame. Only meaningful for accepted sizes.
FrameGeometry ComputeGeometry(int32_t width, int32_t height);

// Frames the analyses can read safely and judge: H >= 938 (the band lies inside the frame),
// W >= 2 (at least one reduced column) and w <= 65536 (coordinates fit 16 bits).
bool IsAcceptedFrameSize(int32_t width, int32_t height);

}  // namespace bizcard

#endif  // BIZCARD_GEOMETRY_H
