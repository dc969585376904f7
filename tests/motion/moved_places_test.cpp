// moved_places_test.cpp -- the rule that marks a place moved, and its two builds
#include "motion/moved_places.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cpu_features.h"
#include "motion/motion_tuning.h"

namespace bizcard {
namespace {

// Checks the marking of moved places in three steps: how a brightness fit becomes a ShakeTest, how
// that test decides for a single place, and whether the portable and AVX2 kernels agree on random
// rows. Planes owns the level, low and high values of one frame, and View lends pointers into
// them, which hold only until a vector is resized. Both the portable rule and the test's figures
// are checked with the frames swapped, since the order of the frames must not change what moved.
struct Planes {
  std::vector<uint16_t> level, low, high;
  explicit Planes(size_t count) : level(count), low(count), high(count) {}
  PlacePlanes View() { return PlacePlanes{level.data(), low.data(), high.data()}; }
};

TEST(MovedPlaces, TheSwappedLineGivesTheSwappedTest) {
  const BrightnessFit fit{37.5, 0.21, 1800.0, 9.0};
  const BrightnessFit swapped{-37.5, -0.21, 1800.0, 9.0};
  const ShakeTest t = ShakeTestOf(fit, 4.0);
  const ShakeTest u = ShakeTestOf(swapped, 4.0);
  // Equality is exact here: swapping the frames must exchange the two lines without any rounding
  // difference.
  EXPECT_EQ(t.gainPrevious, u.gainCurrent);
  EXPECT_EQ(t.offsetPrevious, u.offsetCurrent);
  EXPECT_EQ(t.gainCurrent, u.gainPrevious);
  EXPECT_EQ(t.offsetCurrent, u.offsetPrevious);
  EXPECT_EQ(t.allowance, u.allowance);
  // The noise of 9 times the factor of 4.
  EXPECT_EQ(t.allowance, 36);
  // Too little noise is taken as the least the test allows for; a huge factor saturates.
  EXPECT_EQ(ShakeTestOf(BrightnessFit{0, 0, 0, 0}, 4.0).allowance, 4 * kMinPlaceNoise);
  EXPECT_EQ(ShakeTestOf(BrightnessFit{0, 0, 5.0, 0}, 1e300).allowance, kMostAllowance);
}

TEST(MovedPlaces, APlaceMovesOnlyWhereNeitherFrameExplainsTheOther) {
  // No brightness change, an allowance of 8 units. The previous place at 1000 in 990..1010.
  const ShakeTest t = ShakeTestOf(BrightnessFit{0, 0, 1000, 2.0}, 2.0);
  // Noise 2 times factor 2 would give only 4. The 8 comes from the least noise, kMinPlaceNoise, so
  // the rows below depend on that constant.
  ASSERT_EQ(t.allowance, 8);
  // The previous range widened by 8 is 982 to 1018, hence the rows at 1018, 1019 and 981. The
  // other way round, a current range starting at 1008 reaches down to the previous level of 1000,
  // and one starting at 1009 does not. A place is marked only if both ways fail.
  const struct {
    const char* name;
    uint16_t level, low, high;
    uint8_t moved;
  } rows[] = {
      {"inside the previous range", 1009, 1009, 1009, 0},
      {"on the range and the allowance", 1018, 1018, 1018, 0},
      {"one past them", 1019, 1019, 1019, 1},
      {"below them", 981, 981, 981, 1},
      {"past them, but its own range reaches back", 1030, 992, 1040, 0},
      {"past them, its range short of the previous level", 1030, 1009, 1040, 1},
      {"its range within the allowance of the previous level", 1030, 1008, 1040, 0},
  };
  for (const auto& r : rows) {
    Planes previous(1), current(1);
    previous.level = {1000};
    previous.low = {990};
    previous.high = {1010};
    current.level = {r.level};
    current.low = {r.low};
    current.high = {r.high};
    // Starting from 7, neither mark, shows that the first call writes its answer even where that
    // is 0.
    uint8_t moved = 7;
    MarkMovedRowPortable(previous.View(), current.View(), 0, 1, t, &moved);
    EXPECT_EQ(moved, r.moved) << r.name;
    // The same with the frames swapped, on the swapped test.
    const ShakeTest swapped{t.gainCurrent, t.offsetCurrent, t.gainPrevious, t.offsetPrevious,
                            t.allowance};
    MarkMovedRowPortable(current.View(), previous.View(), 0, 1, swapped, &moved);
    EXPECT_EQ(moved, r.moved) << r.name << ", swapped";
  }
}

TEST(MovedPlaces, TheKernelBuildsMarkAlike) {
#if BIZCARD_AVX2_KERNELS
  // Calling the AVX2 build on a processor without it would end the program on an illegal
  // instruction.
  if (!CpuHasAvx2()) {
    GTEST_SKIP() << "no AVX2 here";
  }
  // Random planes and lines, the gain at its bounds and the allowance saturating among them.
  std::mt19937 random(17);
  const BrightnessFit fits[] = {{0, 0, 3, 0},       {400, 0.6, 0, 0},    {-8160, 1.2, 5, 0},
                                {8160, -1.2, 5, 0}, {-100, -0.3, 40, 0}, {0, 0, 2000, 0}};
  for (const BrightnessFit& fit : fits) {
    // The fits all have noise 0, so the allowance follows from the least noise and this factor
    // alone.
    for (double factor : {0.5, 4.0, 1e9}) {
      const ShakeTest t = ShakeTestOf(fit, factor);
      // The counts lie on and beside multiples of 32, where a loop over whole vectors hands over
      // to the rest; 481 is 15 * 32 + 1.
      for (size_t count : {1, 31, 32, 33, 63, 64, 65, 100, 481}) {
        // Three extra places let the row start at index 3, so the kernels also meet data that is
        // not aligned to a vector.
        Planes previous(count + 3), current(count + 3);
        for (Planes* planes : {&previous, &current}) {
          for (size_t i = 0; i < count + 3; ++i) {
            const auto a = static_cast<uint16_t>(random() % (kMaxUnits + 1));
            const auto b = static_cast<uint16_t>(random() % (kMaxUnits + 1));
            const auto c = static_cast<uint16_t>(random() % (kMaxUnits + 1));
            planes->low[i] = std::min({a, b, c});
            planes->high[i] = std::max({a, b, c});
            // The sum less the smallest and the largest leaves the middle one, so low <= level <=
            // high holds: 5, 9 and 7 give 21 - 5 - 9 = 7.
            planes->level[i] = static_cast<uint16_t>(a + b + c - planes->low[i] - planes->high[i]);
          }
        }
        // The filler 9 is no mark, and the vectors are compared whole, so a place written by only
        // one build shows up as well.
        std::vector<uint8_t> x(count + 3, 9), y(count + 3, 9);
        MarkMovedRowPortable(previous.View(), current.View(), 3, count, t, x.data());
        MarkMovedRowAvx2(previous.View(), current.View(), 3, count, t, y.data());
        ASSERT_EQ(x, y) << count << " places, factor " << factor << ", slope " << fit.slope;
      }
    }
  }
#else
  // Skipping keeps a build without AVX2 kernels from reporting a comparison it never made.
  GTEST_SKIP() << "this build has the portable kernels only";
#endif
}

}  // namespace
}  // namespace bizcard
