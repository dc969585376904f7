// count_gradient_changes.cpp -- CountGradientChanges: where the horizontal edges differ.
//
// Every quantity here fits a byte (gradients and their difference lie in 0..255), so the
// inner loop works on unsigned bytes with no branches: the vectoriser handles sixteen or more
// places at a time.
#include <algorithm>

#include "../wider_vectors.h"
#include "reduced_planes.h"

namespace bizcard {
namespace {

inline constexpr int32_t kWindowMargin = 10;
inline constexpr uint8_t kGradientTolerance = 10;  // a difference of exactly 10 is no change
inline constexpr size_t kPlacesPerByteCount = 255;

// The larger less the smaller: byte maximum, minimum and subtraction, all plain vector
// instructions.
inline uint8_t AbsoluteDifference(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>(std::max(a, b) - std::min(a, b));
}

// Rows 10 .. lastRow, `places` places from column `first` of each: the number that changed.
BIZCARD_WIDER_VECTORS
int32_t CountChangedPlaces(const uint8_t* smoothedCurrent, const uint8_t* smoothedPrevious,
                           size_t stride, size_t first, size_t places, int32_t lastRow) {
  int32_t changed = 0;
  for (int32_t y = kWindowMargin; y <= lastRow; ++y) {
    // a[i] and b[i] are the cells left of place i; a[i + 1] and b[i + 1] the places.
    const uint8_t* a = smoothedCurrent + static_cast<size_t>(y) * stride + first - 1;
    const uint8_t* b = smoothedPrevious + static_cast<size_t>(y) * stride + first - 1;
    // Counted in bytes, 255 places at a time: each partial count fits, and byte lanes keep
    // the loop at full vector width.
    uint32_t changedInRow = 0;
    for (size_t start = 0; start < places; start += kPlacesPerByteCount) {
      const size_t end =
          places - start < kPlacesPerByteCount ? places : start + kPlacesPerByteCount;
      uint8_t changedInRun = 0;
      for (size_t i = start; i < end; ++i) {
        const uint8_t ga = AbsoluteDifference(a[i + 1], a[i]);
        const uint8_t gb = AbsoluteDifference(b[i + 1], b[i]);
        changedInRun =
            static_cast<uint8_t>(changedInRun + (AbsoluteDifference(ga, gb) > kGradientTolerance));
      }
      changedInRow += changedInRun;
    }
    changed += static_cast<int32_t>(changedInRow);
  }
  return changed;
}

}  // namespace

GradientCount CountGradientChanges(const uint8_t* smoothedCurrent, const uint8_t* smoothedPrevious,
                                   int32_t width, int32_t height, int32_t firstColumn) {
  GradientCount count{0, 0};
  const int32_t lastColumn = width - 1 - kWindowMargin;
  const int32_t lastRow = height - 1 - kWindowMargin;
  if (firstColumn > lastColumn) {
    return count;
  }
  const size_t places = static_cast<size_t>(lastColumn - firstColumn) + 1;
  count.changed = CountChangedPlaces(smoothedCurrent, smoothedPrevious, static_cast<size_t>(width),
                                     static_cast<size_t>(firstColumn), places, lastRow);
  const int32_t rows = lastRow >= kWindowMargin ? lastRow - kWindowMargin + 1 : 0;
  count.compared = rows * static_cast<int32_t>(places);
  return count;
}

}  // namespace bizcard
