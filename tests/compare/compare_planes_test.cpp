// compare_planes_test.cpp -- block means, smoothing and the comparison dumps against the model
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "analysis.h"
#include "compare/reduced_planes.h"
#include "reference/reference_compare.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

using bizcard_test::Bytes;
using bizcard_test::ExpectedBmp;
using bizcard_test::ReadFile;

struct Planes {
  bizcard::FrameGeometry geometry;
  Bytes block;
  bizcard::ReducedPlanes planes;
};

Planes Reduce(const Bytes& current, const Bytes& previous, int32_t W, int32_t H) {
  Planes p;
  p.geometry = bizcard::ComputeGeometry(W, H);
  p.block.assign(4 * p.geometry.planeSize, 0);
  p.planes.block = p.block.data();
  p.planes.planeSize = p.geometry.planeSize;
  p.planes.width = p.geometry.reducedWidth;
  p.planes.height = p.geometry.reducedHeight;
  for (size_t k = 0; k < 4; ++k) {
    p.planes.plane[k] = p.block.data() + k * p.geometry.planeSize;
  }
  bizcard::AverageBlocks(current.data(), previous.data(), p.geometry, &p.planes);
  bizcard::SmoothNeighbours(p.planes.plane[0], p.planes.plane[2], p.planes.width, 235);
  bizcard::SmoothNeighbours(p.planes.plane[1], p.planes.plane[3], p.planes.width, 235);
  return p;
}

TEST(ComparePlanes, UniformGrey) {
  const Bytes frame = bizcard_test::UniformFrame(40, 940, 200);
  Planes p = Reduce(frame, frame, 40, 940);
  ASSERT_EQ(p.planes.width, 10);
  ASSERT_EQ(p.geometry.planeSize, 10u * 235u + 2u);
  for (int k = 0; k < 2; ++k) {
    for (int y = 0; y < 235; ++y) {
      for (int x = 0; x < 10; ++x) {
        int expected = (y <= 233 && x <= 8) ? 200 : 0;
        ASSERT_EQ(p.planes.plane[k][y * 10 + x], expected) << k << " " << y << " " << x;
      }
    }
  }
  for (int k = 2; k < 4; ++k) {
    for (int y = 0; y < 235; ++y) {
      for (int x = 0; x < 10; ++x) {
        int expected = 0;
        if (y >= 1 && y <= 233 && x >= 1 && x <= 8) {
          bool lastRow = y == 233;
          bool lastColumn = x == 8;
          expected = lastRow && lastColumn ? 75 : (lastRow || lastColumn ? 125 : 200);
        }
        ASSERT_EQ(p.planes.plane[k][y * 10 + x], expected) << k << " " << y << " " << x;
      }
    }
  }
}

TEST(ComparePlanes, NarrowFrames) {
  struct {
    int32_t width;
    int blockColumns;     // columns of plane 0 holding a mean
    int smoothedColumns;  // columns of plane 2 written
  } cases[] = {{2, 0, 0}, {5, 0, 0}, {6, 1, 0}, {9, 1, 0}, {10, 2, 1}, {13, 2, 1}, {14, 3, 2}};
  for (const auto& c : cases) {
    const Bytes frame = bizcard_test::UniformFrame(c.width, 938, 90);
    Planes p = Reduce(frame, frame, c.width, 938);
    const int32_t w = p.planes.width;
    int means = 0;
    int smoothed = 0;
    for (int x = 0; x < w; ++x) {
      means += p.planes.plane[0][100 * w + x] != 0;
      smoothed += p.planes.plane[2][100 * w + x] != 0;
    }
    EXPECT_EQ(means, c.blockColumns) << c.width;
    EXPECT_EQ(smoothed, c.smoothedColumns) << c.width;
  }
}

TEST(ComparePlanes, PixelsNeverRead) {
  // Frame column 0, columns right of 4(w - 1), rows above the band and band rows 936, 937
  // and below take no part in any plane.
  const int32_t W = 40;
  const int32_t H = 940;  // B = 1
  Bytes base = bizcard_test::RandomFrame(W, H, 7);
  Bytes poked = base;
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      bool unread = x == 0 || x >= 37 || y == 0 || y >= 937;
      if (unread) {
        poked[static_cast<size_t>(y * W + x)] ^= 0xFF;
      }
    }
  }
  Planes a = Reduce(base, base, W, H);
  Planes b = Reduce(poked, poked, W, H);
  EXPECT_EQ(a.block, b.block);
}

class CompareAgainstModel : public bizcard_test::InTempDir {};

// The smoothing leaves the target's border as it found it, whatever it held, and is the plain
// eight-neighbour mean inside; heights span more than one stretch of rows.
TEST(ComparePlanes, SmoothingKeepsTheTargetsBorder) {
  std::mt19937 random(7);
  for (const auto& [w, h] : {std::pair{3, 3}, {4, 66}, {17, 64}, {33, 65}, {70, 130}, {481, 235}}) {
    Bytes source(size_t(w) * size_t(h));
    Bytes target(source.size());
    for (auto& cell : source) {
      cell = uint8_t(random());
    }
    for (auto& cell : target) {
      cell = uint8_t(random());
    }
    const Bytes before = target;
    bizcard::SmoothNeighbours(source.data(), target.data(), w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const size_t i = size_t(y) * size_t(w) + size_t(x);
        int expected = before[i];
        if (y > 0 && y < h - 1 && x > 0 && x < w - 1) {
          int sum = 0;
          for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
              sum += (dy != 0 || dx != 0) ? source[i + size_t(dy * w + dx)] : 0;
            }
          }
          expected = sum >> 3;
        }
        ASSERT_EQ(target[i], expected) << w << " x " << h << " at " << x << ", " << y;
      }
    }
  }
}

TEST_F(CompareAgainstModel, DumpsAndVerdictsAcrossSizes) {
  const struct {
    int32_t width, height;
  } sizes[] = {{2, 938},   {5, 938},   {6, 939},   {10, 940},  {81, 941},
               {82, 999},  {83, 1000}, {158, 940}, {161, 938}, {162, 945},
               {238, 940}, {250, 960}, {642, 961}, {643, 938}, {1000, 1100}};
  uint32_t seed = 1;
  for (const auto& s : sizes) {
    const Bytes current = bizcard_test::RandomFrame(s.width, s.height, seed++);
    // The previous frame: the current one with sparse noise, so that both verdicts vary.
    Bytes previous = current;
    const Bytes noise = bizcard_test::RandomFrame(s.width, s.height, seed++);
    for (size_t i = 0; i < previous.size(); ++i) {
      if (noise[i] < 8) {
        previous[i] = noise[i];
      }
    }
    // Both kernel builds where the CPU has the wide one: the portable build must agree.
    for (const bool portable : {false, true})
      for (bool still : {false, true}) {
        bizcard::ForcePortableKernels(portable);
        auto model = bizcard_test::ReferenceCompare(current.data(), previous.data(), s.width,
                                                    s.height, still);
        bizcard::CompareFigures figures{};
        int32_t verdict =
            still ? bizcard::AnalyzeStill(current.data(), previous.data(), s.width, s.height,
                                          bizcard::kDumpsInCurrentDirectory, &figures)
                  : bizcard::AnalyzeChange(current.data(), previous.data(), s.width, s.height,
                                           bizcard::kDumpsInCurrentDirectory, &figures);
        SCOPED_TRACE(testing::Message()
                     << s.width << "x" << s.height << (still ? " still" : " change")
                     << (portable ? ", portable kernels" : ""));
        EXPECT_EQ(verdict, model.verdict);
        EXPECT_EQ(figures.changed, model.changed);
        EXPECT_EQ(figures.compared, model.compared);
        const int32_t w = model.w;
        EXPECT_EQ(ReadFile("cur.bmp"), ExpectedBmp(current.data(), s.width, s.height));
        EXPECT_EQ(ReadFile("pre.bmp"), ExpectedBmp(previous.data(), s.width, s.height));
        EXPECT_EQ(ReadFile("cg.cur.smth.bmp"), ExpectedBmp(model.plane[0].data(), w, 235));
        EXPECT_EQ(ReadFile("cg.prev.smth.bmp"), ExpectedBmp(model.plane[1].data(), w, 235));
        if (still) {
          EXPECT_EQ(ReadFile("cg.cur.smth.sth.bmp"), ExpectedBmp(model.plane[2].data(), w, 235));
          EXPECT_EQ(ReadFile("cg.prev.smth.sth.bmp"), ExpectedBmp(model.plane[3].data(), w, 235));
        } else {
          EXPECT_EQ(ReadFile("cur_change44.bmp"), ReadFile("cur.bmp"));
          EXPECT_EQ(ReadFile("pre_change44.bmp"), ReadFile("pre.bmp"));
        }
      }
  }
  bizcard::ForcePortableKernels(false);
}

}  // namespace
