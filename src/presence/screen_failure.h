// screen_failure.h -- why screening turned a component down
//
// Screening (screen_components.h) tries its conditions in the order listed here and records
// the first one a component fails. The record of every component (label_components.h) and
// the figures of the analysis (analysis.h) both carry it, hence a header of its own.
#ifndef BIZCARD_SCREEN_FAILURE_H
#define BIZCARD_SCREEN_FAILURE_H

#include <cstdint>

#include "bizcard_analysis.h"

namespace bizcard {

// The values are the analysis API's (bizcard_screening), so that a failure crosses as it is.
enum class ScreenFailure : uint8_t {
  kNone = BIZCARD_SCREEN_ACCEPTED,             // passed every condition, or not rejected yet
  kNotScreened = BIZCARD_SCREEN_NOT_SCREENED,  // screening did not run (inner area too small)
  kTooThin = BIZCARD_SCREEN_TOO_THIN,          // box narrower or lower than 3 cells
  kTooSmall = BIZCARD_SCREEN_TOO_SMALL,        // box area below 20 cells
  kSpansView =
      BIZCARD_SCREEN_SPANS_VIEW,         // wider than 50 % and taller than 80 % of the inner block
  kTooLarge = BIZCARD_SCREEN_TOO_LARGE,  // box area above 70 % of the inner area
  kTooTall = BIZCARD_SCREEN_TOO_TALL,    // box height above twice its width
  kTooSparse = BIZCARD_SCREEN_TOO_SPARSE,  // its cells fill less than 30 % of the box
  kTooSolid = BIZCARD_SCREEN_TOO_SOLID,    // its cells fill 95 % of the box or more
};

}  // namespace bizcard

#endif  // BIZCARD_SCREEN_FAILURE_H
