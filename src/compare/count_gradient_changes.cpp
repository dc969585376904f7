// count_gradient_changes.cpp -- CountGradientChanges: where the horizontal edges differ.
#include "reduced_planes.h"

namespace bizcard {
namespace {

inline constexpr int32_t kWindowMargin = 10;
inline constexpr int32_t kGradientTolerance = 10;  // a difference of exactly 10 is no change

}  // namespace

GradientCount CountGradientChanges(const uint8_t* smoothedCurrent, const uint8_t* smoothedPrevious,
                                   int32_t width, int32_t height, int32_t firstColumn) {
  GradientCount count{0, 0};
  const int32_t lastColumn = width - 1 - kWindowMargin;
  const int32_t lastRow = height - 1 - kWindowMargin;
  if (firstColumn > lastColumn) {
    return count;
  }
  const size_t stride = static_cast<size_t>(width);
  const int32_t placesPerRow = lastColumn - firstColumn + 1;
  for (int32_t y = kWindowMargin; y <= lastRow; ++y) {
    const uint8_t* a = smoothedCurrent + static_cast<size_t>(y) * stride;
    const uint8_t* b = smoothedPrevious + static_cast<size_t>(y) * stride;
    int32_t changedInRow = 0;
    for (int32_t x = firstColumn; x <= lastColumn; ++x) {
      int32_t ga = a[x] - a[x - 1];
      int32_t gb = b[x] - b[x - 1];
      ga = ga < 0 ? -ga : ga;
      gb = gb < 0 ? -gb : gb;
      int32_t d = ga - gb;
      d = d < 0 ? -d : d;
      changedInRow += d > kGradientTolerance ? 1 : 0;
    }
    count.changed += changedInRow;
    count.compared += placesPerRow;
  }
  return count;
}

}  // namespace bizcard
