// component_map_test.cpp -- the component picture: the copied block, rejected components
// erased, accepted boxes outlined, and boxes reaching into the labelling margin clamped.
#include "presence/component_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "presence/component_records.h"

namespace {

using bizcard::Component;
using bizcard::ComponentSet;
using bizcard::PixelPoint;
using bizcard_test::MakeSet;
using bizcard_test::Record;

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
  std::vector<Component> records = {Record(12, 12, 10, 8, 20), Record(14, 12, 12, 13, 3)};
  records[1].points = rejectedPoints;
  records[1].rejected = 1;
  ComponentSet set = MakeSet(records);
  bizcard::PaintComponentMap(set, edges.data(), kW, kH, map.data());

  std::vector<uint8_t> expected(size_t(kW) * kH, 255);
  auto put = [&](int32_t x, int32_t y, uint8_t v) { expected[size_t(y) * kW + size_t(x)] = v; };
  put(15, 28, 0);
  put(22, 20, 77);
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
  EXPECT_EQ(Map(30, 30), 255);  // the corner, from the fill
  EXPECT_EQ(Map(31, 20), 255);
  EXPECT_EQ(Map(20, 31), 255);
  EXPECT_EQ(Map(9, 20), 255);
}

}  // namespace
