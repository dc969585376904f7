// presence_course_test.cpp -- the whole course of the presence analysis: every way out, the
// five dumps byte for byte against the reference model, refused allocations at each of the
// call's five requests, and the files a call leaves alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis.h"
#include "bizcard.h"
#include "presence/presence_scenes.h"
#include "reference/reference_presence.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using bizcard::PresenceOutcome;
using bizcard_test::Bytes;
using bizcard_test::ExpectedBmp;
using bizcard_test::MakeScene;
using bizcard_test::ReadFile;

struct Scene {
  const char* name;
  int32_t W, H;
  Bytes frame;
  PresenceOutcome outcome;  // what the scene was built to reach
};

// These scenes reach the outcomes that the picture and its size decide; null frames, refused sizes
// and refused allocations have tests of their own below. Some sit on either side of a limit: W =
// 85 ends at kInnerAreaTooSmall, W = 86 gets past that and ends at kNoneAccepted. Width and height
// are written twice, for the builder and for the call, and must agree.
std::vector<Scene> Scenes() {
  return {
      {"card", 640, 960, bizcard_test::CardScene(), PresenceOutcome::kFullCourse},
      {"small card beside a solid texture", 640, 960,
       MakeScene(640, 960, 9, 3, {{60, 100, 140, 140, 16, 0}, {300, 150, 280, 600, 8, 0}}),
       PresenceOutcome::kFullCourse},
      {"accepted and rejected shapes", 640, 960,
       MakeScene(640, 960, 10, 3,
                 {{60, 100, 200, 200, 16, 0},
                  {300, 150, 280, 600, 8, 0},
                  {60, 800, 300, 8, 0, 0},
                  {80, 500, 120, 120, 0, 20}}),
       PresenceOutcome::kFullCourse},
      {"W = 642, H = 999", 642, 999,
       MakeScene(642, 999, 3, 3, {{100, 200, 320, 400, 16, 0}, {500, 100, 100, 600, 0, 10}}),
       PresenceOutcome::kFullCourse},
      {"wide", 4002, 940,
       MakeScene(4002, 940, 6, 3, {{100, 100, 1200, 700, 16, 0}, {2000, 80, 1600, 800, 24, 0}}),
       PresenceOutcome::kFullCourse},
      {"W = 86", 86, 960, MakeScene(86, 960, 4, 3, {{0, 100, 86, 700, 16, 0}}),
       PresenceOutcome::kNoneAccepted},
      {"H = 938", 400, 938, MakeScene(400, 938, 5, 3, {{40, 0, 300, 938, 16, 0}}),
       PresenceOutcome::kNoneAccepted},
      {"W = 85", 85, 960, MakeScene(85, 960, 1, 3, {{0, 100, 85, 700, 16, 0}}),
       PresenceOutcome::kInnerAreaTooSmall},
      {"noise", 640, 960, bizcard_test::RandomFrame(640, 960, 1), PresenceOutcome::kNoComponentSet},
      {"uniform grey", 640, 960, bizcard_test::UniformFrame(640, 960, 128),
       PresenceOutcome::kContrastFailed},
      {"differences within 38 levels", 640, 960, MakeScene(640, 960, 11, 19, {}),
       PresenceOutcome::kContrastFailed},
      {"strong differences under 5 %", 640, 960,
       MakeScene(640, 960, 12, 3, {{300, 400, 40, 40, 0, 0}}), PresenceOutcome::kContrastFailed},
      {"W = 6: no inner column", 6, 960, bizcard_test::RandomFrame(6, 960, 2),
       PresenceOutcome::kContrastFailed},
      {"W = 2: one column", 2, 940, bizcard_test::RandomFrame(2, 940, 3),
       PresenceOutcome::kContrastFailed},
  };
}

// The files are written in a fixed order, so a count is enough to tell which of the five an
// outcome leaves.
size_t DumpsOf(PresenceOutcome outcome) {
  switch (outcome) {
    case PresenceOutcome::kNullFrame:
    case PresenceOutcome::kRefusedSize:
    case PresenceOutcome::kStoreRefused:
      return 0;
    case PresenceOutcome::kContrastFailed:
      return 2;
    case PresenceOutcome::kFullCourse:
      return 5;
    // Outcomes past the contrast test but short of the full course, such as kNoComponentSet and
    // kMapRefused: only the last picture is absent. An enumerator added later would land here too.
    default:
      return 4;
  }
}

// The files of the call are the first `DumpsOf` of the five, with the reference's rasters.
void ExpectDumps(const bizcard_test::ReferencePresenceResult& r, PresenceOutcome outcome) {
  // Must follow the order of kPresenceDumps. The binary raster stands twice because the third and
  // fourth files hold the same picture.
  const std::vector<const std::vector<uint8_t>*> rasters = {&r.shrink, &r.smooth, &r.binary,
                                                            &r.binary, &r.cca};
  const size_t written = DumpsOf(outcome);
  for (size_t i = 0; i < 5; ++i) {
    const std::string& name = bizcard_test::kPresenceDumps[i];
    if (i < written) {
      EXPECT_EQ(ReadFile(name), ExpectedBmp(rasters[i]->data(), r.w, r.h)) << name;
    } else {
      // Holds only if no dumps were there before the call, so tests that loop over calls run
      // RemoveDumps in each round.
      EXPECT_FALSE(bizcard_test::FileExists(name)) << name;
    }
  }
}

// fs::remove returns false for a file that does not exist, so this also works after a call that
// wrote fewer than five.
void RemoveDumps() {
  for (const auto& name : bizcard_test::kPresenceDumps)
    fs::remove(name);
}

class PresenceCourse : public bizcard_test::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    bizcard::HeapResetStats();
  }
  // Clears the refusal even when a failed ASSERT has left the test body early, so it cannot reach
  // into the next test.
  void TearDown() override {
    bizcard::HeapRefuseNth(0);
    InTempDir::TearDown();
  }
};

TEST_F(PresenceCourse, ScenesMatchTheReference) {
  for (const Scene& s : Scenes()) {
    SCOPED_TRACE(s.name);
    RemoveDumps();
    const bizcard_test::ReferencePresenceResult r =
        bizcard_test::ReferencePresence(s.frame.data(), s.W, s.H);
    // Tests the scene itself before the real code runs: one that drifted to another exit could
    // still agree with the reference, and its own exit would go untested.
    ASSERT_EQ(r.outcome, s.outcome) << "the scene no longer reaches its exit";
    // The test owns the storage for the boxes and states its size; f only points into it, so it
    // must live as long as f is read.
    std::vector<bizcard::ComponentBox> boxes(4096);
    bizcard::PresenceFigures f;
    f.boxes = boxes.data();
    f.boxCapacity = boxes.size();
    const int32_t verdict =
        bizcard::AnalyzePresence(s.frame.data(), s.W, s.H, bizcard::kDumpsInCurrentDirectory, &f);
    EXPECT_EQ(f.outcome, r.outcome);
    EXPECT_EQ(verdict, r.verdict);
    EXPECT_EQ(f.verdict, r.verdict);
    EXPECT_EQ(bizcard::HeapGetStats().liveBytes, 0u);
    ExpectDumps(r, f.outcome);
    if (r.outcome == PresenceOutcome::kFullCourse || r.outcome == PresenceOutcome::kNoneAccepted) {
      EXPECT_EQ(ReadFile("trivo_binary.bmp"), ReadFile("trivo_erosion.bmp"));
    }

    // A negative value means the reference has no contrast figures for this scene, so there is
    // nothing to compare.
    if (r.first >= 0) {
      EXPECT_EQ(
          std::vector<int32_t>({f.contrast.first, f.contrast.last, f.contrast.t, f.contrast.span}),
          std::vector<int32_t>({r.first, r.last, r.t, r.span}));
    }
    if (r.v >= 0) {
      EXPECT_EQ(f.threshold.selected, r.v);
      EXPECT_EQ(f.threshold.threshold, r.T);
      // An ASSERT, because the next check reads this many entries through a raw pointer.
      ASSERT_EQ(f.threshold.pointCount, int32_t(r.list.size()));
      EXPECT_EQ(
          std::vector<int32_t>(f.threshold.points, f.threshold.points + f.threshold.pointCount),
          r.list);
    }
    // Relies on the order of the enumerators: from kInnerAreaTooSmall on, a component set exists
    // and its boxes are reported.
    if (r.outcome >= PresenceOutcome::kInnerAreaTooSmall) {
      ASSERT_EQ(f.boxesWritten, r.components.size());
      EXPECT_EQ(f.componentCount, int32_t(r.components.size()));
      for (size_t i = 0; i < r.components.size(); ++i) {
        const auto& e = r.components[i];
        const auto& b = f.boxes[i];
        EXPECT_EQ(
            std::vector<int32_t>({b.left, b.top, b.right, b.bottom, b.cell_count}),
            std::vector<int32_t>({e.left, e.top, e.right, e.bottom, int32_t(e.cells.size())}));
        // Screening records why each component it rejected failed, and nothing for the rest.
        if (r.outcome != PresenceOutcome::kInnerAreaTooSmall) {
          EXPECT_EQ(b.accepted != 0, !e.rejected) << i;
          EXPECT_EQ(b.screening == BIZCARD_SCREEN_ACCEPTED, b.accepted != 0) << i;
        } else {
          // The course ended before screening, so the boxes are reported without a judgement.
          EXPECT_EQ(b.screening, BIZCARD_SCREEN_NOT_SCREENED) << i;
        }
      }
      EXPECT_EQ(f.acceptedCount, r.accepted);
      EXPECT_EQ(f.acceptedArea, r.acceptedArea);
    }
    // The export takes the same road.
    EXPECT_EQ(ChkBizcardIn(s.frame.data(), s.W, s.H), r.verdict);
  }
}

TEST_F(PresenceCourse, RefusedCallsObtainAndWriteNothing) {
  // The buffer holds 640 x 960 pixels while the last case claims 262146 x 938, so a size must be
  // refused before the frame is read. A height of 937 is one row short of the 938 that the scenes
  // above show to be accepted.
  const Bytes frame = bizcard_test::UniformFrame(640, 960, 90);
  const struct {
    const uint8_t* frame;
    int32_t W, H;
    PresenceOutcome outcome;
  } cases[] = {
      {nullptr, 640, 960, PresenceOutcome::kNullFrame},
      {frame.data(), 640, 937, PresenceOutcome::kRefusedSize},
      {frame.data(), 1, 960, PresenceOutcome::kRefusedSize},
      {frame.data(), -640, 960, PresenceOutcome::kRefusedSize},
      {frame.data(), 4 * 65536 + 2, 938, PresenceOutcome::kRefusedSize},  // w = 65537
  };
  for (const auto& c : cases) {
    bizcard::PresenceFigures f;
    EXPECT_EQ(bizcard::AnalyzePresence(c.frame, c.W, c.H, bizcard::kDumpsInCurrentDirectory, &f),
              0);
    EXPECT_EQ(f.outcome, c.outcome);
    EXPECT_EQ(ChkBizcardIn(c.frame, c.W, c.H), 0);
  }
  // Covers all ten calls above, two for each case, so neither entry point may obtain a block or
  // write a file.
  EXPECT_EQ(bizcard::HeapGetStats().obtainedBlocks, 0);
  EXPECT_TRUE(bizcard_test::ListFiles(dir()).empty());
}

// The call's requests, in order: planes, point array, component array, set record, picture.
TEST_F(PresenceCourse, ARefusalAtEachRequest) {
  const Bytes frame = bizcard_test::CardScene();
  const auto full = bizcard_test::ReferencePresence(frame.data(), 640, 960);
  const auto noMap = bizcard_test::ReferencePresence(frame.data(), 640, 960, false);
  ASSERT_EQ(full.verdict, 1);
  // Indexed by nth - 1. Requests 2 to 4 belong to the labelling and end alike, with no set. A
  // sixth request is never made, so the last round is an undisturbed full course.
  const PresenceOutcome expected[] = {
      PresenceOutcome::kStoreRefused,   PresenceOutcome::kNoComponentSet,
      PresenceOutcome::kNoComponentSet, PresenceOutcome::kNoComponentSet,
      PresenceOutcome::kMapRefused,     PresenceOutcome::kFullCourse,
  };
  for (long nth = 1; nth <= 6; ++nth) {
    SCOPED_TRACE(testing::Message() << "refusing request " << nth);
    RemoveDumps();
    bizcard::HeapResetStats();
    bizcard::HeapRefuseNth(nth);
    bizcard::PresenceFigures f;
    const int32_t verdict =
        bizcard::AnalyzePresence(frame.data(), 640, 960, bizcard::kDumpsInCurrentDirectory, &f);
    // In the round with nth = 6 the refusal is never used up, so it is cleared before anything
    // else runs.
    bizcard::HeapRefuseNth(0);
    const PresenceOutcome outcome = expected[nth - 1];
    EXPECT_EQ(f.outcome, outcome);
    // The verdict does not depend on the picture: refusing request 5 loses the last file but still
    // gives 1. The comparison relies on kMapRefused and kFullCourse standing after the other
    // outcomes here.
    EXPECT_EQ(verdict, outcome >= PresenceOutcome::kMapRefused ? 1 : 0);
    ExpectDumps(outcome == PresenceOutcome::kMapRefused ? noMap : full, outcome);
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    EXPECT_EQ(stats.liveBytes, 0u);
    EXPECT_EQ(stats.obtainedBlocks, stats.releasedBlocks);
    // No request follows a refused one: refusing the third leaves two blocks obtained, refusing
    // the fifth leaves four.
    EXPECT_EQ(stats.obtainedBlocks, nth <= 5 ? nth - 1 : 5);
  }
}

TEST_F(PresenceCourse, AFailedContrastLeavesTheLaterFilesOfAnEarlierCall) {
  const Bytes card = bizcard_test::CardScene();
  ASSERT_EQ(ChkBizcardIn(card.data(), 640, 960), 1);
  std::vector<Bytes> before;
  for (const auto& name : bizcard_test::kPresenceDumps)
    before.push_back(ReadFile(name));
  EXPECT_EQ(before[2], before[3]);

  const Bytes grey = bizcard_test::UniformFrame(640, 960, 128);
  EXPECT_EQ(ChkBizcardIn(grey.data(), 640, 960), 0);
  const auto r = bizcard_test::ReferencePresence(grey.data(), 640, 960);
  EXPECT_EQ(ReadFile("trivo_shrink.bmp"), ExpectedBmp(r.shrink.data(), r.w, r.h));
  EXPECT_EQ(ReadFile("trivo_smooth.bmp"), ExpectedBmp(r.smooth.data(), r.w, r.h));
  // A failed contrast test writes two files and deletes none, so the last three still show the
  // card while the first two show the grey frame. The files in a directory can therefore come from
  // different calls.
  for (size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(ReadFile(bizcard_test::kPresenceDumps[i]), before[i]) << i;
  }
}

TEST_F(PresenceCourse, DumpTargetsChangeNothingButTheFiles) {
  const Bytes card = bizcard_test::CardScene();
  // The figures are optional, and writing no dumps leaves the verdict as it was.
  EXPECT_EQ(bizcard::AnalyzePresence(card.data(), 640, 960, bizcard::kDumpsNowhere, nullptr), 1);
  EXPECT_TRUE(bizcard_test::ListFiles(dir()).empty());
  fs::create_directory("out");
  const bizcard::DumpTarget target{bizcard::DumpMode::kDirectory, "out"};
  EXPECT_EQ(bizcard::AnalyzePresence(card.data(), 640, 960, target, nullptr), 1);
  // Sorted in a copy, since ExpectDumps pairs the shared list with its rasters by index.
  auto names = bizcard_test::kPresenceDumps;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(bizcard_test::ListFiles("out"), names);
}

}  // namespace
