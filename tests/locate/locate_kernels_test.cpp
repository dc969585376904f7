// locate_kernels_test.cpp -- the two builds of the locator's kernels give the same numbers
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpu_features.h"
#include "locate/profile_samples.h"
#include "locate/reduce_frame.h"

namespace bizcard {
namespace {

#if BIZCARD_AVX2_KERNELS
std::vector<uint8_t> RandomPixels(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> pixels(count);
  for (uint8_t& p : pixels) {
    p = static_cast<uint8_t>(random());
  }
  return pixels;
}
#endif

TEST(LocateKernels, RowsOfCellsAreTheSameBytes) {
#if BIZCARD_AVX2_KERNELS
  if (!CpuHasAvx2()) {
    GTEST_SKIP() << "no AVX2 here";
  }
  // Rows of cells around the vectors' widths and a long one, at the scales the kernel sums in
  // windows and beyond them up to the most 16 bits hold, on random pixels and the brightest,
  // top-down and bottom-up.
  std::vector<size_t> cellCounts;
  for (size_t n = 1; n <= 40; ++n) {
    cellCounts.push_back(n);
  }
  cellCounts.push_back(397);
  uint32_t seed = 1;
  for (size_t scale : {size_t{2}, size_t{3}, size_t{5}, size_t{7}, size_t{10}, size_t{16},
                       size_t{17}, kNarrowSumRows}) {
    for (size_t cells : cellCounts) {
      if (cells * scale > 20000) {
        continue;
      }
      for (bool bright : {false, true}) {
        const size_t stride = cells * scale + 3;
        std::vector<uint8_t> pixels = RandomPixels(stride * scale, seed++);
        if (bright) {
          std::fill(pixels.begin(), pixels.end(), uint8_t{255});
        }
        for (bool bottomUp : {false, true}) {
          const uint8_t* top = bottomUp ? pixels.data() + (scale - 1) * stride : pixels.data();
          const ptrdiff_t step =
              bottomUp ? -static_cast<ptrdiff_t>(stride) : static_cast<ptrdiff_t>(stride);
          std::vector<uint16_t> work(2 * cells * scale);
          std::vector<uint8_t> a(cells), b(cells);
          ReduceCellRowPortable(top, step, scale, cells, work.data(), a.data());
          ReduceCellRowAvx2(top, step, scale, cells, work.data(), b.data());
          ASSERT_EQ(a, b) << cells << " cells of " << scale << " x " << scale;
        }
      }
    }
  }
#else
  GTEST_SKIP() << "this build has the portable kernels only";
#endif
}

TEST(LocateKernels, ProfilesAreTheSameDoubles) {
#if BIZCARD_AVX2_KERNELS
  if (!CpuHasAvx2()) {
    GTEST_SKIP() << "no AVX2 here";
  }
  // Lines in every direction and spacing the step search uses, each lying inside the frame
  // as the search takes it; those that end on the last column or row weigh it fully.
  const int32_t width = 97;
  const int32_t height = 71;
  const std::vector<uint8_t> pixels = RandomPixels(static_cast<size_t>(width) * height, 7);
  const FrameView frame = PackedFrame(pixels.data(), width, height);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  int32_t compared = 0;
  for (int32_t trial = 0; trial < 4000; ++trial) {
    const double angle = 6.283185307179586 * unit(random);
    Point inward{std::cos(angle), std::sin(angle)};
    const double spacing = trial % 3 == 0 ? 0.5 : trial % 3 == 1 ? 1.0 : 1.0 + unit(random);
    const int32_t samples = 3 + static_cast<int32_t>(random() % 95);
    const double across = trial % 2 == 0 ? 0.5 : 2.5;
    const int32_t half = samples / 2;
    Point base{width * unit(random), height * unit(random)};
    if (trial % 5 == 0) {
      // Across the frame to the right, the last sample on the last column's centres.
      inward = Point{1, 0};
      base = Point{width - 0.5 - half * spacing, 3 + (height - 6) * unit(random)};
    }
    const Point along{-inward.y, inward.x};
    const ProfileLine line{base, inward, across * along, -spacing * half, spacing, samples};
    const Point ends[2] = {ProfileCentre(line, 0), ProfileCentre(line, samples - 1)};
    bool inside = true;
    for (const Point end : ends) {
      inside = inside && IsSampleInside(frame, end - line.shift) &&
               IsSampleInside(frame, end + line.shift);
    }
    if (!inside) {
      continue;
    }
    std::vector<double> a(static_cast<size_t>(samples)), b(static_cast<size_t>(samples));
    FillProfilePortable(frame, line, a.data());
    FillProfileAvx2(frame, line, b.data());
    ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0)
        << "trial " << trial << ", " << samples << " samples";
    ++compared;
  }
  EXPECT_GT(compared, 200);
#else
  GTEST_SKIP() << "this build has the portable kernels only";
#endif
}

}  // namespace
}  // namespace bizcard
