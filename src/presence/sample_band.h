// sample_band.h -- presence, step 1: the scan band sampled into the shrunk plane
//
// The presence analysis looks at one frame pixel in every 4 x 4 block of the band. This step
// reads the frame's band (rows B .. B + 937, never column 0) and writes the shrunk plane S,
// w x 235 cells with stride w; the course dumps S as trivo_shrink.bmp. Later steps overwrite
// S's inner cells with the edge map, so the dump is written before them.
//
//   ShrinkBand   S(r, c) = frame pixel (B + 4r, 1 + 4c)
#ifndef BIZCARD_SAMPLE_BAND_H
#define BIZCARD_SAMPLE_BAND_H

#include <cstdint>

#include "../frame_view.h"
#include "../geometry.h"

namespace bizcard {

// S(r, c) = frame pixel (B + 4r, 1 + 4c) while 1 + 4c < W, for r = 0..234, read through the
// frame's stride and step; `shrunk` has room for w x 235 cells.
void ShrinkBand(const FrameView& frame, const FrameGeometry& geometry, uint8_t* shrunk);

}  // namespace bizcard

#endif  // BIZCARD_SAMPLE_BAND_H
