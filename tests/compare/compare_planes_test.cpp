// compare_planes_test.cpp -- block means, smoothing and the comparison dumps against the model
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "analysis.h"
#include "compare/reduced_planes.h"
#include "compare/row_kernels.h"
#include "cpu_features.h"
#include "reference/reference_compare.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

using bizcard_test::Bytes;
using bizcard_test::ExpectedBmp;
using bizcard_test::ReadFile;

// `planes` holds raw pointers into `block`, which owns the bytes. Returning a Planes from Reduce
// builds it in place or moves the vector, so the buffer stays put and the pointers hold; in a copy
// they would still point into the original's buffer.
struct Planes {
  bizcard::FrameGeometry geometry;
  Bytes block;
  bizcard::ReducedPlanes planes;
};

// Lays the four planes end to end in one buffer, plane k starting at byte k * planeSize, and runs
// the reducing pass over them. Planes 0 and 1 come back with block means, planes 2 and 3 with the
// smoothed cells.
Planes Reduce(const Bytes& current, const Bytes& previous, int32_t W, int32_t H) {
  Planes p;
  p.geometry = bizcard::ComputeGeometry(W, H);
  // Not zero: the pass must write every byte of the four planes itself.
  p.block.assign(4 * p.geometry.planeSize, 0xA5);
  p.planes.block = p.block.data();
  p.planes.planeSize = p.geometry.planeSize;
  p.planes.width = p.geometry.reducedWidth;
  p.planes.height = p.geometry.reducedHeight;
  for (size_t k = 0; k < 4; ++k) {
    p.planes.plane[k] = p.block.data() + k * p.geometry.planeSize;
  }
  p.planes.gather = nullptr;
  bizcard::ReduceAndCount(bizcard::PackedFrame(current.data(), W, H),
                          bizcard::PackedFrame(previous.data(), W, H), p.geometry, 10, p.planes);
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
        // Forty columns give w = 10, yet only 9 block columns and 234 block rows hold a mean. The
        // last column and row must read 0, which the pass has to write because the buffer starts
        // as 0xA5.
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
          // A smoothed cell is the sum of its eight neighbours >> 3. In row 233 the three
          // neighbours below are 0, which leaves 5 * 200 >> 3 = 125, and column 8 loses three the
          // same way. At the corner five of the eight are 0, so 3 * 200 >> 3 = 75.
          expected = lastRow && lastColumn ? 75 : (lastRow || lastColumn ? 125 : 200);
        }
        ASSERT_EQ(p.planes.plane[k][y * 10 + x], expected) << k << " " << y << " " << x;
      }
    }
  }
  for (int k = 0; k < 4; ++k) {
    // Each plane is two bytes longer than its 10 * 235 = 2350 cells, and those two bytes must be
    // cleared as well.
    EXPECT_EQ(p.planes.plane[k][2350], 0) << k;
    EXPECT_EQ(p.planes.plane[k][2351], 0) << k;
  }
}

// The figures follow w = (W + 2) / 4 with w - 1 columns of means and w - 2 smoothed ones. Width 9
// gives w = 2, so 1 and 0; width 10 gives w = 3, so 2 and 1. The widths come in pairs on either
// side of each step.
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
      // Counting nonzero cells is enough on a grey of 90: a mean is 90, and even a smoothed cell
      // beside the empty last column is 5 * 90 >> 3 = 56. Row 100 lies far from the top and bottom
      // edges.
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
      // The nine block columns cover frame columns 1..36 and the 234 block rows cover frame rows
      // 1..936, since the band starts at row 1. Everything outside that rectangle is inverted.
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

// Every build of the row steps that this machine runs.
std::vector<bizcard::RowKernels> RowKernelBuilds() {
  std::vector<bizcard::RowKernels> builds = {{bizcard::BlockRowMeansPortable,
                                              bizcard::SmoothNeighboursPortable,
                                              bizcard::CountGradientChangesPortable}};
#if BIZCARD_AVX2_KERNELS
  // The build flag only says that the AVX2 code was compiled in. The CPU is asked as well, because
  // running those instructions on a machine without them would end the test program.
  if (bizcard::CpuHasAvx2()) {
    builds.push_back({bizcard::BlockRowMeansAvx2, bizcard::SmoothNeighboursAvx2,
                      bizcard::CountGradientChangesAvx2});
  }
#endif
  return builds;
}

// Fixed seeds make each run repeatable. The generator runs on from one build to the next, so the
// builds see different bytes; each is held against the plain definition, not against another
// build.
Bytes RandomBytes(std::mt19937& random, size_t count) {
  Bytes bytes(count);
  for (auto& byte : bytes) {
    byte = uint8_t(random());
  }
  return bytes;
}

// Each row step against its plain definition, in every build, on rows that reach every vector
// tail; the pass itself is checked against the model through the dumps below.
TEST(CompareRowKernels, BlockMeansOfOneBlockRow) {
  std::mt19937 random(5);
  for (const auto& build : RowKernelBuilds()) {
    for (const size_t count : {0, 1, 7, 15, 16, 17, 31, 32, 33, 47, 479}) {
      // Two block rows: the second is the one that comes after, which is never summed.
      const size_t stride = 4 * count + 3;
      const Bytes pixels = RandomBytes(random, 8 * stride);
      Bytes out(count + 1, 0xA5);
      // Even counts pass the following block row and odd counts pass null, so both forms of the
      // argument are exercised. The means must not depend on it.
      build.blockRowMeans(pixels.data(), count % 2 == 0 ? pixels.data() + 4 * stride : nullptr,
                          stride, count, out.data());
      for (size_t c = 0; c < count; ++c) {
        int sum = 0;
        for (size_t r = 0; r < 4; ++r) {
          for (size_t i = 0; i < 4; ++i) {
            sum += pixels[r * stride + 4 * c + i];
          }
        }
        ASSERT_EQ(out[c], sum >> 4) << count << " blocks, block " << c;
      }
      EXPECT_EQ(out[count], 0xA5) << count << " blocks: written past the row";
    }
  }
}

// The step smooths only the w - 2 inner cells of a row. With two rows, the last cell of the first
// and the first cell of the second are neighbours in memory, so a vector store running past its
// row shows up there.
TEST(CompareRowKernels, SmoothingOfOneOrTwoRowsLeavesTheirEndCells) {
  std::mt19937 random(7);
  for (const auto& build : RowKernelBuilds()) {
    for (const size_t rows : {1, 2}) {
      for (const size_t w : {3, 4, 9, 10, 11, 17, 33, 34, 35, 36, 66, 70, 481}) {
        const Bytes source = RandomBytes(random, (rows + 2) * w);
        Bytes target = RandomBytes(random, rows * w);
        const Bytes before = target;
        // The source has one more row above and below the target, so target row r is smoothed from
        // source rows r to r + 2. Both pointers start at cell 1, and both buffers have rows of w
        // cells.
        build.smoothNeighbours(source.data() + w + 1, w, target.data() + 1, w - 2, rows);
        for (size_t r = 0; r < rows; ++r) {
          const size_t row = r * w;
          EXPECT_EQ(target[row], before[row]) << w << " cells, row " << r;
          EXPECT_EQ(target[row + w - 1], before[row + w - 1]) << w << " cells, row " << r;
          for (size_t x = 1; x + 1 < w; ++x) {
            int sum = 0;
            for (size_t dy = 0; dy < 3; ++dy) {
              for (size_t dx = 0; dx < 3; ++dx) {
                sum += dy == 1 && dx == 1 ? 0 : source[(r + dy) * w + x - 1 + dx];
              }
            }
            ASSERT_EQ(target[row + x], sum >> 3) << w << " cells, row " << r << ", cell " << x;
          }
        }
      }
    }
  }
}

TEST(CompareRowKernels, ChangedPlacesOfOneRow) {
  std::mt19937 random(9);
  // Random rows, and rows where every place changed, long enough for a byte lane to pass 255.
  for (const auto& build : RowKernelBuilds()) {
    for (const bool everyPlace : {false, true}) {
      // With 32 places to a vector, 8160 places are 255 full vectors, the most that a byte counter
      // per lane can hold. 9000 places make 281 vectors, so such a counter wraps unless it is
      // emptied on the way.
      for (const size_t places : {0, 1, 31, 32, 33, 63, 64, 65, 254, 255, 256, 8160, 8161, 9000}) {
        Bytes a = RandomBytes(random, places + 1);
        Bytes b = RandomBytes(random, places + 1);
        if (everyPlace) {
          for (size_t i = 0; i <= places; ++i) {
            // Alternating 0 and 255 gives a gradient of 255 at every place of `a`, while the flat
            // `b` gives 0. All places therefore differ by more than 10, and every lane counts at
            // full rate.
            a[i] = i % 2 == 0 ? 0 : 255;
            b[i] = 7;
          }
        }
        uint32_t expected = 0;
        for (size_t i = 0; i < places; ++i) {
          const int ga = std::abs(a[i + 1] - a[i]);
          const int gb = std::abs(b[i + 1] - b[i]);
          expected += std::abs(ga - gb) > 10 ? 1 : 0;
        }
        EXPECT_EQ(build.countGradientChanges(a.data(), b.data(), places), expected)
            << places << " places" << (everyPlace ? ", every one changed" : "");
      }
    }
  }
}

// Runs the whole analysis and the model on the same frames and compares verdict, figures and dump
// bytes. The sizes include both sides of the widths where the change window (81, 82) and the still
// window (161, 162) get their first column.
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
      // Eight of the 256 byte values pass, so about one pixel in 32 is replaced by a dark value of
      // 0..7.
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
        // Every call writes into the same directory under the same names, so the files have to be
        // read before the next call replaces them.
        EXPECT_EQ(ReadFile("cur.bmp"), ExpectedBmp(current.data(), s.width, s.height));
        EXPECT_EQ(ReadFile("pre.bmp"), ExpectedBmp(previous.data(), s.width, s.height));
        EXPECT_EQ(ReadFile("cg.cur.smth.bmp"), ExpectedBmp(model.plane[0].data(), w, 235));
        EXPECT_EQ(ReadFile("cg.prev.smth.bmp"), ExpectedBmp(model.plane[1].data(), w, 235));
        if (still) {
          EXPECT_EQ(ReadFile("cg.cur.smth.sth.bmp"), ExpectedBmp(model.plane[2].data(), w, 235));
          EXPECT_EQ(ReadFile("cg.prev.smth.sth.bmp"), ExpectedBmp(model.plane[3].data(), w, 235));
        } else {
          // cur.bmp and pre.bmp were checked against the frames above, so equality with them also
          // proves the content of these two.
          EXPECT_EQ(ReadFile("cur_change44.bmp"), ReadFile("cur.bmp"));
          EXPECT_EQ(ReadFile("pre_change44.bmp"), ReadFile("pre.bmp"));
        }
      }
  }
  // The switch outlives this test, so it is put back for whatever runs next in the process.
  bizcard::ForcePortableKernels(false);
}

}  // namespace
