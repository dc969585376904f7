// reduce_places_test.cpp -- places: their scale, their levels, their shake ranges, and the two
// builds of the kernels that make them
#include "motion/reduce_places.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cpu_features.h"
#include "motion/motion_tuning.h"

namespace bizcard {
namespace {

// The last three sizes each come to exactly 1,048,576 places, so the cap is reached as well as
// approached. Sizes that the scale does not divide lose their remainder: 67 x 65 at scale 4 gives
// 16 x 16 places, and 4097 columns at scale 16 give 256.
TEST(ReducePlaces, TheScaleKeepsThePlacesWithinTheirCap) {
  const struct {
    int32_t width, height, scale, columns, rows;
  } rows[] = {
      {64, 64, 4, 16, 16},        {67, 65, 4, 16, 16},          {1920, 1080, 4, 480, 270},
      {3840, 2160, 4, 960, 540},  {7680, 4320, 8, 960, 540},    {16384, 16384, 16, 1024, 1024},
      {262145, 64, 4, 65536, 16}, {4097, 65536, 16, 256, 4096},
  };
  for (const auto& r : rows) {
    const std::string what = std::to_string(r.width) + " x " + std::to_string(r.height);
    const PlaceGrid grid = PlaceGridOf(r.width, r.height);
    EXPECT_EQ(grid.scale, r.scale) << what;
    EXPECT_EQ(1 << grid.scaleBits, grid.scale) << what;
    EXPECT_EQ(grid.columns, r.columns) << what;
    EXPECT_EQ(grid.rows, r.rows) << what;
    EXPECT_LE(static_cast<int64_t>(PlaceCount(grid)), kMaxPlaces) << what;
  }
}

// The mt19937 sequence is fixed by the C++ standard, so a seed gives the same pixels on every
// platform and a failure can be repeated. Each pixel is the top byte of a 32-bit draw.
std::vector<uint8_t> RandomPixels(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> pixels(count);
  for (uint8_t& p : pixels) {
    p = static_cast<uint8_t>(random() >> 24);
  }
  return pixels;
}

// Owns the three output arrays, one entry a place. View() hands out bare pointers into them, so it
// is good only while the Planes lives and its vectors are not resized.
struct Planes {
  std::vector<uint16_t> level, low, high;
  explicit Planes(size_t count) : level(count), low(count), high(count) {}
  PlacePlanes View() { return PlacePlanes{level.data(), low.data(), high.data()}; }
};

Planes Reduce(const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
              const PlaceGrid& grid, const ReduceKernels& kernels) {
  Planes planes(PlaceCount(grid));
  // Allocated as int32_t so that the work area is aligned for 32-bit sums. The added entry makes
  // up for the division rounding down: 10 bytes would give 2 + 1 entries, which is 12 bytes.
  std::vector<int32_t> work(ReduceWorkBytes(grid) / sizeof(int32_t) + 1);
  ReducePlaces(PackedFrame(pixels.data(), width, height), 0, 0, grid, kernels, work.data(),
               planes.View());
  return planes;
}

// The sum of the scale x scale block of pixels from (x, y), in units, rounded as the pass does.
int32_t BlockUnits(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t y,
                   int32_t scale, int32_t scaleBits) {
  int32_t sum = 0;
  for (int32_t r = 0; r < scale; ++r) {
    for (int32_t c = 0; c < scale; ++c) {
      sum += pixels[static_cast<size_t>(y + r) * static_cast<size_t>(width) +
                    static_cast<size_t>(x + c)];
    }
  }
  // A unit is a sixteenth of a grey level, so a block's value is 16 times its mean, at most 4080
  // at each scale. Scale 4 sums 16 pixels and needs no shift; it is also kept apart because
  // rounding would shift by -1. Scale 8 divides by 4: a sum of 1002 gives (1002 + 2) >> 2 = 251.
  const int32_t shift = 2 * scaleBits - 4;
  return shift == 0 ? sum : (sum + (1 << (shift - 1))) >> shift;
}

TEST(ReducePlaces, ALevelIsItsBlocksMeanAndAOnePixelShiftStaysInItsRange) {
  // Each of the four one-pixel shifts of the picture gives a block that the range holds: at
  // scale 4 exactly (the pass's sums are the shifted block's), at larger scales within the
  // rounding of three sums to units. Places whose shifted block reaches past the area are not
  // asked.
  constexpr int32_t kWidth = 203;
  constexpr int32_t kHeight = 150;
  const std::vector<uint8_t> pixels = RandomPixels(size_t{kWidth} * kHeight, 5);
  const ReduceKernels portable{SumBlockRowPortable, FinishPlaceRowPortable};
  for (int32_t bits : {2, 3, 4}) {
    const int32_t scale = 1 << bits;
    // 203 x 150 is a multiple of none of the scales, so pixels are left over on the right and
    // below, and the picture's row length differs from columns * scale. Scale 4 gives 50 x 37
    // places.
    const PlaceGrid grid{kWidth / scale, kHeight / scale, scale, bits};
    Planes planes = Reduce(pixels, kWidth, kHeight, grid, portable);
    const int32_t slack = bits == 2 ? 0 : 2;
    for (int32_t i = 0; i < grid.rows; ++i) {
      for (int32_t j = 0; j < grid.columns; ++j) {
        const size_t at =
            static_cast<size_t>(i) * static_cast<size_t>(grid.columns) + static_cast<size_t>(j);
        const std::string what = "scale " + std::to_string(scale) + ", place " + std::to_string(i) +
                                 ", " + std::to_string(j);
        const int32_t x = j * scale;
        const int32_t y = i * scale;
        ASSERT_EQ(planes.level[at], BlockUnits(pixels, kWidth, x, y, scale, bits)) << what;
        ASSERT_LE(planes.low[at], planes.level[at]) << what;
        ASSERT_GE(planes.high[at], planes.level[at]) << what;
        const int32_t shifts[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : shifts) {
          // Only the axis that moves can leave the grid. At scale 4 the last column's block covers
          // pixels 196 to 199; shifted right it would take in pixel 200, which exists but belongs
          // to no place. The shifts left at column 0 and up at row 0 must be skipped before
          // BlockUnits, which checks no bounds.
          const bool inside = (s[0] > 0   ? j + 1 < grid.columns
                               : s[0] < 0 ? j > 0
                                          : true) &&
                              (s[1] > 0   ? i + 1 < grid.rows
                               : s[1] < 0 ? i > 0
                                          : true);
          if (!inside) {
            continue;
          }
          const int32_t shifted = BlockUnits(pixels, kWidth, x + s[0], y + s[1], scale, bits);
          // The uint16_t bound is promoted to int before the subtraction, so a low of 1 less a
          // slack of 2 is -1 and does not wrap.
          EXPECT_GE(shifted, planes.low[at] - slack) << what << " shift " << s[0] << s[1];
          EXPECT_LE(shifted, planes.high[at] + slack) << what << " shift " << s[0] << s[1];
        }
      }
    }
  }
}

TEST(ReducePlaces, TheKernelBuildsGiveTheSameIntegers) {
#if BIZCARD_AVX2_KERNELS
  if (!CpuHasAvx2()) {
    GTEST_SKIP() << "no AVX2 here";
  }
  // Every row length around the vectors' widths and a long one, on random pixels and on the
  // extremes, whose sums are the largest the lanes hold.
  std::vector<size_t> counts;
  for (size_t n = 1; n <= 70; ++n) {
    counts.push_back(n);
  }
  // 481 is 30 * 16 + 1, so vectors of sixteen 16-bit lanes leave a single block over.
  counts.push_back(481);
  uint32_t seed = 1;
  for (size_t count : counts) {
    // -1 keeps the random pixels; 0 and 255 overwrite them all.
    for (int fill : {-1, 0, 255}) {
      std::vector<uint8_t> pixels = RandomPixels(4 * 4 * count, seed++);
      if (fill >= 0) {
        std::fill(pixels.begin(), pixels.end(), static_cast<uint8_t>(fill));
      }
      const uint8_t* rows[4];
      for (size_t r = 0; r < 4; ++r) {
        rows[r] = pixels.data() + r * 4 * count;
      }
      // Each vector holds five runs of count sums, which the lambda below splits up, so one
      // comparison of a and b covers all five outputs.
      std::vector<int16_t> a(5 * count), b(5 * count);
      auto sums = [count](std::vector<int16_t>& v) {
        return BlockSums{v.data(), v.data() + count, v.data() + 2 * count, v.data() + 3 * count,
                         v.data() + 4 * count};
      };
      SumBlockRowPortable(rows, count, sums(a));
      SumBlockRowAvx2(rows, count, sums(b));
      ASSERT_EQ(a, b) << "block sums, " << count << " blocks";

      // Three rows of sums like the pass's, the first and last also as their own neighbours.
      std::mt19937 random(seed++);
      std::vector<int16_t> rowsOfSums[3];
      for (auto& v : rowsOfSums) {
        v.resize(5 * count);
        for (size_t k = 0; k < count; ++k) {
          // The first sum may reach kMaxUnits and the other four a quarter of it, both limits
          // included. They are drawn independently, so they need not fit any real block.
          v[k] = static_cast<int16_t>(random() % (kMaxUnits + 1));
          for (size_t f = 1; f < 5; ++f) {
            v[f * count + k] = static_cast<int16_t>(random() % (kMaxUnits / 4 + 1));
          }
        }
      }
      const BlockSums above = sums(rowsOfSums[0]);
      const BlockSums here = sums(rowsOfSums[1]);
      const BlockSums below = sums(rowsOfSums[2]);
      // The four pairings stand for a row inside the grid, the top row, the bottom row and a grid
      // of one row. In the last, all three arguments point at the same sums.
      for (const BlockSums* up : {&above, &here}) {
        for (const BlockSums* down : {&below, &here}) {
          Planes x(count), y(count);
          FinishPlaceRowPortable(*up, here, *down, count, x.level.data(), x.low.data(),
                                 x.high.data());
          FinishPlaceRowAvx2(*up, here, *down, count, y.level.data(), y.low.data(), y.high.data());
          ASSERT_EQ(x.level, y.level) << count;
          ASSERT_EQ(x.low, y.low) << count;
          ASSERT_EQ(x.high, y.high) << count;
        }
      }
    }
  }
#else
  GTEST_SKIP() << "this build has the portable kernels only";
#endif
}

}  // namespace
}  // namespace bizcard
