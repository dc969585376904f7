// geometry_test.cpp -- band position, reduced grid and the sizes refused
#include <gtest/gtest.h>

#include "geometry.h"

namespace {

struct GeometryCase {
  int32_t width, height;
  int32_t bandTop, reducedWidth;
  size_t planeSize;
};

TEST(Geometry, BandAndGrid) {
  const GeometryCase cases[] = {
      {640, 960, 11, 160, 160 * 235},  // the typical frame
      {640, 938, 0, 160, 160 * 235},   // the band is the whole frame
      {640, 939, 0, 160, 160 * 235},   // the last row lies outside the band
      {640, 940, 1, 160, 160 * 235},
      {641, 999, 30, 160, 160 * 235},  // the spare row lies below the band
      {642, 960, 11, 161, 161 * 235 + 1},
      {40, 940, 1, 10, 10 * 235 + 2},
      {2, 938, 0, 1, 236},
      {1, 938, 0, 0, 0},
      {0, 938, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto g = bizcard::ComputeGeometry(c.width, c.height);
    EXPECT_EQ(g.bandTop, c.bandTop) << c.width << "x" << c.height;
    EXPECT_EQ(g.reducedWidth, c.reducedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(g.reducedHeight, 235);
    EXPECT_EQ(g.planeSize, c.planeSize) << c.width << "x" << c.height;
  }
}

TEST(Geometry, RefusedSizes) {
  struct {
    int32_t width, height;
    bool accepted;
  } cases[] = {
      {2, 938, true},
      {1, 938, false},
      {0, 938, false},
      {-640, 960, false},
      {640, 937, false},
      {640, -960, false},
      {262145, 938, true},   // w = 65536, the
                             // widest accepted
      {262146, 938, false},  // w = 65537
      {INT32_MAX, 938, false},
      {640, INT32_MAX, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bizcard::IsAcceptedFrameSize(c.width, c.height), c.accepted)
        << c.width << "x" << c.height;
  }
}

}  // namespace
