// motion_course_test.cpp -- the motion measure on drawn pairs: what moves is found where it
// moved, and what is no motion (noise, brightness, a shake of the table) is not
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bizcard_analysis.h"
#include "motion/motion_scenes.h"

namespace bizcard_motion_test {
namespace {

// Runs drawn pairs of frames through bizcard_motion and compares its answer with what each pair
// was drawn to show. A Pair holds two scenes with their cameras and the expected figures. ShotOf
// paints its frames once and keeps them by name, Measure makes the call and copies out the
// regions, and the tests judge the result. The parameterised test checks one pair at a time, the
// swap test reuses the same frames in both orders, and the last two shoot their own scenes to
// sweep brightness offset and noise.
struct Pair {
  const char* name;
  int32_t width;
  int32_t height;
  Scene previous;
  Camera previousCamera;
  Scene current;
  Camera currentCamera;
  bool moved;
  bool steady;
  double shift;  // the brightness shift expected, grey levels
  double shiftSlack;
  double gain;
};

// Printed by name: the record's padding would otherwise be printed, unset.
void PrintTo(const Pair& pair, std::ostream* out) {
  *out << pair.name;
}

Scene WithCard(double x, double y, double degrees) {
  Scene s;
  s.shapes = {Card(x, y, degrees)};
  return s;
}

// A card as large in a 1920 x 1080 frame as the others are in 640 x 480.
Scene HdCard(double y) {
  Scene s;
  // The level is given only to reach the length behind it. The length is 3 * 220 = 660 pixels, as
  // 1920 is three times 640.
  s.shapes = {Card(900, y, 7, 205.0, 3 * kCardLong)};
  return s;
}

// The card is about 120 x 76 pixels, some 3% of a 640 x 480 frame. With the grain at 0 the desk
// still has the slow fall of light that the painting adds.
Scene SmallCardOnPlainDesk() {
  Scene s;
  s.grain = 0.0;
  s.shapes = {Card(400, 200, 35, 215.0, 120.0)};
  return s;
}

// The scene is taken by value, so one card scene can serve many rows of the table unchanged.
Scene Shifted(Scene s, double x, double y) {
  s.shiftX = x;
  s.shiftY = y;
  return s;
}

// Noise and seed come first here because most rows set only those; Camera itself starts with gain
// and offset.
Camera Noisy(double noise, uint32_t seed, double gain = 1.0, double offset = 0.0) {
  return Camera{gain, offset, noise, seed};
}

// Card and desk are 50 levels apart here, against 110 in the default scene, so the stronger noise
// of the dark row meets a weaker contrast.
Scene Dark(Scene s) {
  s.desk = 40.0;
  s.grain = 6.0;
  for (Shape& shape : s.shapes) {
    shape.level = 90.0;
  }
  return s;
}

// The added shapes go to the end of the list and are therefore painted over those already there:
// the hand covers the card.
Scene Added(Scene s, const std::vector<Shape>& more) {
  s.shapes.insert(s.shapes.end(), more.begin(), more.end());
  return s;
}

std::vector<Pair> Pairs() {
  const Scene desk;
  const Scene card = WithCard(320, 240, 20);
  // The two cameras differ only in their seed. With one seed for both, the noise would be the same
  // in both frames and cancel in their difference.
  const Camera one = Noisy(2, 1);
  const Camera two = Noisy(2, 2);
  // After the cameras each row gives moved, steady, shift, slack and gain. So "brightness_plus_5"
  // expects no motion, a steady picture and a shift between 4.5 and 5.5. A row may be neither
  // moved nor steady, as "brightness_plus_10" is. Names must be unique, since ShotOf finds the
  // frames by name alone.
  std::vector<Pair> pairs = {
      // Motion.
      {"card_placed", 640, 480, desk, one, card, two, true, false, 0, 1, 1},
      {"card_moved_10_px", 640, 480, card, one, WithCard(330, 240, 20), two, true, false, 0, 1, 1},
      {"card_moved_3_px", 640, 480, card, one, WithCard(323, 240, 20), two, true, false, 0, 1, 1},
      {"card_moved_3_px_down_hd", 1920, 1080, HdCard(500), one, HdCard(503), two, true, false, 0, 1,
       1},
      {"card_turned_5_degrees", 640, 480, card, one, WithCard(320, 240, 25), two, true, false, 0, 1,
       1},
      {"card_removed", 640, 480, card, one, desk, two, true, false, 0, 1, 1},
      {"hand_entering", 640, 480, card, one, Added(card, Hand(470, 330)), two, true, false, 0, 1,
       1},
      {"pen_sliding_at_the_edge", 640, 480, Added(card, {Pen(20, 420, 0)}), one,
       Added(card, {Pen(40, 420, 0)}), two, true, false, 0, 1, 1},
      // No motion.
      {"fresh_noise_sigma_2", 640, 480, card, one, card, two, false, true, 0, 0.5, 1},
      {"dark_camera_noise_sigma_8", 640, 480, Dark(card), Noisy(8, 1), Dark(card), Noisy(8, 2),
       false, true, 0, 1, 1},
      {"shift_1_px_across", 640, 480, card, one, Shifted(card, 1, 0), two, false, true, 0, 0.5, 1},
      {"shift_1_px_down", 640, 480, card, one, Shifted(card, 0, 1), two, false, true, 0, 0.5, 1},
      {"shift_half_px_diagonally", 640, 480, card, one, Shifted(card, 0.5, 0.5), two, false, true,
       0, 0.5, 1},
      {"brightness_plus_2", 640, 480, card, one, card, Noisy(2, 2, 1.0, 2.0), false, true, 2, 0.5,
       1},
      {"brightness_plus_5", 640, 480, card, one, card, Noisy(2, 2, 1.0, 5.0), false, true, 5, 0.5,
       1},
      {"brightness_plus_10", 640, 480, card, one, card, Noisy(2, 2, 1.0, 10.0), false, false, 10,
       0.5, 1},
      {"gain_1_2", 640, 480, card, one, card, Noisy(2, 2, 1.2), false, false, 0, 0, 1.2},
      // A small card on a plain desk: most places see one level, and the gain shows only
      // between the desk and the card.
      {"gain_0_8_small_card_plain_desk", 640, 480, SmallCardOnPlainDesk(), one,
       SmallCardOnPlainDesk(), Noisy(2, 2, 0.8, -5.0), false, false, 0, 0, 0.8},
      {"noise_gain_doubled", 640, 480, card, one, card, Noisy(4, 2), false, true, 0, 0.5, 1},
  };
  return pairs;
}

// The frames of a pair, painted once for all the tests that use them.
struct Shot {
  Grey previous;
  Grey current;
};

// The returned reference stays good while further pairs are added, because a std::map does not
// move its elements on insertion.
const Shot& ShotOf(const Pair& p) {
  static std::map<std::string, Shot> shots;
  auto found = shots.find(p.name);
  if (found == shots.end()) {
    found = shots
                .emplace(p.name, Shot{Shoot(p.width, p.height, p.previous, p.previousCamera),
                                      Shoot(p.width, p.height, p.current, p.currentCamera)})
                .first;
  }
  return found->second;
}

// The regions live in the vector; result.regions is null by the time a caller sees the run.
struct MotionRun {
  bizcard_status status;
  bizcard_motion_result result;
  std::vector<bizcard_rect> regions;
};

// The current frame comes first, as in bizcard_motion. Null options leave the measure on its
// defaults.
MotionRun Measure(const Grey& current, const Grey& previous,
                  const bizcard_motion_options* options = nullptr) {
  MotionRun run{};
  // The buffer has its full size before the call, as its address and capacity are handed over;
  // afterwards it is cut to the regions written.
  run.regions.resize(BIZCARD_MAX_MOTION_REGIONS);
  bizcard_motion_result_init(&run.result);
  run.result.regions = run.regions.data();
  run.result.region_capacity = run.regions.size();
  const bizcard_frame cf = Packed(current);
  const bizcard_frame pf = Packed(previous);
  run.status = bizcard_motion(&cf, &pf, options, &run.result);
  run.regions.resize(run.result.regions_written);
  // The pointer is cleared because a copy of the run would have its own vector, and the record
  // would still point into the old one.
  run.result.regions = nullptr;
  return run;
}

class MotionPairTest : public ::testing::TestWithParam<Pair> {};

TEST_P(MotionPairTest, GivesTheAnswerItWasDrawnFor) {
  const Pair& p = GetParam();
  const Shot& shot = ShotOf(p);
  const MotionRun run = Measure(shot.current, shot.previous);
  ASSERT_EQ(run.status, BIZCARD_JUDGED);
  const bizcard_motion_result& r = run.result;
  const std::vector<bizcard_rect>& regions = run.regions;
  const std::string figures = "moved " + std::to_string(r.moved) + ", share " +
                              std::to_string(r.moved_share) + ", regions " +
                              std::to_string(r.region_count) + ", shift " +
                              std::to_string(r.brightness_shift) + ", gain " +
                              std::to_string(r.gain) + ", noise " + std::to_string(r.noise);
  EXPECT_EQ(r.moved, p.moved ? 1 : 0) << figures;
  EXPECT_EQ(r.steady, p.steady ? 1 : 0) << figures;
  EXPECT_EQ(r.region_count > 0, p.moved) << figures;
  // Comparing exactly is sound here because the gain is a literal from the table, never a computed
  // value. With a gain, the shift depends on the level it is taken at, so only its size is
  // checked: a desk at 95 becomes 114 at gain 1.2, and 71 at gain 0.8 with offset -5.
  if (p.gain != 1.0) {
    EXPECT_NEAR(r.gain, p.gain, 0.02) << figures;
    EXPECT_GT(std::fabs(r.brightness_shift), 6.0) << figures;
  } else {
    EXPECT_NEAR(r.brightness_shift, p.shift, p.shiftSlack) << figures;
    EXPECT_NEAR(r.gain, 1.0, 0.03) << figures;
  }
  // A still pair ends here. A picture shifted by a pixel does differ along the card's edges, so
  // the box of changed pixels below would not be empty for it.
  if (!p.moved) {
    EXPECT_EQ(r.moved_share, 0.0) << figures;
    return;
  }
  // The regions cover where the pictures differ, and not much more.
  const Box truth = ChangedBox(p.width, p.height, p.previous, p.current, 8.0);
  ASSERT_FALSE(regions.empty());
  // One change may come back as several regions, so their common bounding box is compared: 10,20 -
  // 50,60 and 40,5 - 90,30 join to 10,5 - 90,60.
  bizcard_rect all = regions[0];
  for (size_t k = 1; k < regions.size(); ++k) {
    all = bizcard_rect{std::min(all.left, regions[k].left), std::min(all.top, regions[k].top),
                       std::max(all.right, regions[k].right),
                       std::max(all.bottom, regions[k].bottom)};
  }
  // The slack is in pixels of the frame and grows with the scale of the result: a scale of 2
  // allows 6 pixels on each side.
  const int slack = 3 * r.scale;
  const std::string where = figures + "; regions " + std::to_string(all.left) + "," +
                            std::to_string(all.top) + " - " + std::to_string(all.right) + "," +
                            std::to_string(all.bottom) + " against " + std::to_string(truth.left) +
                            "," + std::to_string(truth.top) + " - " + std::to_string(truth.right) +
                            "," + std::to_string(truth.bottom);
  // These four ask that the regions reach far enough: with the true left edge at 100 and a slack
  // of 6, the regions must start at 106 or before.
  EXPECT_LE(all.left, truth.left + slack) << where;
  EXPECT_LE(all.top, truth.top + slack) << where;
  EXPECT_GE(all.right, truth.right - slack) << where;
  EXPECT_GE(all.bottom, truth.bottom - slack) << where;
  // These four bound the other side, so that marking the whole frame does not pass: in the same
  // example the regions may not start before 94.
  EXPECT_GE(all.left, truth.left - slack) << where;
  EXPECT_GE(all.top, truth.top - slack) << where;
  EXPECT_LE(all.right, truth.right + slack) << where;
  EXPECT_LE(all.bottom, truth.bottom + slack) << where;
  EXPECT_GT(r.moved_share, 0.0) << where;
}

INSTANTIATE_TEST_SUITE_P(Pairs, MotionPairTest, ::testing::ValuesIn(Pairs()),
                         [](const ::testing::TestParamInfo<Pair>& p) {
                           // The pair's name becomes part of the test's name, so it may hold only
                           // letters, digits and underscores.
                           return std::string(p.param.name);
                         });

TEST(MotionProperties, SwappingTheFramesGivesTheSameMotion) {
  // The same places moved, so the same share and regions to the bit; the brightness the other
  // way round: the shift negated exactly, the gain inverted.
  for (const Pair& p : Pairs()) {
    const Shot& shot = ShotOf(p);
    const MotionRun forward = Measure(shot.current, shot.previous);
    const MotionRun backward = Measure(shot.previous, shot.current);
    EXPECT_EQ(backward.result.moved, forward.result.moved) << p.name;
    EXPECT_EQ(backward.result.steady, forward.result.steady) << p.name;
    // Comparing the bits is stricter than ==, which would take 0.0 and -0.0 as equal.
    EXPECT_EQ(std::bit_cast<uint64_t>(backward.result.moved_share),
              std::bit_cast<uint64_t>(forward.result.moved_share))
        << p.name;
    EXPECT_EQ(backward.result.region_count, forward.result.region_count) << p.name;
    // This has to stop the test on a mismatch, since the loop indexes both lists by the length of
    // one.
    ASSERT_EQ(backward.regions.size(), forward.regions.size()) << p.name;
    for (size_t k = 0; k < forward.regions.size(); ++k) {
      EXPECT_EQ(backward.regions[k].left, forward.regions[k].left) << p.name << " " << k;
      EXPECT_EQ(backward.regions[k].top, forward.regions[k].top) << p.name << " " << k;
      EXPECT_EQ(backward.regions[k].right, forward.regions[k].right) << p.name << " " << k;
      EXPECT_EQ(backward.regions[k].bottom, forward.regions[k].bottom) << p.name << " " << k;
    }
    EXPECT_EQ(backward.result.brightness_shift, -forward.result.brightness_shift) << p.name;
    EXPECT_EQ(backward.result.noise, forward.result.noise) << p.name;
    // The gain gets a tolerance where the shift does not: a gain and its inverse are both rounded,
    // so their product need not be exactly 1.
    EXPECT_NEAR(backward.result.gain * forward.result.gain, 1.0, 1e-12) << p.name;
  }
}

TEST(MotionProperties, APureBrightnessShiftIsReportedAndNothingMoves) {
  // Auto exposure and lamps: an offset of any size is the shift, never motion; steady while it
  // stays within the drift tolerance.
  Scene scene;
  scene.shapes = {Card(300, 250, -12), Pen(480, 120, 40)};
  const Grey previous = Shoot(640, 480, scene, Camera{1.0, 0.0, 2.0, 11});
  // At -30 the pen, painted at 30, lands around 0 and part of its noise is clipped there; it
  // covers about 0.4% of the frame. At +30 the card reaches 235, still below 255.
  for (double offset : {-30.0, -12.0, -7.0, -1.0, 1.0, 3.0, 5.0, 7.0, 12.0, 30.0}) {
    const Grey current = Shoot(640, 480, scene, Camera{1.0, offset, 2.0, 12});
    const MotionRun run = Measure(current, previous);
    ASSERT_EQ(run.status, BIZCARD_JUDGED) << offset;
    EXPECT_EQ(run.result.moved, 0) << offset;
    EXPECT_EQ(run.result.moved_share, 0.0) << offset;
    EXPECT_NEAR(run.result.brightness_shift, offset, 0.3) << offset;
    EXPECT_NEAR(run.result.gain, 1.0, 0.02) << offset;
    // Steadiness is expected from the offset drawn, not from the shift measured. An offset added
    // to the list should stay more than the 0.3 allowed above away from the tolerance, or noise
    // could decide the answer.
    EXPECT_EQ(run.result.steady, std::fabs(offset) <= BIZCARD_MOTION_DRIFT_TOLERANCE ? 1 : 0)
        << offset;
  }
}

TEST(MotionProperties, TheNoiseFollowsTheCamera) {
  // One pixel's difference between two frames of fresh noise: sigma * sqrt(2), with the
  // rounding to whole levels (1/12 a pixel) on top; the same defaults judge them all still.
  Scene scene;
  scene.shapes = {Card(320, 240, 30)};
  for (double sigma : {1.0, 2.0, 4.0, 8.0}) {
    const Grey previous = Shoot(640, 480, scene, Camera{1.0, 0.0, sigma, 21});
    const Grey current = Shoot(640, 480, scene, Camera{1.0, 0.0, sigma, 22});
    const MotionRun run = Measure(current, previous);
    // The variances of two independent frames add up. For sigma 2 this is sqrt(2 * (4 + 1/12)) =
    // 2.86, and the check accepts about 2.43 to 3.29. The rounding term matters most at sigma 1,
    // where it lifts 1.41 to 1.47.
    const double truth = std::sqrt(2 * (sigma * sigma + 1.0 / 12));
    EXPECT_NEAR(run.result.noise, truth, 0.15 * truth) << sigma;
    EXPECT_EQ(run.result.moved, 0) << sigma;
    EXPECT_EQ(run.result.steady, 1) << sigma;
  }
}

}  // namespace
}  // namespace bizcard_motion_test
