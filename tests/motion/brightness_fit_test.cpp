// brightness_fit_test.cpp -- the gain, the offset and the noise of a pair of planes of places
#include "motion/brightness_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "motion/motion_tuning.h"

namespace bizcard {
namespace {

constexpr PlaceGrid kGrid{160, 120, 4, 2};

struct Planes {
  std::vector<uint16_t> level, low, high;
  Planes() : level(PlaceCount(kGrid)), low(PlaceCount(kGrid)), high(PlaceCount(kGrid)) {}
  PlacePlanes View() { return PlacePlanes{level.data(), low.data(), high.data()}; }
};

uint16_t Clamped(double v) {
  return static_cast<uint16_t>(std::clamp(std::lround(v), 0L, static_cast<long>(kMaxUnits)));
}

// A pair of planes: a picture of levels from about 30 to 220 grey, half of it plain (narrow
// shake ranges) and half textured, taken again with `gain` and `offset` (grey levels) and
// noise of `noise` units; `moved` of the places (a block from the top-left) get other levels.
struct Pair {
  Planes previous;
  Planes current;
};

Pair MakePair(double gain, double offset, double noise, double moved, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, noise);
  std::uniform_real_distribution<double> anyLevel(0.0, kMaxUnits);
  Pair pair;
  const size_t places = PlaceCount(kGrid);
  const auto movedRows = static_cast<size_t>(moved * kGrid.rows);
  for (size_t i = 0; i < places; ++i) {
    const size_t row = i / static_cast<size_t>(kGrid.columns);
    const size_t column = i % static_cast<size_t>(kGrid.columns);
    const double base = 16.0 * (30.0 + 190.0 * static_cast<double>(column) / kGrid.columns);
    const double width = row % 2 == 0 ? 8.0 : 400.0;
    const double p = base + normal(random) / std::sqrt(2.0);
    double q = gain * base + 16.0 * offset + normal(random) / std::sqrt(2.0);
    if (row < movedRows) {
      q = anyLevel(random);
    }
    pair.previous.level[i] = Clamped(p);
    pair.previous.low[i] = Clamped(p - width);
    pair.previous.high[i] = Clamped(p + width);
    pair.current.level[i] = Clamped(q);
    pair.current.low[i] = Clamped(q - width);
    pair.current.high[i] = Clamped(q + width);
  }
  return pair;
}

BrightnessFit Fit(Pair& pair, bool swapped = false) {
  std::vector<uint32_t> work(FitWorkBytes(kGrid) / sizeof(uint32_t) + 1);
  return swapped ? FitBrightness(pair.current.View(), pair.previous.View(), kGrid, work.data())
                 : FitBrightness(pair.previous.View(), pair.current.View(), kGrid, work.data());
}

TEST(BrightnessFit, FindsTheGainOffsetAndNoiseWithMotionOverAThird) {
  const struct {
    double gain, offset, noise, moved;
  } rows[] = {
      {1.0, 0.0, 6.0, 0.0},    {1.0, 10.0, 6.0, 0.35}, {1.2, 0.0, 6.0, 0.35},
      {0.8, -5.0, 12.0, 0.35}, {1.0, 3.0, 30.0, 0.2},  {1.1, 2.0, 3.0, 0.45},
  };
  uint32_t seed = 1;
  for (const auto& r : rows) {
    const std::string what = "gain " + std::to_string(r.gain) + ", offset " +
                             std::to_string(r.offset) + ", moved " + std::to_string(r.moved);
    Pair pair = MakePair(r.gain, r.offset, r.noise, r.moved, seed++);
    const BrightnessFit fit = Fit(pair);
    EXPECT_NEAR(GainOf(fit), r.gain, 0.01) << what;
    // At the mean level the current frame is brighter by (gain - 1) p + offset, p its level.
    const double meanPrevious = fit.meanLevel - ShiftOf(fit) / 2;
    EXPECT_NEAR(ShiftOf(fit), (r.gain - 1) * meanPrevious + 16.0 * r.offset, 4.0) << what;
    EXPECT_NEAR(fit.noise, r.noise, 0.2 * r.noise) << what;
  }
}

TEST(BrightnessFit, SwappedFramesGiveTheLineNegatedToTheBit) {
  for (double gain : {1.0, 1.25, 0.7}) {
    Pair pair = MakePair(gain, 4.0, 8.0, 0.3, 9);
    const BrightnessFit forward = Fit(pair);
    const BrightnessFit backward = Fit(pair, true);
    EXPECT_EQ(backward.offset, -forward.offset) << gain;
    EXPECT_EQ(backward.slope, -forward.slope) << gain;
    EXPECT_EQ(backward.meanLevel, forward.meanLevel) << gain;
    EXPECT_EQ(backward.noise, forward.noise) << gain;
    EXPECT_EQ(ShiftOf(backward), -ShiftOf(forward)) << gain;
  }
}

TEST(BrightnessFit, APlainPictureGetsAnOffsetAlone) {
  // One level everywhere: a gain cannot be told from an offset, and the whole change is the
  // offset.
  Pair pair;
  std::fill(pair.previous.level.begin(), pair.previous.level.end(), 1600);
  std::fill(pair.current.level.begin(), pair.current.level.end(), 1648);
  for (Planes* planes : {&pair.previous, &pair.current}) {
    planes->low = planes->level;
    planes->high = planes->level;
  }
  const BrightnessFit fit = Fit(pair);
  EXPECT_EQ(fit.slope, 0.0);
  EXPECT_EQ(fit.offset, 48.0);
  EXPECT_EQ(ShiftOf(fit), 48.0);
  EXPECT_LT(fit.noise, 1.0);
}

TEST(BrightnessFit, TheGainIsHeldWithinItsBounds) {
  // Levels four times as dark or ten times as bright: the gain stops at 1/4 and 4.
  for (double gain : {0.1, 10.0}) {
    Pair pair = MakePair(gain, 0.0, 2.0, 0.0, 3);
    const BrightnessFit fit = Fit(pair);
    EXPECT_LE(std::fabs(fit.slope), kMaxFitSlope) << gain;
    EXPECT_GE(GainOf(fit), 0.25 - 1e-12) << gain;
    EXPECT_LE(GainOf(fit), 4.0 + 1e-12) << gain;
  }
}

}  // namespace
}  // namespace bizcard
