// presence_steps_test.cpp -- the detector's steps on hand-made inputs: the contrast test, the
// screening limits, the inner-area limit and verdict, and the drawing of the component picture.
#include "presence/presence_detector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using bizcard::Component;
using bizcard::ComponentSet;
using bizcard::PixelPoint;

// Each row fills a 256-bin histogram and states the whole answer. The expected t comes from
// walking down from the last bin and adding counts until the tail passes 5 % of the total or the
// first bin is reached. In the row with t = 10 the total is 1101 and 5 % is 55.05: bin 160 adds 1,
// bin 10 brings the tail to 101, and 10 just meets the limit 0 + 160 / 16.
TEST(PresenceContrast, Table) {
  const struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> bins;  // (bin, count)
    bool passed;
    // All three are -1 when fewer than two bins are filled, even if one bin holds every count.
    int32_t first, last, t;
  } cases[] = {
      {"empty", {}, false, -1, -1, -1},
      {"only bin 0 (uniform grey)", {{0, 5000}}, false, -1, -1, -1},
      {"only bin 255", {{255, 10}}, false, -1, -1, -1},
      {"span 60", {{0, 100}, {60, 100}}, false, 0, 60, 60},
      {"span 61", {{0, 100}, {61, 100}}, true, 0, 61, 61},
      {"weak tail reaches the bottom", {{0, 1000}, {200, 10}}, false, 0, 200, 0},
      {"t at first + span / 16", {{0, 1000}, {10, 100}, {160, 1}}, true, 0, 160, 10},
      {"t one below", {{0, 1000}, {9, 100}, {160, 1}}, false, 0, 160, 9},
      {"first above 0", {{40, 500}, {120, 100}}, true, 40, 120, 120},
      // The tail sum times 100 passes 2^31 before the 5 % is met in 32 bits.
      {"wide-frame totals", {{0, 5000000}, {100, 25000000}, {200, 1}}, true, 0, 200, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> histogram(256, 0);
    int32_t total = 0;
    for (auto [bin, count] : c.bins) {
      histogram[bin] = count;
      total += count;
    }
    const bizcard::EdgeContrast contrast = bizcard::TestEdgeContrast(histogram.data());
    EXPECT_EQ(contrast.passed, c.passed);
    EXPECT_EQ(contrast.total, total);
    EXPECT_EQ(contrast.first, c.first);
    EXPECT_EQ(contrast.last, c.last);
    EXPECT_EQ(contrast.t, c.t);
    EXPECT_EQ(contrast.span, c.first < 0 ? -1 : c.last - c.first);
  }
}

// bw and bh are coordinate differences, right - left and bottom - top; n is the pixel count that
// the fill limits are measured with.
struct Box {
  int32_t bw, bh, n;
};

// The set borrows the vector's storage, so the vector must outlive it and must not grow meanwhile.
// Flags set by the screening are read back through records.
ComponentSet MakeSet(std::vector<Component>& records) {
  return ComponentSet{int32_t(records.size()), 0, records.data(), nullptr};
}

// Fields not set here, rejected and points among them, keep their value-initialised state; a test
// that needs them sets them afterwards. Coordinates are narrowed to 16 bits, so they must stay
// within 0 to 65535.
Component Record(int32_t left, int32_t top, int32_t bw, int32_t bh, int32_t n) {
  Component c{};
  c.pixelCount = n;
  c.left = uint16_t(left);
  c.top = uint16_t(top);
  c.right = uint16_t(left + bw);
  c.bottom = uint16_t(top + bh);
  return c;
}

// The rows sit on both sides of a limit. With the inner area at 38700, 70 % is 27090: 179 x 151 =
// 27029 passes and 179 x 152 = 27208 does not. Both are wider than half of 180 but no taller than
// 172, 80 % of 215, so the area alone decides.
TEST(PresenceScreening, Limits) {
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

TEST(PresenceScreening, FlagsSetBeforeArePassedOverAndAreasAddUp) {
  std::vector<Component> records = {Record(12, 12, 10, 10, 50), Record(30, 30, 10, 10, 50),
                                    Record(50, 50, 20, 10, 100), Record(80, 80, 2, 10, 10)};
  // Record 1 has the same shape as the accepted record 0, so its missing 100 in the sum shows that
  // the preset flag, not the shape, keeps it out.
  records[1].rejected = 1;
  ComponentSet set = MakeSet(records);
  const bizcard::Screening s = bizcard::ScreenComponents(&set, 200, 235);
  EXPECT_EQ(s.acceptedCount, 2);
  EXPECT_EQ(s.acceptedArea, 100 + 200);
  EXPECT_EQ(std::vector<int>({records[0].rejected, records[1].rejected, records[2].rejected,
                              records[3].rejected}),
            std::vector<int>({0, 1, 0, 1}));
}

TEST(PresenceScreening, InnerAreaAndVerdictLimits) {
  std::vector<Component> records = {Record(10, 10, 4, 5, 10)};
  ComponentSet set = MakeSet(records);
  // W = 85: w = 21, inner area 215.
  EXPECT_EQ(bizcard::ScreenComponents(&set, 21, 235).result,
            bizcard::ScreenResult::kInnerAreaTooSmall);
  EXPECT_EQ(records[0].rejected, 0);
  // W = 86: w = 22, inner area 430; 22 reaches 5 %, 21 does not.
  const bizcard::Screening s = bizcard::ScreenComponents(&set, 22, 235);
  EXPECT_EQ(s.innerArea, 430);
  // 5 % of 430 is 21.5: 2200 >= 2150 holds and 2100 >= 2150 does not.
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

// Edges start as all background, 255. The map starts at 9, a value that neither the copying nor
// the drawing produces here, so a cell left unwritten shows up in the comparison.
class ComponentPicture : public ::testing::Test {
 protected:
  static constexpr int32_t kW = 40, kH = 40;
  std::vector<uint8_t> edges = std::vector<uint8_t>(size_t(kW) * kH, 255);
  std::vector<uint8_t> map = std::vector<uint8_t>(size_t(kW) * kH, 9);
  uint8_t& Edge(int32_t x, int32_t y) { return edges[size_t(y) * kW + size_t(x)]; }
  uint8_t Map(int32_t x, int32_t y) const { return map[size_t(y) * kW + size_t(x)]; }
};

TEST_F(ComponentPicture, CopiesTheBlockErasesRejectedAndOutlinesAccepted) {
  // Margin edges are not copied; (22, 20), the accepted box's corner, keeps its copied value.
  Edge(3, 3) = 0;
  Edge(35, 20) = 0;
  Edge(22, 20) = 77;
  Edge(15, 28) = 0;  // an edge outside every component stays
  PixelPoint rejectedPoints[] = {{25, 25}, {26, 25}, {14, 12}};
  for (auto p : rejectedPoints)
    Edge(p.x, p.y) = 0;
  // Order matters: the first record's box runs over columns 12 to 22 and rows 12 to 20, and the
  // second record's point (14, 12) lies on its top line. Painting in list order draws that cell
  // and then erases it.
  std::vector<Component> records = {Record(12, 12, 10, 8, 20), Record(14, 12, 12, 13, 3)};
  records[1].points = rejectedPoints;
  records[1].rejected = 1;
  ComponentSet set = MakeSet(records);
  bizcard::PaintComponentMap(set, edges.data(), kW, kH, map.data());

  std::vector<uint8_t> expected(size_t(kW) * kH, 255);
  auto put = [&](int32_t x, int32_t y, uint8_t v) { expected[size_t(y) * kW + size_t(x)] = v; };
  put(15, 28, 0);
  put(22, 20, 77);
  // The lines stop one cell short of the far corner, which is why (22, 20) still holds 77.
  for (int32_t x = 12; x < 22; ++x) {
    put(x, 12, 0);
    put(x, 20, 0);
  }
  for (int32_t y = 12; y < 20; ++y) {
    put(12, y, 0);
    put(22, y, 0);
  }
  put(14, 12, 255);  // the later, rejected component erases its point on the box's top line
  EXPECT_EQ(map, expected);
}

TEST_F(ComponentPicture, BoxesReachingTheMarginAreClamped) {
  // right = w - 3 and bottom = h - 3 are drawn in column and row w - 10 = h - 10 = 30;
  // left and top below 10 are drawn at 10.
  std::vector<Component> records = {Record(5, 6, kW - 3 - 5, kH - 3 - 6, 100)};
  ComponentSet set = MakeSet(records);
  bizcard::PaintComponentMap(set, edges.data(), kW, kH, map.data());
  for (int32_t x = 10; x < 30; ++x) {
    EXPECT_EQ(Map(x, 10), 0) << x;
    EXPECT_EQ(Map(x, 30), 0) << x;
  }
  for (int32_t y = 10; y < 30; ++y) {
    EXPECT_EQ(Map(10, y), 0) << y;
    EXPECT_EQ(Map(30, y), 0) << y;
  }
  // The copied block ends at column and row 29 and the lines stop before 30, so nothing writes
  // this cell after the fill.
  EXPECT_EQ(Map(30, 30), 255);  // the corner, from the fill
  EXPECT_EQ(Map(31, 20), 255);
  EXPECT_EQ(Map(20, 31), 255);
  EXPECT_EQ(Map(9, 20), 255);
}

}  // namespace
