// compare_test.cpp -- the change and stillness verdicts (their limits: compare_limits_test.cpp)
#include <gtest/gtest.h>

#include "analysis.h"
#include "bizcard.h"
#include "compare/block_pairs.h"
#include "test_support.h"

namespace {

// The exports dump into the current directory: each test gets a temporary one.
class CompareVerdict : public bizcard_test::InTempDir {};

using bizcard_test::Bytes;
using bizcard_test::Change;
using bizcard_test::MakeBlocks;
using bizcard_test::Still;

// The counts follow from w = (W + 2) / 4. The change window is columns 10..w - 11 and the still
// window (w >> 1) + 10..w - 11, each 215 rows high. Width 250 gives w = 63, so 10..52 is 43
// columns and 41..52 is 12. Width 161 gives w = 40, where the still window 30..29 is empty.
TEST_F(CompareVerdict, WindowSizes) {
  const struct {
    int32_t width;
    int32_t changeCompared, stillCompared;
    int32_t stillFirstColumn;
  } cases[] = {
      {81, 0, 0, 20},
      {82, 215, 0, 20},
      {158, 215 * 20, 0, 30},
      {161, 215 * 20, 0, 30},
      {162, 215 * 21, 215, 30},
      {238, 215 * 40, 215 * 10, 40},
      {250, 215 * 43, 215 * 12, 41},
  };
  for (const auto& c : cases) {
    auto pair = MakeBlocks(c.width, 938, {});
    auto change = Change(pair);
    auto still = Still(pair);
    EXPECT_EQ(change.compared, c.changeCompared) << c.width;
    EXPECT_EQ(still.compared, c.stillCompared) << c.width;
    EXPECT_EQ(still.firstColumn, c.stillFirstColumn) << c.width;
    // Identical frames: not changed, still, wherever a place was compared; otherwise no answer.
    EXPECT_EQ(change.verdict, 0) << c.width;
    EXPECT_EQ(still.verdict, c.stillCompared > 0 ? 1 : 0) << c.width;
    EXPECT_EQ(change.outcome, c.changeCompared > 0 ? bizcard::CompareOutcome::kJudged
                                                   : bizcard::CompareOutcome::kNothingCompared);
  }
}

// With no place compared, 0 changed of 0 would meet both limits, at least 7 % and at most 2 %. The
// empty window therefore needs its own answer, 0 from both exports.
TEST_F(CompareVerdict, EmptyWindowGivesNoAnswer) {
  // A changed pair of 81 columns would be 1 for both if an empty window counted.
  Bytes a = bizcard_test::RandomFrame(81, 940, 3);
  Bytes b = bizcard_test::RandomFrame(81, 940, 4);
  EXPECT_EQ(ChkBizcardChange(a.data(), b.data(), 81, 940), 0);
  EXPECT_EQ(ChkBizcardStill(a.data(), a.data(), 81, 940), 0);
  // 161 is the widest frame whose still window is empty; 162 already has one column.
  Bytes wide = bizcard_test::RandomFrame(161, 940, 5);
  EXPECT_EQ(ChkBizcardStill(wide.data(), wide.data(), 161, 940), 0);
}

TEST_F(CompareVerdict, BrightnessShiftAndSwap) {
  const int32_t W = 640;
  const int32_t H = 960;
  // A textured frame within 0..200 and a moved copy of it.
  Bytes current = bizcard_test::RandomFrame(W, H, 11);
  for (auto& pixel : current) {
    // Scaling to 0..200 leaves room for the + 55 below: 200 + 55 = 255, so no pixel wraps. The
    // shift then raises block means and smoothed cells in the window by exactly 55 and leaves
    // their gradients alone.
    pixel = static_cast<uint8_t>(pixel * 200 / 255);
  }
  Bytes moved(current.size());
  for (size_t i = 0; i < current.size(); ++i) {
    // Moves the picture 37 pixels along the buffer, wrapping from each row into the next and from
    // the end to the start.
    moved[i] = current[(i + 37) % current.size()];
  }
  Bytes brighter = current;
  for (auto& pixel : brighter) {
    pixel = static_cast<uint8_t>(pixel + 55);
  }
  bizcard::CompareFigures base{};
  bizcard::CompareFigures shifted{};
  bizcard::AnalyzeChange(current.data(), current.data(), W, H, bizcard::kDumpsNowhere, &base);
  bizcard::AnalyzeChange(brighter.data(), current.data(), W, H, bizcard::kDumpsNowhere, &shifted);
  EXPECT_EQ(shifted.changed, 0);
  EXPECT_EQ(shifted.verdict, base.verdict);
  EXPECT_EQ(ChkBizcardStill(brighter.data(), current.data(), W, H), 1);

  using Analyze = int32_t (*)(const uint8_t*, const uint8_t*, int32_t, int32_t,
                              const bizcard::DumpTarget&, bizcard::CompareFigures*);
  for (Analyze analyze : {Analyze{bizcard::AnalyzeChange}, Analyze{bizcard::AnalyzeStill}}) {
    bizcard::CompareFigures forward{};
    bizcard::CompareFigures backward{};
    analyze(moved.data(), current.data(), W, H, bizcard::kDumpsNowhere, &forward);
    analyze(current.data(), moved.data(), W, H, bizcard::kDumpsNowhere, &backward);
    // Without a changed place, the equalities below would hold trivially. Swapping the frames may
    // not matter, because a place is judged by the absolute difference of its two gradients.
    EXPECT_GT(forward.changed, 0);
    EXPECT_EQ(forward.changed, backward.changed);
    EXPECT_EQ(forward.verdict, backward.verdict);
  }
}

TEST_F(CompareVerdict, UnreadRowsChangeNothing) {
  // Band rows 0..35 and 904..937 feed no smoothed cell of the window.
  const int32_t W = 400;
  const int32_t H = 940;  // B = 1
  Bytes a = bizcard_test::UniformFrame(W, H, 120);
  Bytes b = a;
  Bytes noise = bizcard_test::RandomFrame(W, H, 5);
  for (int32_t y = 0; y < H; ++y) {
    int32_t bandRow = y - 1;
    // The window's smoothed rows 10..224 read block rows 9..225, four pixel rows each: band rows
    // 36..903.
    if (bandRow < 36 || bandRow >= 904) {
      for (int32_t x = 0; x < W; ++x) {
        b[static_cast<size_t>(y * W + x)] = noise[static_cast<size_t>(y * W + x)];
      }
    }
  }
  auto f = bizcard::CompareFigures{};
  bizcard::AnalyzeChange(b.data(), a.data(), W, H, bizcard::kDumpsNowhere, &f);
  EXPECT_EQ(f.changed, 0);
  // Stillness reads block columns from (w >> 1) + 8 = 58 on: frame columns below 233 are free.
  Bytes c = a;
  for (int32_t y = 0; y < H; ++y) {
    // Block column 58 starts at frame column 4 * 58 + 1 = 233, as column 0 belongs to no block. It
    // is needed because the gradient at column 60 uses smoothed column 59, which reads block
    // column 58.
    for (int32_t x = 0; x < 4 * 58 + 1; ++x) {
      c[static_cast<size_t>(y * W + x)] = noise[static_cast<size_t>(y * W + x)];
    }
  }
  bizcard::AnalyzeStill(c.data(), a.data(), W, H, bizcard::kDumpsNowhere, &f);
  EXPECT_EQ(f.changed, 0);
  EXPECT_EQ(f.verdict, 1);
}

}  // namespace
