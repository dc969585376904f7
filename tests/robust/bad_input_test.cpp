// bad_input_test.cpp -- what the exports do with surroundings and buffers a caller may get
// wrong: a current directory where no dump can be written, dump names taken by
// directories, and comparison frames that are one buffer or overlap.
//
// Null frames and refused sizes are covered with each export's files (CompareFiles,
// PresenceCourse) and by the fuzz targets.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "analysis.h"
#include "bizcard.h"
#include "presence/presence_scenes.h"
#include "robust/robust_frames.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using bizcard_robust::Bytes;
using bizcard_robust::Card;

constexpr int32_t kW = 640;
constexpr int32_t kH = 960;

// A card scene for presence, and a pair in which the card moved: Change 1, Still 0 on the
// pair, Change 0, Still 1 on the card against itself.
struct Frames {
  Bytes card = bizcard_test::CardScene();
  Bytes before = bizcard_robust::MakeScene(kW, kH, 5, 3, Card{100, 200, 320, 400, 16, 8});
  Bytes after = bizcard_robust::MakeScene(kW, kH, 5, 3, Card{130, 220, 320, 400, 16, 8});
};

struct Verdicts {
  int in, change, still, changeSame, stillSame;
  bool operator==(const Verdicts&) const = default;
};

Verdicts CallAll(const Frames& f) {
  return {ChkBizcardIn(f.card.data(), kW, kH),
          ChkBizcardChange(f.after.data(), f.before.data(), kW, kH),
          ChkBizcardStill(f.after.data(), f.before.data(), kW, kH),
          ChkBizcardChange(f.before.data(), f.before.data(), kW, kH),
          ChkBizcardStill(f.before.data(), f.before.data(), kW, kH)};
}

// Whether a file can be made in the current directory: the legs below count only where it
// cannot (a privileged user writes into a read-only directory all the same, and some
// systems refuse to remove a directory that is current).
bool CanCreateFiles() {
  std::FILE* probe = std::fopen("probe.tmp", "wb");
  if (probe == nullptr) {
    return false;
  }
  std::fclose(probe);
  std::remove("probe.tmp");
  return true;
}

class BadInput : public bizcard_test::InTempDir {
 protected:
  void TearDown() override {
    fs::current_path(dir());
    InTempDir::TearDown();
  }
};

TEST_F(BadInput, NoDumpWritableChangesNoVerdict) {
  const Frames frames;
  const Verdicts expected = CallAll(frames);
  ASSERT_EQ(expected, (Verdicts{1, 1, 0, 0, 1}));

  // The current directory has been removed under the caller.
  fs::create_directory(dir() / "gone");
  fs::current_path(dir() / "gone");
  std::error_code error;
  fs::remove(dir() / "gone", error);
  int legs = 0;
  if (!CanCreateFiles()) {
    ++legs;
    bizcard::HeapResetStats();
    EXPECT_EQ(CallAll(frames), expected);
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    EXPECT_EQ(stats.obtainedBlocks, stats.releasedBlocks);
    EXPECT_EQ(stats.liveBytes, 0u);
  }

  // A directory without write permission.
  fs::current_path(dir());
  fs::create_directory(dir() / "locked");
  fs::permissions(dir() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  fs::current_path(dir() / "locked");
  if (!CanCreateFiles()) {
    ++legs;
    EXPECT_EQ(CallAll(frames), expected);
    EXPECT_TRUE(bizcard_test::ListFiles(dir() / "locked").empty());
  }
  fs::current_path(dir());
  fs::permissions(dir() / "locked", fs::perms::owner_all);
  if (legs == 0) {
    GTEST_SKIP() << "no directory could be made unwritable here";
  }
}

TEST_F(BadInput, PresenceDumpNamesTakenByDirectories) {
  const Bytes card = bizcard_test::CardScene();
  const Bytes flat = bizcard_test::UniformFrame(kW, kH, 200);  // stops after two dumps
  for (const std::string& name : bizcard_test::kPresenceDumps) {
    fs::create_directory(name);
  }
  bizcard::HeapResetStats();
  EXPECT_EQ(ChkBizcardIn(card.data(), kW, kH), 1);
  EXPECT_EQ(ChkBizcardIn(flat.data(), kW, kH), 0);
  const bizcard::HeapStats stats = bizcard::HeapGetStats();
  EXPECT_EQ(stats.obtainedBlocks, stats.releasedBlocks);
  EXPECT_EQ(stats.liveBytes, 0u);
  for (const std::string& name : bizcard_test::kPresenceDumps) {
    EXPECT_TRUE(fs::is_directory(name)) << name;
    EXPECT_TRUE(fs::is_empty(name)) << name;
  }
}

using Analyze = int32_t (*)(const uint8_t*, const uint8_t*, int32_t, int32_t,
                            const bizcard::DumpTarget&, bizcard::CompareFigures*);

bizcard::CompareFigures Figures(Analyze analyze, const uint8_t* current, const uint8_t* previous) {
  bizcard::CompareFigures figures{};
  analyze(current, previous, kW, kH, bizcard::kDumpsNowhere, &figures);
  return figures;
}

TEST_F(BadInput, SharedAndOverlappingFramesReadLikeCopies) {
  // One tall buffer; the previous frame starts `shift` rows after the current one (or the
  // other way round), so the two share all but `shift` rows. The frames are only read, so
  // the figures must be those of separate copies.
  const int32_t tall = kH + 200;
  const Bytes buffer = bizcard_robust::MakeScene(kW, tall, 3, 4, Card{80, 150, 400, 700, 12, 6});
  for (Analyze analyze : {Analyze{bizcard::AnalyzeChange}, Analyze{bizcard::AnalyzeStill}}) {
    for (int32_t shift : {0, 1, 4, 37, 200}) {
      for (bool currentFirst : {true, false}) {
        const uint8_t* early = buffer.data();
        const uint8_t* late = buffer.data() + static_cast<size_t>(shift) * kW;
        const uint8_t* current = currentFirst ? early : late;
        const uint8_t* previous = currentFirst ? late : early;
        const Bytes currentCopy(current, current + static_cast<size_t>(kW) * kH);
        const Bytes previousCopy(previous, previous + static_cast<size_t>(kW) * kH);
        const bizcard::CompareFigures shared = Figures(analyze, current, previous);
        const bizcard::CompareFigures copies =
            Figures(analyze, currentCopy.data(), previousCopy.data());
        const std::string where = "shift " + std::to_string(shift) +
                                  (currentFirst ? ", current first" : ", previous first");
        EXPECT_EQ(shared.outcome, bizcard::CompareOutcome::kJudged) << where;
        EXPECT_EQ(shared.changed, copies.changed) << where;
        EXPECT_EQ(shared.compared, copies.compared) << where;
        EXPECT_EQ(shared.verdict, copies.verdict) << where;
        if (shift == 0) {  // the same buffer: nothing changed
          EXPECT_EQ(shared.changed, 0) << where;
        }
      }
    }
  }
  // Through the exports, the same buffer passed twice.
  EXPECT_EQ(ChkBizcardChange(buffer.data(), buffer.data(), kW, kH), 0);
  EXPECT_EQ(ChkBizcardStill(buffer.data(), buffer.data(), kW, kH), 1);
}

}  // namespace
