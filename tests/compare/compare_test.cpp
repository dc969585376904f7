// compare_test.cpp -- the change and stillness verdicts
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "analysis.h"
#include "bizcard.h"
#include "test_support.h"

namespace {

using bizcard_test::Bytes;

// A grey-100 frame pair in which the current frame has 4 x 4 blocks of 200 at block cells
// (g, c): frame rows B + 4g .. B + 4g + 3, columns 4c + 1 .. 4c + 4.
struct BlockPair {
  int32_t width, height;
  Bytes current, previous;
};

BlockPair MakeBlocks(int32_t W, int32_t H, const std::vector<std::pair<int, int>>& blocks) {
  BlockPair pair{W, H, bizcard_test::UniformFrame(W, H, 100),
                 bizcard_test::UniformFrame(W, H, 100)};
  const int32_t B = (H - 938) >> 1;
  for (auto [g, c] : blocks) {
    for (int dy = 0; dy < 4; ++dy) {
      for (int dx = 0; dx < 4; ++dx) {
        size_t row = static_cast<size_t>(B + 4 * g + dy);
        size_t col = static_cast<size_t>(4 * c + 1 + dx);
        pair.current[row * static_cast<size_t>(W) + col] = 200;
      }
    }
  }
  return pair;
}

bizcard::CompareFigures Change(const BlockPair& p) {
  bizcard::CompareFigures f{};
  bizcard::AnalyzeChange(p.current.data(), p.previous.data(), p.width, p.height,
                         bizcard::kDumpsNowhere, &f);
  return f;
}

bizcard::CompareFigures Still(const BlockPair& p) {
  bizcard::CompareFigures f{};
  bizcard::AnalyzeStill(p.current.data(), p.previous.data(), p.width, p.height,
                        bizcard::kDumpsNowhere, &f);
  return f;
}

// Blocks far enough apart (5 columns, 4 rows) that their changed places never meet.
std::vector<std::pair<int, int>> Spread(int count, int firstRow, int firstColumn, int lastColumn) {
  std::vector<std::pair<int, int>> blocks;
  for (int g = firstRow; static_cast<int>(blocks.size()) < count; g += 4) {
    for (int c = firstColumn; c <= lastColumn && static_cast<int>(blocks.size()) < count; c += 5) {
      blocks.emplace_back(g, c);
    }
  }
  return blocks;
}

TEST(CompareVerdict, OneBlockChangesItsNeighbourhood) {
  // W = 400: w = 100, the change window is columns 10..89 and rows 10..224.
  const struct {
    int g, c;
    int changed;
    const char* where;
  } cases[] = {
      {100, 50, 8, "well inside: (g,c-1..c+2) and the two outer cells above and below"},
      {225, 50, 2, "below the window: only its row 224 cells (g-1, c-1), (g-1, c+2)"},
      {9, 50, 2, "above the window"},
      {100, 8, 3, "left edge: only column 10 of three rows"},
      {100, 90, 3, "right edge: only column 89 of three rows"},
      {225, 8, 1, "corner: a single place"},
      {226, 50, 0, "no smoothed cell of the window draws on block row 226"},
      {100, 7, 0, "left of every cell read"},
  };
  for (const auto& c : cases) {
    auto f = Change(MakeBlocks(400, 940, {{c.g, c.c}}));
    EXPECT_EQ(f.changed, c.changed) << c.where;
    EXPECT_EQ(f.compared, 215 * 80);
  }
}

TEST(CompareVerdict, ChangeAtExactlySevenPercent) {
  // W = 158: w = 40, 215 x 20 = 4300 places; 7 % is 301.
  auto blocks = Spread(37, 12, 11, 27);  // 296 places
  blocks.push_back({225, 15});           // 2
  blocks.push_back({225, 21});           // 2
  auto at300 = MakeBlocks(158, 940, blocks);
  blocks.push_back({225, 8});  // the corner: 1
  auto at301 = MakeBlocks(158, 940, blocks);
  auto f300 = Change(at300);
  auto f301 = Change(at301);
  ASSERT_EQ(f300.compared, 4300);
  ASSERT_EQ(f300.changed, 300);
  ASSERT_EQ(f301.changed, 301);
  EXPECT_EQ(f300.verdict, 0);
  EXPECT_EQ(f301.verdict, 1);
  EXPECT_EQ(ChkBizcardChange(at301.current.data(), at301.previous.data(), 158, 940), 1);
}

TEST(CompareVerdict, StillAtExactlyTwoPercent) {
  // W = 238: w = 60, columns 40..49, 215 x 10 = 2150 places; 2 % is 43.
  auto blocks = Spread(5, 12, 41, 46);  // 40 places
  blocks.push_back({225, 43});          // 2
  auto at42 = MakeBlocks(238, 940, blocks);
  blocks.push_back({9, 38});  // the corner of the still window at column 40: 1
  auto at43 = MakeBlocks(238, 940, blocks);
  blocks.push_back({225, 38});
  auto at44 = MakeBlocks(238, 940, blocks);
  auto f42 = Still(at42);
  auto f43 = Still(at43);
  auto f44 = Still(at44);
  ASSERT_EQ(f43.compared, 2150);
  EXPECT_EQ(f43.firstColumn, 40);
  ASSERT_EQ(f42.changed, 42);
  ASSERT_EQ(f43.changed, 43);
  ASSERT_EQ(f44.changed, 44);
  EXPECT_EQ(f42.verdict, 1);
  EXPECT_EQ(f43.verdict, 1);
  EXPECT_EQ(f44.verdict, 0);
}

TEST(CompareVerdict, WindowSizes) {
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

TEST(CompareVerdict, EmptyWindowGivesNoAnswer) {
  // A changed pair of 81 columns would be 1 for both if an empty window counted.
  Bytes a = bizcard_test::RandomFrame(81, 940, 3);
  Bytes b = bizcard_test::RandomFrame(81, 940, 4);
  EXPECT_EQ(ChkBizcardChange(a.data(), b.data(), 81, 940), 0);
  EXPECT_EQ(ChkBizcardStill(a.data(), a.data(), 81, 940), 0);
  Bytes wide = bizcard_test::RandomFrame(161, 940, 5);
  EXPECT_EQ(ChkBizcardStill(wide.data(), wide.data(), 161, 940), 0);
}

TEST(CompareVerdict, BrightnessShiftAndSwap) {
  const int32_t W = 640;
  const int32_t H = 960;
  // A textured frame within 0..200 and a moved copy of it.
  Bytes current = bizcard_test::RandomFrame(W, H, 11);
  for (auto& pixel : current) {
    pixel = static_cast<uint8_t>(pixel * 200 / 255);
  }
  Bytes moved(current.size());
  for (size_t i = 0; i < current.size(); ++i) {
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

  for (auto analyze : {bizcard::AnalyzeChange, bizcard::AnalyzeStill}) {
    bizcard::CompareFigures forward{};
    bizcard::CompareFigures backward{};
    analyze(moved.data(), current.data(), W, H, bizcard::kDumpsNowhere, &forward);
    analyze(current.data(), moved.data(), W, H, bizcard::kDumpsNowhere, &backward);
    EXPECT_GT(forward.changed, 0);
    EXPECT_EQ(forward.changed, backward.changed);
    EXPECT_EQ(forward.verdict, backward.verdict);
  }
}

TEST(CompareVerdict, UnreadRowsChangeNothing) {
  // Band rows 0..35 and 904..937 feed no smoothed cell of the window.
  const int32_t W = 400;
  const int32_t H = 940;  // B = 1
  Bytes a = bizcard_test::UniformFrame(W, H, 120);
  Bytes b = a;
  Bytes noise = bizcard_test::RandomFrame(W, H, 5);
  for (int32_t y = 0; y < H; ++y) {
    int32_t bandRow = y - 1;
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
    for (int32_t x = 0; x < 4 * 58 + 1; ++x) {
      c[static_cast<size_t>(y * W + x)] = noise[static_cast<size_t>(y * W + x)];
    }
  }
  bizcard::AnalyzeStill(c.data(), a.data(), W, H, bizcard::kDumpsNowhere, &f);
  EXPECT_EQ(f.changed, 0);
  EXPECT_EQ(f.verdict, 1);
}

}  // namespace
