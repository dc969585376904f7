// moved_places.cpp -- the test of every place, portable build, and the rows' tallies
#include "moved_places.h"

#include <algorithm>
#include <cmath>

#include "motion_tuning.h"

namespace bizcard {
namespace {

constexpr double kOne = 1 << kGainBits;
constexpr int32_t kLeast16 = -32768;
constexpr int32_t kMost16 = 32767;

// Level v of a frame taken to the midway level on the line d = offset + slope * m: (2 v +
// offset) / (2 - slope). The slope is held to a gain within 1/4 to 4 and the offset to twice
// the levels' range, so the gain is below 2.5 in kGainBits fixed point and the offset within
// 16 bits.
void Midway(double offset, double slope, uint16_t* gain, int16_t* shift) {
  *gain = static_cast<uint16_t>(std::lround(kOne * 2 / (2 - slope)));
  *shift = static_cast<int16_t>(std::lround(offset / (2 - slope)));
}

inline int32_t Taken(uint16_t level, uint16_t gain, int16_t offset) {
  return static_cast<int32_t>((static_cast<uint32_t>(level) << kLevelBits) * gain >> 16) + offset;
}

inline int32_t Saturated(int32_t v) {
  return std::clamp(v, kLeast16, kMost16);
}

// Runs of marks in one row: places marked whose left neighbour is not.
BIZCARD_WIDER_VECTORS
size_t RunsInRow(const uint8_t* moved, size_t count) {
  size_t runs = moved[0];
  for (size_t j = 1; j < count; ++j) {
    runs += static_cast<size_t>(moved[j] & (moved[j - 1] ^ 1));
  }
  return runs;
}

// The marks of places from..from + count - 1. Restrict: the marks are bytes, which could
// otherwise be any of the planes, and the test copied, since they could be it too.
void MarkInner(const uint16_t* __restrict pLevel, const uint16_t* __restrict pLowest,
               const uint16_t* __restrict pHighest, const uint16_t* __restrict qLevel,
               const uint16_t* __restrict qLowest, const uint16_t* __restrict qHighest, size_t from,
               size_t count, const ShakeTest& test, uint8_t* __restrict moved) {
  const ShakeTest t = test;
  for (size_t i = from; i < from + count; ++i) {
    const int32_t p = Taken(pLevel[i], t.gainPrevious, t.offsetPrevious);
    const int32_t pLow =
        Saturated(Taken(pLowest[i], t.gainPrevious, t.offsetPrevious) - t.allowance);
    const int32_t pHigh =
        Saturated(Taken(pHighest[i], t.gainPrevious, t.offsetPrevious) + t.allowance);
    const int32_t q = Taken(qLevel[i], t.gainCurrent, t.offsetCurrent);
    const int32_t qLow = Saturated(Taken(qLowest[i], t.gainCurrent, t.offsetCurrent) - t.allowance);
    const int32_t qHigh =
        Saturated(Taken(qHighest[i], t.gainCurrent, t.offsetCurrent) + t.allowance);
    // Bitwise, not short-circuit: a loop without branches is one the compiler can widen.
    const int32_t explained = (static_cast<int32_t>(q >= pLow) & static_cast<int32_t>(q <= pHigh)) |
                              (static_cast<int32_t>(p >= qLow) & static_cast<int32_t>(p <= qHigh));
    moved[i] = static_cast<uint8_t>(explained ^ 1);
  }
}

}  // namespace

ShakeTest ShakeTestOf(const BrightnessFit& fit, double noiseFactor) {
  ShakeTest t{};
  Midway(fit.offset, fit.slope, &t.gainPrevious, &t.offsetPrevious);
  Midway(-fit.offset, -fit.slope, &t.gainCurrent, &t.offsetCurrent);
  // A factor so large that it explains every difference is held where the sums saturate.
  const double allowance = noiseFactor * std::max(fit.noise, kMinPlaceNoise);
  t.allowance = static_cast<int16_t>(std::lround(std::min(allowance, double{kMostAllowance})));
  return t;
}

void MarkMovedRowPortable(const PlacePlanes& previous, const PlacePlanes& current, size_t from,
                          size_t count, const ShakeTest& t, uint8_t* moved) {
  MarkInner(previous.level, previous.low, previous.high, current.level, current.low, current.high,
            from, count, t, moved);
}

size_t MarkMovedPlaces(const PlacePlanes& previous, const PlacePlanes& current,
                       const PlaceGrid& grid, const ShakeTest& test, MarkMovedRow kernel,
                       uint8_t* moved) {
  const auto columns = static_cast<size_t>(grid.columns);
  size_t runs = 0;
  for (size_t i = 0; i < static_cast<size_t>(grid.rows); ++i) {
    kernel(previous, current, i * columns, columns, test, moved);
    runs += RunsInRow(moved + i * columns, columns);
  }
  return runs;
}

void DrawDifference(const PlacePlanes& previous, const PlacePlanes& current, size_t count,
                    const ShakeTest& t, uint8_t* picture) {
  for (size_t i = 0; i < count; ++i) {
    const int32_t p = Taken(previous.level[i], t.gainPrevious, t.offsetPrevious);
    const int32_t q = Taken(current.level[i], t.gainCurrent, t.offsetCurrent);
    picture[i] = static_cast<uint8_t>(std::clamp(128 + (q - p) / kUnitsPerLevel, 0, 255));
  }
}

}  // namespace bizcard
