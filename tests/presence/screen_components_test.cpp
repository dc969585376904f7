// screen_components_test.cpp -- the screening conditions, each at its limit and one step
// past it, the first condition failed, the inner-area limit and the verdict's 5 %.
//
// Limits are written as literal figures, not as the named constants, so that a changed
// constant fails here.
#include "presence/screen_components.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "presence/component_records.h"

namespace {

using bizcard::Component;
using bizcard::ComponentSet;
using bizcard::ScreenFailure;
using bizcard_test::MakeSet;
using bizcard_test::Record;

TEST(Screening, ConditionLimits) {
  // w = 196 (W = 782): inner block 176 x 215 = 37840 cells, so 50 % of the width is 88,
  // 80 % of the height 172 and 70 % of the area 26488, all exactly.
  const struct Case {
    const char* name;
    int32_t bw, bh, n;  // box width (right - left), height (bottom - top), cells
    ScreenFailure failure;
  } cases[] = {
      // Sides of 3 and more: a width of 3 passes this condition and fails a later one.
      {"width 3", 3, 6, 10, ScreenFailure::kTooSmall},
      {"width 2", 2, 10, 10, ScreenFailure::kTooThin},
      {"height 3", 7, 3, 10, ScreenFailure::kNone},
      {"height 2", 10, 2, 10, ScreenFailure::kTooThin},
      // An area of 20 and more; 18 is the next area below that two sides of 3 or more give.
      {"area 20", 4, 5, 10, ScreenFailure::kNone},
      {"area 18", 3, 6, 10, ScreenFailure::kTooSmall},
      {"area 16", 4, 4, 8, ScreenFailure::kTooSmall},
      // Spanning the view takes both more than 50 % of the width and more than 80 % of the
      // height.
      {"50 % wide, 80 % tall and one", 88, 173, 7612, ScreenFailure::kNone},
      {"50 % wide and one, 80 % tall", 89, 172, 7654, ScreenFailure::kNone},
      {"50 % wide and one, 80 % tall and one", 89, 173, 7698, ScreenFailure::kSpansView},
      // At most 70 % of the inner area.
      {"70 % of the inner area", 154, 172, 13244, ScreenFailure::kNone},
      {"one column more", 155, 172, 13330, ScreenFailure::kTooLarge},
      // At most twice as tall as wide.
      {"height twice the width", 10, 20, 100, ScreenFailure::kNone},
      {"height twice the width and one", 10, 21, 105, ScreenFailure::kTooTall},
      // Cells fill at least 30 % and less than 95 % of the box.
      {"fill 30 %", 10, 10, 30, ScreenFailure::kNone},
      {"fill 29 %", 10, 10, 29, ScreenFailure::kTooSparse},
      {"fill 94 %", 10, 10, 94, ScreenFailure::kNone},
      {"fill 95 %", 10, 10, 95, ScreenFailure::kTooSolid},
      // The first condition failed is the one recorded.
      {"thin and sparse", 2, 40, 10, ScreenFailure::kTooThin},
      {"spanning, large and solid", 170, 200, 34000, ScreenFailure::kSpansView},
      {"tall and sparse", 5, 40, 20, ScreenFailure::kTooTall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Component> records = {Record(12, 12, c.bw, c.bh, c.n)};
    ComponentSet set = MakeSet(records);
    const bizcard::Screening s = bizcard::ScreenComponents(&set, 196, 235);
    const bool accepted = c.failure == ScreenFailure::kNone;
    EXPECT_EQ(s.innerArea, 37840);
    EXPECT_EQ(records[0].failure, c.failure);
    EXPECT_EQ(records[0].rejected, accepted ? 0 : 1);
    EXPECT_EQ(s.acceptedCount, accepted ? 1 : 0);
    EXPECT_EQ(s.acceptedArea, accepted ? int64_t(c.bw) * c.bh : 0);
    EXPECT_EQ(s.result,
              accepted ? bizcard::ScreenResult::kAccepted : bizcard::ScreenResult::kNoneAccepted);
  }
}

TEST(Screening, FlagsSetBeforeArePassedOverAndAreasAddUp) {
  std::vector<Component> records = {Record(12, 12, 10, 10, 50), Record(30, 30, 10, 10, 50),
                                    Record(50, 50, 20, 10, 100), Record(80, 80, 2, 10, 10)};
  records[1].rejected = 1;
  ComponentSet set = MakeSet(records);
  const bizcard::Screening s = bizcard::ScreenComponents(&set, 200, 235);
  EXPECT_EQ(s.acceptedCount, 2);
  EXPECT_EQ(s.acceptedArea, 100 + 200);
  EXPECT_EQ(std::vector<int>({records[0].rejected, records[1].rejected, records[2].rejected,
                              records[3].rejected}),
            std::vector<int>({0, 1, 0, 1}));
  EXPECT_EQ(records[1].failure, ScreenFailure::kNone);  // not screened again
  EXPECT_EQ(records[3].failure, ScreenFailure::kTooThin);
}

// Inner areas below 400 cells are not screened at all.
TEST(Screening, InnerAreaLimit) {
  const struct Case {
    int32_t w, h;
    int64_t innerArea;
    bizcard::ScreenResult result;
  } cases[] = {
      {40, 40, 400, bizcard::ScreenResult::kAccepted},            // 20 x 20
      {41, 39, 399, bizcard::ScreenResult::kInnerAreaTooSmall},   // 21 x 19
      {22, 235, 430, bizcard::ScreenResult::kAccepted},           // W = 86
      {21, 235, 215, bizcard::ScreenResult::kInnerAreaTooSmall},  // W = 85
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    std::vector<Component> records = {Record(10, 10, 4, 5, 10)};
    ComponentSet set = MakeSet(records);
    const bizcard::Screening s = bizcard::ScreenComponents(&set, c.w, c.h);
    EXPECT_EQ(s.innerArea, c.innerArea);
    EXPECT_EQ(bizcard::InnerArea(c.w, c.h), c.innerArea);
    EXPECT_EQ(s.result, c.result);
    if (c.result == bizcard::ScreenResult::kInnerAreaTooSmall) {
      EXPECT_EQ(records[0].rejected, 0);  // untouched
      EXPECT_EQ(records[0].failure, ScreenFailure::kNone);
    }
  }
  std::vector<Component> records = {Record(10, 10, 4, 5, 10)};
  ComponentSet empty{0, 0, records.data(), nullptr};
  EXPECT_EQ(bizcard::ScreenComponents(&empty, 200, 235).result,
            bizcard::ScreenResult::kNoComponents);
  EXPECT_EQ(bizcard::InnerArea(65536, 235), int64_t(65516) * 215);
  EXPECT_EQ(bizcard::ScreenedBoxArea(nullptr), 0);
  EXPECT_EQ(bizcard::ScreenedBoxArea(&records[0]), 20);
}

// A card is present when the accepted boxes cover at least 5 % of the inner area.
TEST(Screening, VerdictLimit) {
  const struct Case {
    int64_t accepted, inner;
    int32_t verdict;
  } cases[] = {
      {20, 400, 1},  // exactly 5 %
      {19, 400, 0},
      {22, 430, 1},  // 5.1 %
      {21, 430, 0},  // 4.9 %
      {0, 400, 0},
      // Areas whose hundredfold passes 2^31 (the widest frames).
      {704297, int64_t(65516) * 215, 1},
      {704296, int64_t(65516) * 215, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bizcard::PresenceVerdict(c.accepted, c.inner), c.verdict)
        << c.accepted << " of " << c.inner;
  }
}

}  // namespace
