// api_layout_test.cpp -- a frame's layout changes nothing: padded rows, a window into a
// larger image, bottom-up rows and the luma of YUYV and UYVY give the packed grey frame's
// status, answer, every figure and every dump byte, with either build of the kernels
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/api_support.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

using bizcard_api_test::CompareRun;
using bizcard_api_test::Comparison;
using bizcard_api_test::Files;
using bizcard_api_test::Grey;
using bizcard_api_test::kLayouts;
using bizcard_api_test::LaidOut;
using bizcard_api_test::Layout;
using bizcard_api_test::PresenceRun;
using bizcard_api_test::ReadFiles;
namespace fs = std::filesystem;

class ApiLayouts : public bizcard_test::InTempDir {
 protected:
  void TearDown() override {
    bizcard::ForcePortableKernels(false);
    InTempDir::TearDown();
  }

  // A fresh directory for one call's dumps.
  std::string Fresh() {
    const fs::path path = dir() / ("run-" + std::to_string(runs_++));
    fs::create_directory(path);
    return path.string();
  }

 private:
  int runs_ = 0;
};

std::string KernelsName(bool portable) {
  return portable ? ", portable kernels" : ", fastest kernels";
}

TEST_F(ApiLayouts, PresenceSeesOnlyThePixels) {
  for (const bizcard_api_test::PresenceCase& c : bizcard_api_test::PresenceCases()) {
    if (c.frame.width > 1300) {
      continue;  // the widest scene adds time, not paths: no step depends on the width
    }
    const std::string packedDir = Fresh();
    const PresenceRun packed = bizcard_api_test::RunPresence(Packed(c.frame), packedDir.c_str());
    const Files packedFiles = ReadFiles(packedDir);
    ASSERT_FALSE(packedFiles.empty()) << c.name;
    uint32_t seed = 1;
    for (bool portable : {false, true}) {
      bizcard::ForcePortableKernels(portable);
      for (Layout layout : kLayouts) {
        const std::string what = c.name + ", " + LayoutName(layout) + KernelsName(portable);
        const LaidOut laid(c.frame, layout, seed++);
        const std::string mine = Fresh();
        const PresenceRun run = bizcard_api_test::RunPresence(laid.frame(), mine.c_str());
        bizcard_api_test::ExpectSamePresence(run, packed, true, what);
        bizcard_api_test::ExpectSameFiles(ReadFiles(mine), packedFiles, what);
        fs::remove_all(mine);
      }
    }
  }
}

// The pairs with something to show for each layout: both answers, windows empty and one
// column wide, grids with and without block columns, an odd width and a spare row.
bool LayoutPair(const std::string& name) {
  for (const char* wanted :
       {"moved card", "the same frame", "W = 82", "W = 162", "W = 6", "81 blocks from column 12",
        "7 blocks from column 44", "random pair 2,"}) {
    if (name.rfind(wanted, 0) == 0) {
      return true;
    }
  }
  return false;
}

TEST_F(ApiLayouts, ComparisonsSeeOnlyThePixels) {
  int pairs = 0;
  for (const bizcard_api_test::PairCase& c : bizcard_api_test::PairCases()) {
    if (!LayoutPair(c.name)) {
      continue;
    }
    ++pairs;
    // Every frame of the pair in every layout, laid out once.
    std::vector<LaidOut> currents;
    std::vector<LaidOut> previouses;
    uint32_t seed = 100;
    for (Layout layout : kLayouts) {
      currents.emplace_back(c.current, layout, seed++);
      previouses.emplace_back(c.previous, layout, seed++);
    }
    for (Comparison comparison : {Comparison::kChange, Comparison::kStill}) {
      const std::string kind = comparison == Comparison::kStill ? ", still" : ", change";
      const std::string packedDir = Fresh();
      const CompareRun packed = bizcard_api_test::RunCompare(comparison, Packed(c.current),
                                                             Packed(c.previous), packedDir.c_str());
      const Files packedFiles = ReadFiles(packedDir);
      ASSERT_EQ(packedFiles.size(), 6u) << c.name << kind;
      for (bool portable : {false, true}) {
        bizcard::ForcePortableKernels(portable);
        const size_t n = std::size(kLayouts);
        // Both frames in one layout, then each beside another: stepped beside packed,
        // bottom-up beside top-down.
        for (size_t i = 0; i < n; ++i) {
          for (size_t shift : {size_t{0}, size_t{3}}) {
            const size_t j = (i + shift) % n;
            const std::string what = c.name + kind + ", current " + LayoutName(kLayouts[i]) +
                                     ", previous " + LayoutName(kLayouts[j]) +
                                     KernelsName(portable);
            const std::string mine = Fresh();
            const CompareRun run = bizcard_api_test::RunCompare(
                comparison, currents[i].frame(), previouses[j].frame(), mine.c_str());
            bizcard_api_test::ExpectSameCompare(run, packed, true, what);
            bizcard_api_test::ExpectSameFiles(ReadFiles(mine), packedFiles, what);
            fs::remove_all(mine);
          }
        }
      }
    }
  }
  EXPECT_EQ(pairs, 8);
}

TEST_F(ApiLayouts, StepsAcrossRowsLongerThanTheWritersStretch) {
  // The bitmap writer gathers a stepped row 4096 pixels at a time: a row of 4103 takes two
  // stretches, the second of 7 pixels.
  const Grey current{4103, 938, bizcard_test::RandomFrame(4103, 938, 31)};
  const Grey previous{4103, 938, bizcard_test::RandomFrame(4103, 938, 32)};
  const std::string packedDir = Fresh();
  const CompareRun packed = bizcard_api_test::RunCompare(Comparison::kChange, Packed(current),
                                                         Packed(previous), packedDir.c_str());
  const LaidOut yuyv(current, Layout::kYuyv, 1);
  const LaidOut uyvy(previous, Layout::kUyvy, 2);
  const std::string mine = Fresh();
  const CompareRun run =
      bizcard_api_test::RunCompare(Comparison::kChange, yuyv.frame(), uyvy.frame(), mine.c_str());
  bizcard_api_test::ExpectSameCompare(run, packed, true, "4103 columns");
  bizcard_api_test::ExpectSameFiles(ReadFiles(mine), ReadFiles(packedDir), "4103 columns");
}

}  // namespace
