// fit_sides.h -- an outline's sides found again on the frame's own pixels
//
// Across each side, at kSidePlaces places, the frame is sampled along the side's normal and
// the edge is put where the brightness steps most steeply the expected way (to a fraction of
// a pixel); the places that found a clear step are fitted with a line, those far from it
// left out, and the corners are where the fitted lines cross.
#ifndef BIZCARD_FIT_SIDES_H
#define BIZCARD_FIT_SIDES_H

#include <cstdint>

#include "../frame_view.h"
#include "locate.h"
#include "outline_candidates.h"
#include "profile_samples.h"

namespace bizcard {

struct MeasuredOutline {
  Point corners[4];       // frame pixels, clockwise as seen
  double support;         // share of the places inside the frame that found the edge
  double sideSupport[4];  // the same for each side
  double step;            // the median step across the sides, grey levels
  double residual;        // root mean square distance of the places from their lines, pixels
  double continuation;    // share of the places beyond the corners where a side's edge goes on
  bool cut;               // a side or corner lies beyond the frame's edge
  bool covered;           // a side inside the frame is partly hidden
  double rounding;        // how far in from its corners the outline's edge turns, over its
                          // shorter side: the median of the corners measured; 0 with none
  double depthContrast;   // the least, over the seen sides, of the share of a side's step that
                          // still holds a little way in and out from it (1 with no side seen)
};

// Measures `outline` (in cells of `scale` frame pixels) on `frame`, or on `reduced` (the
// reduced picture) when its sides are found more surely there, as a blurred card's are; the
// profiles are filled by `fill`.
void MeasureOutline(const FrameView& frame, const FrameView& reduced, FillProfile fill,
                    const Outline& outline, int32_t scale, MeasuredOutline* measured);

}  // namespace bizcard

#endif  // BIZCARD_FIT_SIDES_H
