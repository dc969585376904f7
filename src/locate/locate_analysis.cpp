// locate_analysis.cpp -- the card locator's course: reduce, trace, join, measure, order
#include "locate.h"

namespace bizcard {

bool IsTooSmallToLocate(int32_t width, int32_t height) {
  return width < kLocateMinSide || height < kLocateMinSide;
}

bool IsLocatableSize(int32_t width, int32_t height) {
  return !IsTooSmallToLocate(width, height) && width <= kLocateMaxWidth &&
         height <= kLocateMaxHeight &&
         static_cast<int64_t>(width) * height <= kLocateMaxPixels;
}

void LocateCards(const FrameView& frame, const LocateSettings& settings, const DumpTarget& dumps,
                 LocateFigures* figures) {
  (void)frame;
  (void)settings;
  (void)dumps;
  *figures = LocateFigures{};
  figures->miss = LocateMiss::kNotFourSides;
  figures->scale = 1;
}

}  // namespace bizcard
