// screen_failure.h -- why screening turned a component down
//
// Screening (screen_components.h) tries its conditions in the order listed here and records
// the first one a component fails. The record of every component (label_components.h) and
// the figures of the analysis (analysis.h) both carry it, hence a header of its own.
#ifndef BIZCARD_SCREEN_FAILURE_H
#define BIZCARD_SCREEN_FAILURE_H

#include <cstdint>

namespace bizcard {

enum class ScreenFailure : uint8_t {
  kNone,         // passed every condition, or not rejected yet
  kNotScreened,  // screening did not run (inner area too small); figures only
  kTooThin,      // box narrower or lower than 3 cells
  kTooSmall,     // box area below 20 cells
  kSpansView,    // wider than 50 % and taller than 80 % of the inner block
  kTooLarge,     // box area above 70 % of the inner area
  kTooTall,      // box height above twice its width
  kTooSparse,    // its cells fill less than 30 % of the box
  kTooSolid,     // its cells fill 95 % of the box or more
};

}  // namespace bizcard

#endif  // BIZCARD_SCREEN_FAILURE_H
