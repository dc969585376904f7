// compare_files_test.cpp -- which files the comparison exports write, leave and refuse
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis.h"
#include "bizcard.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using bizcard_test::Bytes;
using bizcard_test::ListFiles;
using bizcard_test::ReadFile;

// Runs the two comparison exports on one pair of frames and checks their verdicts, the files they
// leave and the heap blocks they take. Each test starts in a temporary directory with a random
// current frame and a checkerboard previous one. File names are given relative while listings use
// dir(), so the temporary directory has to be the working one. Some tests arm hooks that refuse a
// heap block or cut a file write; these act on the next export call and are put back to zero in
// TearDown.
class CompareFiles : public bizcard_test::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    current_ = bizcard_test::RandomFrame(kWidth, kHeight, 21);
    // A coarse checkerboard: strong edges everywhere, so the pair has surely changed.
    previous_.resize(current_.size());
    // Squares of 16 pixels: row 0 has 30 in columns 0 to 15, then 220 in columns 16 to 31, and the
    // rows from 16 on start with 220.
    for (size_t i = 0; i < previous_.size(); ++i) {
      previous_[i] = ((i % kWidth) / 16 + (i / kWidth) / 16) % 2 == 0 ? 30 : 220;
    }
  }
  void TearDown() override {
    // The hooks are set through free functions, not in the fixture, so they would outlast the
    // test. TearDown also runs after a failed ASSERT, which a reset at the end of a test body does
    // not.
    bizcard::HeapRefuseNth(0);
    bizcard::FileCutNthWrite(0, 0);
    InTempDir::TearDown();
  }
  // 250 is no multiple of 4, so bitmap rows need fill bytes, and the write count in
  // ShortWritesChangeNoVerdict is worked out from this size.
  static constexpr int32_t kWidth = 250;
  static constexpr int32_t kHeight = 940;
  Bytes current_, previous_;
};

using Export = int (*)(const unsigned char*, const unsigned char*, int, int);

TEST_F(CompareFiles, EachExportWritesItsSix) {
  ChkBizcardChange(current_.data(), previous_.data(), kWidth, kHeight);
  // A copy, sorted to match the order in which the listing is compared.
  auto change = bizcard_test::kChangeDumps;
  std::sort(change.begin(), change.end());
  EXPECT_EQ(ListFiles(dir()), change);
  for (const auto& name : change) {
    // Without this the names that only Change writes would still be there and the listing after
    // Still would not match.
    fs::remove(name);
  }
  ChkBizcardStill(current_.data(), previous_.data(), kWidth, kHeight);
  auto still = bizcard_test::kStillDumps;
  std::sort(still.begin(), still.end());
  EXPECT_EQ(ListFiles(dir()), still);
}

TEST_F(CompareFiles, LaterCallsReplaceOnlyTheirOwnFiles) {
  ChkBizcardChange(current_.data(), previous_.data(), kWidth, kHeight);
  const Bytes change44 = ReadFile("cur_change44.bmp");
  // Neither export called here may touch the presence files, so a known text is put in them and
  // looked for at the end.
  for (const auto& name : bizcard_test::kPresenceDumps) {
    bizcard_test::WriteMarker(name);
  }
  // Still on other frames: the four shared files now hold its rasters, change44 stays.
  ChkBizcardStill(previous_.data(), current_.data(), kWidth, kHeight);
  EXPECT_EQ(ReadFile("cur.bmp"), bizcard_test::ExpectedBmp(previous_.data(), kWidth, kHeight));
  EXPECT_EQ(ReadFile("pre.bmp"), bizcard_test::ExpectedBmp(current_.data(), kWidth, kHeight));
  EXPECT_EQ(ReadFile("cur_change44.bmp"), change44);
  // This is still the raster of the first call, where previous_ was the previous frame. Had Still
  // written the file, it would hold current_, because the frames are swapped in that call.
  EXPECT_EQ(ReadFile("pre_change44.bmp"),
            bizcard_test::ExpectedBmp(previous_.data(), kWidth, kHeight));
  for (const auto& name : bizcard_test::kPresenceDumps) {
    EXPECT_EQ(ReadFile(name), (Bytes{'m', 'a', 'r', 'k', 'e', 'r'})) << name;
  }
}

TEST_F(CompareFiles, RefusedCallsObtainAndWriteNothing) {
  const uint8_t* cur = current_.data();
  const uint8_t* pre = previous_.data();
  const struct {
    const uint8_t *current, *previous;
    int32_t width, height;
  } refused[] = {
      {nullptr, pre, kWidth, kHeight},
      {cur, nullptr, kWidth, kHeight},
      {nullptr, nullptr, kWidth, kHeight},
      {cur, pre, kWidth, 937},
      {cur, pre, 1, kHeight},
      {cur, pre, 0, kHeight},
      {cur, pre, -250, kHeight},
      {cur, pre, kWidth, -940},
      {cur, pre, 262146, 938},
      {cur, pre, INT32_MAX, INT32_MAX},
  };
  for (Export call : {&ChkBizcardChange, &ChkBizcardStill}) {
    for (const auto& r : refused) {
      // Reset for each case, so the zero below speaks for this call alone and shows that the
      // arguments are refused before any block is taken.
      bizcard::HeapResetStats();
      EXPECT_EQ(call(r.current, r.previous, r.width, r.height), 0);
      EXPECT_EQ(bizcard::HeapGetStats().obtainedBlocks, 0);
      // The directory is not emptied between cases, so one stray file fails this case and all
      // later ones; the first failure names the culprit.
      EXPECT_TRUE(ListFiles(dir()).empty()) << r.width << "x" << r.height;
    }
  }
}

TEST_F(CompareFiles, RefusedStoreWritesNothing) {
  for (Export call : {&ChkBizcardChange, &ChkBizcardStill}) {
    // Armed again for each export. For Still the verdict is telling, since an identical pair
    // otherwise gives 1; Change gives 0 for such a pair anyway, so there the empty directory is
    // the real check.
    bizcard::HeapRefuseNth(1);
    EXPECT_EQ(call(current_.data(), current_.data(), kWidth, kHeight), 0);
    EXPECT_TRUE(ListFiles(dir()).empty());
  }
}

TEST_F(CompareFiles, OneBlockObtainedAndReleased) {
  for (Export call : {&ChkBizcardChange, &ChkBizcardStill}) {
    bizcard::HeapResetStats();
    call(current_.data(), previous_.data(), kWidth, kHeight);
    auto stats = bizcard::HeapGetStats();
    EXPECT_EQ(stats.obtainedBlocks, 1);
    EXPECT_EQ(stats.releasedBlocks, 1);
    EXPECT_EQ(stats.liveBytes, 0u);
    // An exact figure: the single block holds four planes and nothing more, so any added working
    // space shows up here.
    EXPECT_EQ(stats.peakBytes, 4 * bizcard::ComputeGeometry(kWidth, kHeight).planeSize);
  }
}

TEST_F(CompareFiles, ShortWritesChangeNoVerdict) {
  Bytes still = current_;  // an identical pair: Still 1, Change 0
  const int change = ChkBizcardChange(current_.data(), previous_.data(), kWidth, kHeight);
  const int stillVerdict = ChkBizcardStill(current_.data(), still.data(), kWidth, kHeight);
  // Both verdicts must be 1 to begin with, so that a cut write turning a result into 0 would be
  // seen.
  ASSERT_EQ(change, 1);
  ASSERT_EQ(stillVerdict, 1);
  // Reset after the two calls above, so that the count covers one Change call.
  bizcard::FileResetWriteCount();
  ChkBizcardChange(current_.data(), previous_.data(), kWidth, kHeight);
  const long writes = bizcard::FileWriteCount();
  // 250 columns: fill 2, so 3 + 2 x 940 writes for each whole frame; 63 columns: fill 1.
  ASSERT_EQ(writes, 4 * (3 + 2 * 940) + 2 * (3 + 2 * 235));
  // Cut a spread of writes: every header write and rows at the start, middle and end of each
  // file, in turn.
  for (long nth = 1; nth <= writes; nth += 97) {
    bizcard::FileCutNthWrite(nth, 0);
    EXPECT_EQ(ChkBizcardChange(current_.data(), previous_.data(), kWidth, kHeight), change);
    bizcard::FileCutNthWrite(nth, 1);
    EXPECT_EQ(ChkBizcardStill(current_.data(), still.data(), kWidth, kHeight), stillVerdict);
  }
  bizcard::FileCutNthWrite(0, 0);
}

TEST_F(CompareFiles, DumpsThatCannotBeCreated) {
  Bytes same = current_;
  const int change = ChkBizcardChange(current_.data(), previous_.data(), kWidth, kHeight);
  const int still = ChkBizcardStill(current_.data(), same.data(), kWidth, kHeight);
  // Both exports have run, so every name either of them writes is present. A directory in the
  // file's place makes opening it for writing fail; the file has to go first, or the directory
  // could not be made.
  for (const auto& name : ListFiles(dir())) {
    fs::remove(name);
    fs::create_directory(name);
  }
  EXPECT_EQ(ChkBizcardChange(current_.data(), previous_.data(), kWidth, kHeight), change);
  EXPECT_EQ(ChkBizcardStill(current_.data(), same.data(), kWidth, kHeight), still);
  // The directories are still there, so this relies on ListFiles leaving directories out.
  EXPECT_TRUE(ListFiles(dir()).empty());
}

TEST_F(CompareFiles, DumpTargets) {
  fs::create_directory("elsewhere");
  bizcard::DumpTarget target{bizcard::DumpMode::kDirectory, "elsewhere"};
  // The figures pointer may be null when only the files matter.
  bizcard::AnalyzeChange(current_.data(), previous_.data(), kWidth, kHeight, target, nullptr);
  EXPECT_EQ(ListFiles("elsewhere").size(), 6u);
  bizcard::AnalyzeStill(current_.data(), previous_.data(), kWidth, kHeight, bizcard::kDumpsNowhere,
                        nullptr);
  // Covers both calls: Change wrote only below its own directory, and Still wrote nothing to the
  // working one.
  EXPECT_TRUE(ListFiles(dir()).empty());
}

}  // namespace
