// motion_options.h -- the motion measure's options as its analysis takes them
//
// Shared by bizcard_motion and the capture trigger, which reads frames into places itself and
// must examine the same area with the same settings.
#ifndef BIZCARD_MOTION_OPTIONS_H
#define BIZCARD_MOTION_OPTIONS_H

#include <cstdint>

#include "../motion/motion.h"
#include "bizcard_analysis.h"

namespace bizcard {

// The area examined: the whole frame for all four 0; refused when it reaches outside the
// frame or holds fewer than BIZCARD_LOCATE_MIN_SIDE pixels either way.
inline bool AreaOf(const bizcard_motion_options* o, int width, int height, MotionArea* area) {
  if (o == nullptr ||
      (o->area.left == 0 && o->area.top == 0 && o->area.right == 0 && o->area.bottom == 0)) {
    *area = MotionArea{0, 0, width, height};
    return true;
  }
  const bizcard_rect a = o->area;
  if (a.left < 0 || a.top < 0 || a.right > width || a.bottom > height) {
    return false;
  }
  // The right and bottom sides may lie anywhere below the frame's: differences in 64 bits.
  if (int64_t{a.right} - a.left < BIZCARD_LOCATE_MIN_SIDE ||
      int64_t{a.bottom} - a.top < BIZCARD_LOCATE_MIN_SIDE) {
    return false;
  }
  *area = MotionArea{a.left, a.top, a.right - a.left, a.bottom - a.top};
  return true;
}

inline MotionSettings SettingsOf(const bizcard_motion_options* o) {
  if (o == nullptr) {
    return MotionSettings{BIZCARD_MOTION_NOISE_FACTOR, BIZCARD_MOTION_MIN_REGION_SHARE,
                          BIZCARD_MOTION_DRIFT_TOLERANCE};
  }
  return MotionSettings{o->noise_factor, o->min_region_share, o->drift_tolerance};
}

}  // namespace bizcard

#endif  // BIZCARD_MOTION_OPTIONS_H
