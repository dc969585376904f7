// heap_budget_test.cpp -- each export obtains exactly the blocks its working store needs
//
// The heap seam counts the blocks and records the peak of live bytes, per thread. The sizes
// here are worked out from the frame size alone, not taken from the library.
#include <gtest/gtest.h>

#include <string>

#include "analysis.h"
#include "presence/label_components.h"
#include "presence/presence_scenes.h"
#include "reference/reference_presence.h"
#include "robust/robust_frames.h"
#include "test_hooks.h"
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
    using Analyze = int32_t (*)(const uint8_t*, const uint8_t*, int32_t, int32_t,
                                const bizcard::DumpTarget&, bizcard::CompareFigures*);
    for (Analyze analyze : {Analyze{bizcard::AnalyzeChange}, Analyze{bizcard::AnalyzeStill}}) {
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

// Candidates of the edge map (cells below 128 of the labelled block), from the plain model;
// 0 when it stopped before making the map.
size_t Candidates(const bizcard_test::ReferencePresenceResult& model) {
  size_t n = 0;
  if (model.binary.empty()) {
    return 0;
  }
  for (int32_t y = 10; y <= model.h - 11; ++y) {
    for (int32_t x = 10; x <= model.w - 11; ++x) {
      n += model.binary[static_cast<size_t>(y) * static_cast<size_t>(model.w) +
                        static_cast<size_t>(x)] < 128
               ? 1
               : 0;
    }
  }
  return n;
}

TEST(HeapBudget, PresenceTakesItsPlanesThenTheSetThenThePicture) {
  // The two planes are one block. Labelling adds the point array, the component array and
  // the set record, all three live until screening is done; the full course adds the w x h
  // picture on top. The stops before labelling, and a map without candidates, hold the
  // planes alone.
  using bizcard::PresenceOutcome;
  const struct {
    const char* name;
    int32_t width, height;
    bizcard_test::Bytes frame;
    PresenceOutcome outcome;
  } cases[] = {
      {"card", 640, 960, bizcard_test::CardScene(), PresenceOutcome::kFullCourse},
      {"card, odd plane", 1203, 941,
       bizcard_test::MakeScene(1203, 941, 5, 3, {{300, 250, 500, 400, 16, 0}}),
       PresenceOutcome::kFullCourse},
      {"flat ground", 641, 938, bizcard_test::MakeScene(641, 938, 7, 3, {}),
       PresenceOutcome::kContrastFailed},
      {"one column", 2, 938, bizcard_test::UniformFrame(2, 938, 90),
       PresenceOutcome::kContrastFailed},
      {"noise, no candidate", 642, 999, bizcard_robust::NoiseFrame(642, 999, 3),
       PresenceOutcome::kNoComponentSet},
      {"fine texture, too many components", 640, 960,
       bizcard_test::MakeScene(640, 960, 9, 0, {{100, 200, 320, 400, 8, 0}}),
       PresenceOutcome::kNoComponentSet},
      {"coarse texture, none accepted", 640, 960,
       bizcard_test::MakeScene(640, 960, 9, 30, {{100, 200, 320, 400, 28, 0}}),
       PresenceOutcome::kNoneAccepted},
  };
  for (const auto& c : cases) {
    const int32_t w = (c.width + 2) / 4;
    const size_t planes = 2 * PlaneSize(c.width);
    const bizcard_test::ReferencePresenceResult model =
        bizcard_test::ReferencePresence(c.frame.data(), c.width, c.height);
    const size_t n = Candidates(model);
    const size_t set = n * sizeof(bizcard::PixelPoint) + n / 10 * sizeof(bizcard::Component) +
                       sizeof(bizcard::ComponentSet);
    const size_t picture = static_cast<size_t>(w) * 235;

    bizcard::HeapResetStats();
    bizcard::PresenceFigures figures{};
    bizcard::AnalyzePresence(c.frame.data(), c.width, c.height, bizcard::kDumpsNowhere, &figures);
    const bizcard::HeapStats stats = bizcard::HeapGetStats();
    ASSERT_EQ(figures.outcome, c.outcome) << c.name;
    ASSERT_EQ(model.outcome, c.outcome) << c.name;
    long blocks = 1;
    size_t peak = planes;
    if (c.outcome == PresenceOutcome::kFullCourse) {
      blocks = 5;
      peak = planes + set + picture;
    } else if (c.outcome == PresenceOutcome::kNoneAccepted) {
      blocks = 4;
      peak = planes + set;
    } else if (c.outcome == PresenceOutcome::kNoComponentSet && n > 0) {
      // More components than the array holds: the two arrays come and go, the record never.
      blocks = 3;
      peak = planes + set - sizeof(bizcard::ComponentSet);
    }
    EXPECT_EQ(stats.obtainedBlocks, blocks) << c.name;
    EXPECT_EQ(stats.releasedBlocks, blocks) << c.name;
    EXPECT_EQ(stats.refusedBlocks, 0) << c.name;
    EXPECT_EQ(stats.liveBytes, 0u) << c.name;
    EXPECT_EQ(stats.peakBytes, peak) << c.name;
  }
}

}  // namespace
