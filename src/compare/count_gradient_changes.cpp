// count_gradient_changes.cpp -- where the horizontal edges of one smoothed row differ, portable
//
// A place's gradient is the distance between it and the cell on its left; a place changed when
// the gradients of the two frames lie more than the tolerance apart. Every quantity here fits a
// byte (gradients and their difference lie in 0..255), so the loop works on unsigned bytes with
// no branches and the vectoriser handles sixteen or more places at a time.
#include "../bizcard_limits.h"
#include "../byte_lanes.h"
#include "row_kernels.h"

namespace bizcard {
namespace {

inline constexpr size_t kPlacesPerByteCount = 255;

}  // namespace

uint32_t CountGradientChangesPortable(const uint8_t* a, const uint8_t* b, size_t places) {
  // Counted in bytes, 255 places at a time: each partial count fits, and byte lanes keep the
  // loop at full vector width.
  uint32_t changed = 0;
  for (size_t start = 0; start < places; start += kPlacesPerByteCount) {
    const size_t end = places - start < kPlacesPerByteCount ? places : start + kPlacesPerByteCount;
    uint8_t changedInRun = 0;
    for (size_t i = start; i < end; ++i) {
      const uint8_t ga = AbsoluteDifference(a[i + 1], a[i]);
      const uint8_t gb = AbsoluteDifference(b[i + 1], b[i]);
      changedInRun =
          static_cast<uint8_t>(changedInRun + (AbsoluteDifference(ga, gb) > kGradientTolerance));
    }
    changed += changedInRun;
  }
  return changed;
}

}  // namespace bizcard
