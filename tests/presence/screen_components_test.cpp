// screen_components_test.cpp -- the screening limits, the inner-area limit and the verdict.
#include "presence/screen_components.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using bizcard::Component;
using bizcard::ComponentSet;

struct Box {
  int32_t bw, bh, n;
};

ComponentSet MakeSet(std::vector<Component>& records) {
  return ComponentSet{int32_t(records.size()), 0, records.data(), nullptr};
}

Component Record(int32_t left, int32_t top, int32_t bw, int32_t bh, int32_t n) {
  Component c{};
  c.pixelCount = n;
  c.left = uint16_t(left);
  c.top = uint16_t(top);
  c.right = uint16_t(left + bw);
  c.bottom = uint16_t(top + bh);
  return c;
}

TEST(Screening, Limits) {
  // w = 200 (W = 798): inner area 180 x 215 = 38700.
  const struct Case {
    const char* name;
    Box box;
    bool accepted;
  } cases[] = {
      {"4 x 5, area 20", {4, 5, 10}, true},
      {"thin: bw 2", {2, 10, 10}, false},
      {"flat: bh 2", {10, 2, 10}, false},
      {"small: area 16", {4, 4, 8}, false},
      {"bh = 2 bw", {10, 20, 100}, true},
      {"bh = 2 bw + 1", {10, 21, 105}, false},
      {"fill 30 %", {10, 10, 30}, true},
      {"fill 29 %", {10, 10, 29}, false},
      {"fill 94 %", {10, 10, 94}, true},
      {"fill 95 %", {10, 10, 95}, false},
      {"half as wide, 80 % as tall: 90 x 173", {90, 173, 7785}, true},
      {"wider than half and taller than 80 %: 91 x 173", {91, 173, 7872}, false},
      {"70 % of the inner area", {179, 151, 13515}, true},
      {"above 70 % of the inner area", {179, 152, 13604}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Component> records = {Record(12, 12, c.box.bw, c.box.bh, c.box.n)};
    ComponentSet set = MakeSet(records);
    const bizcard::Screening s = bizcard::ScreenComponents(&set, 200, 235);
    EXPECT_EQ(s.innerArea, 38700);
    EXPECT_EQ(records[0].rejected, c.accepted ? 0 : 1);
    EXPECT_EQ(s.acceptedCount, c.accepted ? 1 : 0);
    EXPECT_EQ(s.acceptedArea, c.accepted ? int64_t(c.box.bw) * c.box.bh : 0);
    EXPECT_EQ(s.result,
              c.accepted ? bizcard::ScreenResult::kAccepted : bizcard::ScreenResult::kNoneAccepted);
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
}

TEST(Screening, InnerAreaAndVerdictLimits) {
  std::vector<Component> records = {Record(10, 10, 4, 5, 10)};
  ComponentSet set = MakeSet(records);
  // W = 85: w = 21, inner area 215.
  EXPECT_EQ(bizcard::ScreenComponents(&set, 21, 235).result,
            bizcard::ScreenResult::kInnerAreaTooSmall);
  EXPECT_EQ(records[0].rejected, 0);
  // W = 86: w = 22, inner area 430; 22 reaches 5 %, 21 does not.
  const bizcard::Screening s = bizcard::ScreenComponents(&set, 22, 235);
  EXPECT_EQ(s.innerArea, 430);
  EXPECT_EQ(bizcard::PresenceVerdict(22, 430), 1);
  EXPECT_EQ(bizcard::PresenceVerdict(21, 430), 0);
  // Areas whose hundredfold passes 2^31 (the widest frames).
  EXPECT_EQ(bizcard::PresenceVerdict(30000000, int64_t(65516) * 215), 1);
  EXPECT_EQ(bizcard::InnerArea(65536, 235), int64_t(65516) * 215);

  ComponentSet empty{0, 0, records.data(), nullptr};
  EXPECT_EQ(bizcard::ScreenComponents(&empty, 200, 235).result,
            bizcard::ScreenResult::kNoComponents);
  EXPECT_EQ(bizcard::BoxArea(nullptr), 0);
  EXPECT_EQ(bizcard::BoxArea(&records[0]), 20);
}

}  // namespace
