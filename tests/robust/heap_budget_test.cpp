// heap_budget_test.cpp -- each export obtains exactly the blocks its working store needs
//
// The heap seam counts the blocks and records the peak of live bytes, per thread. The sizes
// here are worked out from the frame size alone, not taken from the library.
#include <gtest/gtest.h>

#include <string>

#include "analysis.h"
#include "heap.h"
#include "robust/robust_frames.h"
#include "test_support.h"

namespace {

using bizcard_robust::Bytes;

// w x 235 made up to a multiple of 4.
size_t PlaneSize(int32_t W) {
  const size_t cells = static_cast<size_t>((W + 2) / 4) * 235;
  return (cells + 3) / 4 * 4;
}

TEST(HeapBudget, ComparisonsTakeOneBlockOfFourPlanes) {
  // Widths with w x 235 at every remainder modulo 4, tiny ones without blocks or windows,
  // and heights with and without spare rows.
  const struct {
    int32_t width, height;
  } sizes[] = {{2, 938},   {6, 939},   {10, 940},   {81, 999},  {162, 938},
               {641, 960}, {642, 960}, {646, 1000}, {650, 938}, {1203, 941}};
  for (const auto& s : sizes) {
    const Bytes current = bizcard_robust::NoiseFrame(s.width, s.height, 1);
    const Bytes previous = bizcard_robust::NoiseFrame(s.width, s.height, 2);
    for (auto analyze : {&bizcard::AnalyzeChange, &bizcard::AnalyzeStill}) {
      bizcard::HeapResetStats();
      analyze(current.data(), previous.data(), s.width, s.height, bizcard::kDumpsNowhere, nullptr);
      const bizcard::HeapStats stats = bizcard::HeapGetStats();
      const std::string where = std::to_string(s.width) + " x " + std::to_string(s.height);
      EXPECT_EQ(stats.obtainedBlocks, 1) << where;
      EXPECT_EQ(stats.releasedBlocks, 1) << where;
      EXPECT_EQ(stats.liveBytes, 0u) << where;
      EXPECT_EQ(stats.peakBytes, 4 * PlaneSize(s.width)) << where;
    }
  }
}

}  // namespace
