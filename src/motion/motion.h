// motion.h -- the motion measure: what moved between two frames, beyond the sensor's noise, a
// change of brightness and a table's vibration
//
// Opt-in through bizcard_motion only. Each frame is read once and reduced to places, square
// blocks of `scale` pixels (reduce_places.h), with the range a shift of the picture by one
// pixel could move each place over. A gain and an offset are fitted to the pair, robustly, and
// the noise is estimated from what the fit leaves (brightness_fit.h). A place moved when its
// level, brought to the other frame's brightness, lies outside the other frame's shake range
// by more than the noise explains, either way round (moved_places.h). Moved places are joined
// into regions (moved_regions.h).
//
// Every decision is made in integers; the few doubles (the fit, the figures) are single IEEE
// operations, so that every build gives the same answer. The fit and the test treat the two
// frames alike: swapping them gives the same places and regions.
#ifndef BIZCARD_MOTION_H
#define BIZCARD_MOTION_H

#include <cstddef>
#include <cstdint>

#include "../diag/dump_target.h"
#include "../frame_view.h"
#include "bizcard_analysis.h"
#include "reduce_places.h"

namespace bizcard {

inline constexpr int32_t kMaxMotionRegions = BIZCARD_MAX_MOTION_REGIONS;

// The part of the frames examined, in frame pixels; at least BIZCARD_LOCATE_MIN_SIDE each way.
struct MotionArea {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
};

struct MotionSettings {
  double noiseFactor;     // > 0
  double minRegionShare;  // 0 to 1
  double driftTolerance;  // >= 0
};

// A rectangle of frame pixels, right and bottom one past the last.
struct MotionRegion {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct MotionFigures {
  bool moved;
  bool steady;
  double movedShare;                        // places in the regions kept over the places examined
  int32_t regionCount;                      // regions kept, at most kMaxMotionRegions
  MotionRegion regions[kMaxMotionRegions];  // largest first
  double brightnessShift;                   // grey levels, at the area's mean level
  double gain;
  double noise;  // one pixel's difference between the frames, grey levels
  int32_t scale;
  bool memoryRefused;  // nothing was measured
};

// A frame's places, as the measure reads them, for a caller that keeps them between calls
// (the capture trigger): the bytes of a grid's three planes, and the planes laid out from
// `bytes` (aligned for a uint16_t) in that many bytes.
size_t PlanesBytes(const PlaceGrid& grid);
PlacePlanes PlanesAt(void* bytes, const PlaceGrid& grid);

// Reads `area` of `frame` into `out`, planes of PlaceGridOf(area.width, area.height); false,
// and nothing read, when the working memory was refused.
bool ReduceForMotion(const FrameView& frame, const MotionArea& area, const PlacePlanes& out);

// What MeasureMotion answers, from the places of both frames as ReduceForMotion read them.
void MeasureReducedMotion(const PlacePlanes& current, const PlacePlanes& previous,
                          const MotionArea& area, const MotionSettings& settings,
                          const DumpTarget& dumps, MotionFigures* figures);

// Measures what moved from `previous` to `current` (frames of one size that the locator's
// limits take) inside `area`, and fills `figures`.
void MeasureMotion(const FrameView& current, const FrameView& previous, const MotionArea& area,
                   const MotionSettings& settings, const DumpTarget& dumps, MotionFigures* figures);

}  // namespace bizcard

#endif  // BIZCARD_MOTION_H
