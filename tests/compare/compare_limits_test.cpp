// compare_limits_test.cpp -- each comparison limit at its value and one step past it
//
// The figures are written out (10, 7, 2), not taken from bizcard_limits.h, so that a changed
// limit fails here: each table goes through the step that decides its limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analysis.h"
#include "bizcard.h"
#include "compare/block_pairs.h"
#include "compare/row_kernels.h"
#include "cpu_features.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

// The exports dump into the current directory: each test gets a temporary one.
class CompareLimits : public bizcard_test::InTempDir {};

using bizcard_test::Bytes;
using bizcard_test::Change;
using bizcard_test::MakeBlocks;
using bizcard_test::Spread;
using bizcard_test::Still;

// The window leaves 10 cells out on every side: at W = 400 (w = 100) the change window is
// rows 10..224 and columns 10..89, the still window columns 60..89. One block's changed places
// (block_pairs.h) put the nearest of them on the window's outermost row or column, or on the
// first one outside it.
TEST_F(CompareLimits, WindowMarginOfTenCells) {
  const struct {
    bool still;
    int g, c;
    int changed;
    const char* where;
  } cases[] = {
      {false, 100, 50, 8, "well inside: all eight places"},
      {false, 9, 50, 2, "top: its places in row 10"},
      {false, 8, 50, 0, "top, one past: its lowest places in row 9"},
      {false, 225, 50, 2, "bottom: its places in row 224"},
      {false, 226, 50, 0, "bottom, one past: its highest places in row 225"},
      {false, 100, 8, 3, "left: its places in column 10"},
      {false, 100, 7, 0, "left, one past: its rightmost places in column 9"},
      {false, 100, 90, 3, "right: its places in column 89"},
      {false, 100, 91, 0, "right, one past: its leftmost places in column 90"},
      {false, 225, 8, 1, "corner: the single place (224, 10)"},
      {true, 100, 58, 3, "still, left: its places in column 60 = (w >> 1) + 10"},
      {true, 100, 57, 0, "still, left, one past: its rightmost places in column 59"},
      {true, 100, 90, 3, "still, right: its places in column 89"},
      {true, 100, 91, 0, "still, right, one past: its leftmost places in column 90"},
  };
  for (const auto& c : cases) {
    const auto pair = MakeBlocks(400, 940, {{c.g, c.c}});
    const bizcard::CompareFigures f = c.still ? Still(pair) : Change(pair);
    EXPECT_EQ(f.changed, c.changed) << c.where;
    EXPECT_EQ(f.compared, c.still ? 215 * 30 : 215 * 80) << c.where;
    EXPECT_EQ(f.firstColumn, c.still ? 60 : 10) << c.where;
    EXPECT_EQ(f.lastColumn, 89) << c.where;
  }
}

// A place changed when its two gradients differ by more than 10. A column of blocks at
// 100 + d in a frame of 100 (W = 400, block column 50) smooths to 100 + (3d >> 3) in columns
// 49 and 51 and 100 + (d >> 2) in column 50, so the gradients of places 49 and 52 are 3d >> 3
// (10 for d = 27..29, 11 for d = 30) and those of places 50 and 51 are 4 for these d. In all
// 215 rows of the window.
TEST_F(CompareLimits, GradientToleranceOfTen) {
  const struct {
    uint8_t current, previous;  // the value of block column 50 in each frame
    int changed;
    const char* what;
  } cases[] = {
      {127, 100, 0, "gradients 10 and 0: differ by 10"},
      {130, 100, 2 * 215, "gradients 11 and 0: differ by 11"},
      {100, 127, 0, "gradients 0 and 10"},
      {100, 130, 2 * 215, "gradients 0 and 11"},
      {130, 103, 0, "gradients 11 and 1: differ by 10"},
      {130, 102, 2 * 215, "gradients 11 and 0 (102 smooths flat): differ by 11"},
  };
  for (const bool portable : {false, true}) {
    bizcard::ForcePortableKernels(portable);
    for (const auto& c : cases) {
      Bytes current = bizcard_test::UniformFrame(400, 940, 100);
      Bytes previous = current;
      for (size_t row = 1; row < 939; ++row) {
        for (size_t col = 201; col <= 204; ++col) {
          current[row * 400 + col] = c.current;
          previous[row * 400 + col] = c.previous;
        }
      }
      bizcard::CompareFigures f{};
      bizcard::AnalyzeChange(current.data(), previous.data(), 400, 940, bizcard::kDumpsNowhere, &f);
      EXPECT_EQ(f.changed, c.changed) << c.what << (portable ? ", portable kernels" : "");
    }
  }
  bizcard::ForcePortableKernels(false);
}

// The same limit in every build of the count, on 40 places (a whole vector and the masked
// last one for the AVX2 build): one place with the given gradients, every other place flat.
TEST_F(CompareLimits, GradientToleranceOfTenInEveryCountBuild) {
  std::vector<bizcard::CountGradientChanges> builds = {bizcard::CountGradientChangesPortable};
#if BIZCARD_AVX2_KERNELS
  if (bizcard::CpuHasAvx2()) {
    builds.push_back(bizcard::CountGradientChangesAvx2);
  }
#endif
  const struct {
    uint8_t aLeft, aPlace, bLeft, bPlace;
    uint32_t changed;
  } cases[] = {
      {50, 60, 50, 50, 0}, {50, 61, 50, 50, 1}, {50, 40, 50, 50, 0}, {50, 39, 50, 50, 1},
      {50, 50, 50, 60, 0}, {50, 50, 50, 61, 1}, {0, 255, 0, 245, 0}, {0, 255, 0, 244, 1},
      {255, 0, 0, 245, 0}, {255, 0, 245, 0, 0}, {255, 0, 244, 0, 1}, {90, 100, 100, 100, 0},
  };
  for (const auto count : builds) {
    for (const size_t at : {5, 36}) {  // a place of the first vector, one of the last
      for (const auto& c : cases) {
        Bytes a(41, 77);
        Bytes b(41, 77);
        // Place `at` is a[at + 1] against its left cell a[at]; the place after it is flat too.
        a[at] = c.aLeft;
        a[at + 1] = c.aPlace;
        b[at] = c.bLeft;
        b[at + 1] = c.bPlace;
        for (size_t i = at + 2; i < 41; ++i) {
          a[i] = c.aPlace;
          b[i] = c.bPlace;
        }
        for (size_t i = 0; i < at; ++i) {
          a[i] = c.aLeft;
          b[i] = c.bLeft;
        }
        EXPECT_EQ(count(a.data(), b.data(), 40), c.changed)
            << int(c.aLeft) << " " << int(c.aPlace) << " / " << int(c.bLeft) << " " << int(c.bPlace)
            << " at place " << at;
      }
    }
  }
}

// Changed when at least 7 % of the places changed. W = 158: w = 40, 215 x 20 = 4300 places,
// and 7 % of them is 301.
TEST_F(CompareLimits, ChangeAtSevenPercent) {
  auto blocks = Spread(37, 12, 11, 27);  // 296 places
  blocks.push_back({225, 15});           // 2
  blocks.push_back({225, 21});           // 2
  const auto at300 = MakeBlocks(158, 940, blocks);
  blocks.push_back({225, 8});  // the corner: 1
  const auto at301 = MakeBlocks(158, 940, blocks);
  const struct {
    const bizcard_test::BlockPair* pair;
    int changed;
    int verdict;
  } cases[] = {{&at301, 301, 1}, {&at300, 300, 0}};
  for (const auto& c : cases) {
    const bizcard::CompareFigures f = Change(*c.pair);
    ASSERT_EQ(f.compared, 4300);
    ASSERT_EQ(f.changed, c.changed);
    EXPECT_EQ(f.verdict, c.verdict) << c.changed << " of 4300";
    EXPECT_EQ(ChkBizcardChange(c.pair->current.data(), c.pair->previous.data(), 158, 940),
              c.verdict)
        << c.changed << " of 4300";
  }
}

// Still when at most 2 % of the places changed. W = 238: w = 60, columns 40..49, 215 x 10 =
// 2150 places, and 2 % of them is 43.
TEST_F(CompareLimits, StillAtTwoPercent) {
  auto blocks = Spread(5, 12, 41, 46);  // 40 places
  blocks.push_back({225, 43});          // 2
  blocks.push_back({9, 38});            // the corner of the still window at column 40: 1
  const auto at43 = MakeBlocks(238, 940, blocks);
  blocks.push_back({225, 38});  // the corner at the bottom: 1
  const auto at44 = MakeBlocks(238, 940, blocks);
  const struct {
    const bizcard_test::BlockPair* pair;
    int changed;
    int verdict;
  } cases[] = {{&at43, 43, 1}, {&at44, 44, 0}};
  for (const auto& c : cases) {
    const bizcard::CompareFigures f = Still(*c.pair);
    ASSERT_EQ(f.compared, 2150);
    ASSERT_EQ(f.firstColumn, 40);
    ASSERT_EQ(f.changed, c.changed);
    EXPECT_EQ(f.verdict, c.verdict) << c.changed << " of 2150";
    EXPECT_EQ(ChkBizcardStill(c.pair->current.data(), c.pair->previous.data(), 238, 940), c.verdict)
        << c.changed << " of 2150";
  }
}

}  // namespace
