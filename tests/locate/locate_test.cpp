// locate_test.cpp -- the card locator on painted scenes: what it finds, where, and in what order
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "bizcard_analysis.h"
#include "card_scenes.h"

namespace bizcard_test {
namespace {

struct ClearCard {
  const char* name;
  int width;
  int height;
  double longShare;  // the card's long side over the frame's width
  double degrees;
  uint8_t desk;
  uint8_t card;
};

// Printed by name: the record's padding bytes would otherwise be printed, unset.
void PrintTo(const ClearCard& card, std::ostream* out) {
  *out << card.name;
}

// Corners must land within this share of the card's diagonal.
constexpr double kCornerTolerance = 0.005;

class ClearCardTest : public ::testing::TestWithParam<ClearCard> {};

TEST_P(ClearCardTest, IsFoundWithItsCornersInOrder) {
  const ClearCard& c = GetParam();
  const double angle = c.degrees * 3.14159265358979 / 180;
  const double longSide = c.longShare * c.width;
  const Quad truth =
      CardQuad(c.width * 0.47, c.height * 0.53, longSide, std::cos(angle), std::sin(angle));
  const CardScene scene = PaintScene(c.width, c.height, c.desk, {{truth, c.card}}, 4);
  bizcard_locate_result r;
  std::vector<bizcard_card> cards;
  ASSERT_EQ(LocateIn(scene, &r, &cards), BIZCARD_JUDGED);
  EXPECT_EQ(r.answer, 1);
  ASSERT_EQ(r.card_count, 1U);
  const double diagonal = std::hypot(longSide, longSide / (85.6 / 54));
  EXPECT_LT(CornerError(truth, cards[0]), kCornerTolerance * diagonal);
  EXPECT_NEAR(cards[0].long_side / cards[0].short_side, 85.6 / 54, 0.02);
  EXPECT_GE(cards[0].score, BIZCARD_LOCATE_MIN_SCORE);
  EXPECT_LE(cards[0].score, 1.0);
  EXPECT_EQ(cards[0].cut, 0);
  EXPECT_EQ(cards[0].covered, 0);
  EXPECT_EQ(r.miss, BIZCARD_MISS_NONE);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, ClearCardTest,
    ::testing::Values(ClearCard{"webcam_light_on_dark", 640, 480, 0.35, 20, 50, 210},
                      ClearCard{"webcam_dark_on_light", 640, 480, 0.30, -35, 200, 60},
                      ClearCard{"tall_small_card", 640, 960, 0.30, 80, 90, 230},
                      ClearCard{"camera_large_card", 1280, 960, 0.55, 5, 40, 180},
                      ClearCard{"hd_faint_card", 1920, 1080, 0.25, 130, 120, 150},
                      ClearCard{"square_on", 1280, 960, 0.3, 0, 70, 220}),
    [](const ::testing::TestParamInfo<ClearCard>& scene) { return std::string(scene.param.name); });

TEST(LocateTest, ShapesOfOtherProportionsAndEmptyDesksAreNoCards) {
  const struct {
    const char* name;
    std::vector<PaintedShape> shapes;
    int expectedMiss;
  } cases[] = {
      {"empty desk", {}, BIZCARD_MISS_NOT_FOUR_SIDES},
      {"square note",
       {{CardQuad(320, 240, 150, 0.94, 0.34, 1.0), 230}},
       BIZCARD_MISS_WRONG_PROPORTION},
      {"A-series sheet",
       {{CardQuad(320, 240, 250, 0.98, 0.17, 1.414), 235}},
       BIZCARD_MISS_WRONG_PROPORTION},
      {"pen", {{CardQuad(320, 240, 300, 0.8, 0.6, 12.0), 20}}, BIZCARD_MISS_WRONG_PROPORTION},
      {"tiny card", {{CardQuad(320, 240, 40, 0.8, 0.6), 220}}, BIZCARD_MISS_TOO_SMALL},
  };
  for (const auto& c : cases) {
    const CardScene scene = PaintScene(640, 480, 60, c.shapes, 4);
    bizcard_locate_result r;
    std::vector<bizcard_card> cards;
    ASSERT_EQ(LocateIn(scene, &r, &cards), BIZCARD_JUDGED) << c.name;
    EXPECT_EQ(r.answer, 0) << c.name;
    EXPECT_EQ(r.card_count, 0U) << c.name;
    EXPECT_EQ(r.miss, c.expectedMiss) << c.name;
  }
}

TEST(LocateTest, AFrameOfLinesOfACardsShapeIsNoCardButTheCardItOutlinesIs) {
  // A grid's or a drawn frame's lines part no two surfaces: the ground inside is the ground
  // outside. Filled in, the same outline parts a card from the desk.
  const Quad outer = CardQuad(320, 240, 300, 0.94, 0.34);
  const Quad inner = CardQuad(320, 240, 300 - 8, 0.94, 0.34, (300.0 - 8) / (300 / (85.6 / 54) - 8));
  const struct {
    const char* name;
    std::vector<PaintedShape> shapes;
    int expectedAnswer;
  } cases[] = {
      {"frame of lines", {{outer, 170}, {inner, 60}}, 0},
      {"card", {{outer, 170}}, 1},
  };
  for (const auto& c : cases) {
    const CardScene scene = PaintScene(640, 480, 60, c.shapes, 3);
    bizcard_locate_result r;
    std::vector<bizcard_card> cards;
    ASSERT_EQ(LocateIn(scene, &r, &cards), BIZCARD_JUDGED) << c.name;
    EXPECT_EQ(r.answer, c.expectedAnswer) << c.name;
  }
}

TEST(LocateTest, CornersRoundedLikeACardsAreFoundAndLikeAPhonesAreNot) {
  // 85.6 x 54 mm cards are rounded by up to 3 mm (6 % of the short side); phones of a card's
  // proportion by a tenth of their width and more.
  const struct {
    const char* name;
    double proportion;
    double radiusShare;  // of the short side
    int expectedAnswer;
  } cases[] = {
      {"card, 3 mm corners", 85.6 / 54, 0.055, 1},
      {"older phone", 1.85, 0.12, 0},
      {"phone of a card's proportion", 1.7, 0.15, 0},
  };
  for (const auto& c : cases) {
    const double longSide = 260;
    const PaintedShape shape{CardQuad(330, 250, longSide, 0.94, 0.34, c.proportion), 40,
                             c.radiusShare * longSide / c.proportion};
    const CardScene scene = PaintScene(640, 480, 190, {shape}, 3);
    bizcard_locate_result r;
    std::vector<bizcard_card> cards;
    ASSERT_EQ(LocateIn(scene, &r, &cards), BIZCARD_JUDGED) << c.name;
    EXPECT_EQ(r.answer, c.expectedAnswer) << c.name;
    if (c.expectedAnswer == 0) {
      EXPECT_EQ(r.miss, BIZCARD_MISS_LOW_SCORE) << c.name;
    } else {
      ASSERT_EQ(cards.size(), 1U) << c.name;
      EXPECT_LT(CornerError(InLocatorOrder(shape.quad), cards[0]), 1.5) << c.name;
    }
  }
}

TEST(LocateTest, TurnedAndMirroredScenesMoveTheCornersAlong) {
  // Near 45 degrees no two corners tie for nearest the top-left in any turn.
  const Quad truth = CardQuad(300, 260, 260, 0.74, 0.67);
  const CardScene scene = PaintScene(640, 480, 70, {{truth, 215}}, 3);
  bizcard_locate_result r;
  std::vector<bizcard_card> before;
  ASSERT_EQ(LocateIn(scene, &r, &before), BIZCARD_JUDGED);
  ASSERT_EQ(before.size(), 1U);
  for (const Turn turn : {Turn::kQuarter, Turn::kHalf, Turn::kThreeQuarters, Turn::kMirror}) {
    Quad moved{};
    for (int k = 0; k < 4; ++k) {
      moved.corners[k] = TurnedPoint(scene, turn, before[0].corners[k]);
    }
    std::vector<bizcard_card> after;
    ASSERT_EQ(LocateIn(Turned(scene, turn), &r, &after), BIZCARD_JUDGED);
    ASSERT_EQ(after.size(), 1U) << static_cast<int>(turn);
    EXPECT_LT(CornerError(moved, after[0]), 0.3) << static_cast<int>(turn);
  }
}

TEST(LocateTest, TwoCardsApartAreBothFoundBestFirst) {
  const Quad left = CardQuad(330, 300, 300, 0.96, 0.28);
  const Quad right = CardQuad(900, 600, 280, 0.5, -0.87);
  const CardScene scene = PaintScene(1280, 960, 50, {{left, 220}, {right, 190}}, 4);
  bizcard_locate_result r;
  std::vector<bizcard_card> cards;
  ASSERT_EQ(LocateIn(scene, &r, &cards), BIZCARD_JUDGED);
  ASSERT_EQ(r.card_count, 2U);
  EXPECT_GE(cards[0].score, cards[1].score);
  const double a = std::fmin(CornerError(left, cards[0]), CornerError(left, cards[1]));
  const double b = std::fmin(CornerError(right, cards[0]), CornerError(right, cards[1]));
  EXPECT_LT(a, 2.0);
  EXPECT_LT(b, 2.0);
}

TEST(LocateTest, APrintReachingThreeEdgesLeavesTheWholeCardFound) {
  // A dark photo over 55 % of a light card, to its edges: the card's long sides are darker
  // than the desk along the photo and lighter beyond it, and the photo alone has a card's
  // size and proportion.
  const double longSide = 300;
  const double cosine = 0.94;
  const double sine = 0.34;
  const Quad card = CardQuad(320, 240, longSide, cosine, sine);
  const double shift = 0.225 * longSide;
  const Quad photo = CardQuad(320 - cosine * shift, 240 - sine * shift, 0.55 * longSide, cosine,
                              sine, 0.55 * 85.6 / 54);
  const CardScene scene = PaintScene(640, 480, 120, {{card, 210}, {photo, 40}}, 3);
  bizcard_locate_result r;
  std::vector<bizcard_card> cards;
  ASSERT_EQ(LocateIn(scene, &r, &cards), BIZCARD_JUDGED);
  ASSERT_EQ(r.card_count, 1U);
  EXPECT_LT(CornerError(card, cards[0]), 1.5);
  EXPECT_EQ(cards[0].covered, 0);
}

TEST(LocateTest, ABlurredCardInLowLightIsFoundWhole) {
  // Defocused and noisy: the edge rises over some 20 pixels, by 40 levels against noise of
  // +-12; in the reduced picture it is a cell or two wide.
  const Quad truth = CardQuad(900, 560, 620, 0.87, 0.5);
  const CardScene scene = Blurred(PaintScene(1920, 1080, 60, {{truth, 100}}, 0), 3, 3, 12);
  bizcard_locate_result r;
  std::vector<bizcard_card> cards;
  ASSERT_EQ(LocateIn(scene, &r, &cards), BIZCARD_JUDGED);
  ASSERT_EQ(r.card_count, 1U);
  EXPECT_LT(CornerError(truth, cards[0]), 0.01 * std::hypot(620, 620 / (85.6 / 54)));
  EXPECT_EQ(cards[0].covered, 0);
}

TEST(LocateTest, TwoCardsOfAPileAreBothFound) {
  // The upper card covers most of the lower one's area, corners apart: no outline of one is
  // the other seen again.
  const Quad lower = CardQuad(300, 250, 300, 0.96, 0.28);
  const Quad upper = CardQuad(370, 230, 300, 0.8, -0.6);
  const CardScene scene = PaintScene(640, 480, 50, {{lower, 150}, {upper, 220}}, 3);
  bizcard_locate_result r;
  std::vector<bizcard_card> cards;
  ASSERT_EQ(LocateIn(scene, &r, &cards), BIZCARD_JUDGED);
  ASSERT_EQ(r.card_count, 2U);
  const int top = CornerError(upper, cards[0]) < CornerError(upper, cards[1]) ? 0 : 1;
  EXPECT_LT(CornerError(upper, cards[top]), 2.0);
  EXPECT_LT(CornerError(lower, cards[1 - top]), 2.0);
  EXPECT_EQ(cards[top].covered, 0);
  EXPECT_EQ(cards[1 - top].covered, 1);
}

TEST(LocateTest, CardCutByTheFramesEdgeIsFlaggedCut) {
  // A third of the card lies beyond the right edge.
  const Quad truth = CardQuad(600, 240, 240, 0.97, 0.24);
  const CardScene scene = PaintScene(640, 480, 60, {{truth, 220}}, 3);
  bizcard_locate_result r;
  std::vector<bizcard_card> cards;
  ASSERT_EQ(LocateIn(scene, &r, &cards), BIZCARD_JUDGED);
  ASSERT_EQ(r.card_count, 1U);
  EXPECT_EQ(cards[0].cut, 1);
}

TEST(LocateTest, CapacitySmallerThanTheCountTakesTheBest) {
  const Quad left = CardQuad(330, 300, 300, 0.96, 0.28);
  const Quad right = CardQuad(900, 600, 280, 0.5, -0.87);
  const CardScene scene = PaintScene(1280, 960, 50, {{left, 220}, {right, 190}}, 4);
  std::vector<bizcard_card> all;
  bizcard_locate_result full;
  ASSERT_EQ(LocateIn(scene, &full, &all), BIZCARD_JUDGED);
  ASSERT_EQ(all.size(), 2U);
  bizcard_card one[2] = {};
  one[1].score = -7;  // a guard: must stay as it is
  bizcard_locate_result r;
  bizcard_locate_result_init(&r);
  r.cards = one;
  r.card_capacity = 1;
  const bizcard_frame frame = bizcard_packed_frame(scene.pixels.data(), scene.width, scene.height);
  ASSERT_EQ(bizcard_locate(&frame, nullptr, &r), BIZCARD_JUDGED);
  EXPECT_EQ(r.card_count, 2U);
  EXPECT_EQ(r.cards_written, 1U);
  EXPECT_EQ(one[0].score, all[0].score);
  EXPECT_EQ(one[0].corners[2].x, all[0].corners[2].x);
  EXPECT_EQ(one[1].score, -7);
}

}  // namespace
}  // namespace bizcard_test
