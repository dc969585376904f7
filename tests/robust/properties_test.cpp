// properties_test.cpp -- properties of the answers on randomly generated frames
//
// Comparisons: swapping the two frames, or lifting both by the same brightness, changes no
// count; differences confined to pixels that the comparison window never draws on change
// nothing. Presence: pixels the analysis never samples change neither verdict nor dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "analysis.h"
#include "bizcard.h"
#include "robust/robust_frames.h"
#include "test_support.h"

namespace {

using bizcard_robust::Bytes;
using bizcard_robust::Card;

using Analyze = int32_t (*)(const uint8_t*, const uint8_t*, int32_t, int32_t,
                            const bizcard::DumpTarget&, bizcard::CompareFigures*);

bizcard::CompareFigures Figures(Analyze analyze, const Bytes& current, const Bytes& previous,
                                int32_t W, int32_t H) {
  bizcard::CompareFigures figures{};
  analyze(current.data(), previous.data(), W, H, bizcard::kDumpsNowhere, &figures);
  return figures;
}

void ExpectSameCounts(const bizcard::CompareFigures& a, const bizcard::CompareFigures& b,
                      const std::string& what) {
  EXPECT_EQ(a.outcome, b.outcome) << what;
  EXPECT_EQ(a.changed, b.changed) << what;
  EXPECT_EQ(a.compared, b.compared) << what;
  EXPECT_EQ(a.verdict, b.verdict) << what;
}

const struct {
  const char* name;
  Analyze analyze;
} kComparisons[] = {{"change", &bizcard::AnalyzeChange}, {"still", &bizcard::AnalyzeStill}};

TEST(CompareProperties, SwapAndCommonBrightnessShiftChangeNoCount) {
  std::mt19937 random(20240601);
  int verdicts[2][2] = {};  // [comparison][verdict]: both answers must occur
  for (int trial = 0; trial < 24; ++trial) {
    bizcard_robust::ScenePair p = bizcard_robust::RandomScenePair(random);
    const std::string where = "trial " + std::to_string(trial) + ", " + std::to_string(p.width) +
                              " x " + std::to_string(p.height);
    // The largest lift that keeps both frames within 0..255, or a drop to the darkest pixel.
    const auto [lowC, highC] = std::minmax_element(p.current.begin(), p.current.end());
    const auto [lowP, highP] = std::minmax_element(p.previous.begin(), p.previous.end());
    const int up = 255 - std::max(*highC, *highP);
    const int down = std::min(*lowC, *lowP);
    const int shift = trial % 2 == 0 ? up : -down;
    Bytes current = p.current;
    Bytes previous = p.previous;
    for (auto* frame : {&current, &previous}) {
      for (auto& pixel : *frame) {
        pixel = static_cast<uint8_t>(pixel + shift);
      }
    }
    for (size_t k = 0; k < 2; ++k) {
      const auto base = Figures(kComparisons[k].analyze, p.current, p.previous, p.width, p.height);
      ++verdicts[k][base.verdict];
      ExpectSameCounts(base,
                       Figures(kComparisons[k].analyze, p.previous, p.current, p.width, p.height),
                       std::string(kComparisons[k].name) + " swapped, " + where);
      ExpectSameCounts(base, Figures(kComparisons[k].analyze, current, previous, p.width, p.height),
                       std::string(kComparisons[k].name) + " shifted by " + std::to_string(shift) +
                           ", " + where);
    }
  }
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_GT(verdicts[k][0], 0) << kComparisons[k].name;
    EXPECT_GT(verdicts[k][1], 0) << kComparisons[k].name;
  }
}

TEST(CompareProperties, PixelsOutsideTheWindowsReachChangeNoCount) {
  // The window reads smoothed rows 10..224 and columns first - 1 .. w - 11, which draw on
  // block rows 9..225 (band rows 36..903) and block columns first - 2 .. w - 10 (frame
  // columns 4 (first - 2) + 1 .. 4 w - 36). Any pixel outside that may change freely.
  std::mt19937 random(777);
  for (int trial = 0; trial < 16; ++trial) {
    const bizcard_robust::ScenePair p = bizcard_robust::RandomScenePair(random);
    const int32_t W = p.width;
    const int32_t H = p.height;
    const int32_t B = (H - 938) >> 1;
    const int32_t w = (W + 2) / 4;
    const Bytes noise = bizcard_robust::NoiseFrame(W, H, static_cast<uint32_t>(random()));
    for (size_t k = 0; k < 2; ++k) {
      const int32_t first = k == 0 ? 10 : (w >> 1) + 10;
      const int32_t readLeft = 4 * (first - 2) + 1;
      const int32_t readRight = 4 * w - 36;
      Bytes current = p.current;
      Bytes previous = p.previous;
      for (int32_t y = 0; y < H; ++y) {
        const bool rowRead = y >= B + 36 && y <= B + 903;
        for (int32_t x = 0; x < W; ++x) {
          if (!rowRead || x < readLeft || x > readRight) {
            const size_t i =
                static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x);
            // One frame only on odd trials, both on even ones.
            current[i] = noise[i];
            if (trial % 2 == 0) {
              previous[i] = static_cast<uint8_t>(255 - noise[i]);
            }
          }
        }
      }
      ExpectSameCounts(Figures(kComparisons[k].analyze, p.current, p.previous, W, H),
                       Figures(kComparisons[k].analyze, current, previous, W, H),
                       std::string(kComparisons[k].name) + ", trial " + std::to_string(trial) +
                           ", " + std::to_string(W) + " x " + std::to_string(H));
    }
  }
}

class PresenceProperties : public bizcard_test::InTempDir {};

// The export's verdict on `frame`, its dumps left in the subdirectory `name` of the test's
// directory.
int32_t PresenceInto(const std::string& name, const Bytes& frame, int32_t W, int32_t H) {
  namespace fs = std::filesystem;
  const fs::path here = fs::current_path();
  fs::create_directory(here / name);
  fs::current_path(here / name);
  const int32_t verdict = ChkBizcardIn(frame.data(), W, H);
  fs::current_path(here);
  return verdict;
}

TEST_F(PresenceProperties, PixelsNeverSampledChangeNeitherVerdictNorDumps) {
  // The analysis samples frame rows B + 4r (r = 0..234) at columns 1 + 4c. Each trial
  // overwrites one family of the other pixels with noise: frame column 0, the rows between
  // sampled rows, the rows outside the band, or every pixel not sampled at all.
  enum Family { kColumnZero, kRowsBetween, kRowsOutside, kAllUnsampled, kFamilies };
  const char* const names[] = {"column 0", "rows between", "rows outside", "all unsampled"};
  std::mt19937 random(4242);
  auto pick = [&random](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(random);
  };
  int verdicts[2] = {};
  int fullCourses = 0;
  for (int trial = 0; trial < 16; ++trial) {
    const int32_t W = pick(120, 900);
    const int32_t H = pick(938, 1100);
    const int32_t B = (H - 938) >> 1;
    const Card card{pick(0, W / 3), pick(B, B + 500), pick(W / 4, W / 2),
                    pick(150, 400), pick(6, 24),      static_cast<uint32_t>(random())};
    // Drawn one by one: the order of a call's arguments differs between compilers.
    const int32_t grain = pick(0, 5);
    const auto ground = static_cast<uint32_t>(random());
    const Bytes frame = bizcard_robust::MakeScene(W, H, ground, grain, card);
    const Bytes noise = bizcard_robust::NoiseFrame(W, H, static_cast<uint32_t>(random()));
    const auto family = static_cast<Family>(trial % kFamilies);
    Bytes altered = frame;
    for (int32_t y = 0; y < H; ++y) {
      const bool inBand = y >= B && y < B + 938;
      const bool sampledRow = inBand && (y - B) % 4 == 0;
      for (int32_t x = 0; x < W; ++x) {
        const bool change = family == kColumnZero    ? x == 0
                            : family == kRowsBetween ? inBand && !sampledRow
                            : family == kRowsOutside ? !inBand
                                                     : !sampledRow || x % 4 != 1;
        if (change) {
          const size_t i = static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x);
          altered[i] = noise[i];
        }
      }
    }
    const std::string where = std::string(names[family]) + ", trial " + std::to_string(trial) +
                              ", " + std::to_string(W) + " x " + std::to_string(H);
    // Appended rather than "a" + to_string(...), which GCC 12 misreads as an overlapping copy.
    const std::string a = std::string("a").append(std::to_string(trial));
    const std::string b = std::string("b").append(std::to_string(trial));
    const int32_t verdict = PresenceInto(a, frame, W, H);
    EXPECT_EQ(PresenceInto(b, altered, W, H), verdict) << where;
    ++verdicts[verdict];
    // The same dumps, byte for byte, and no other file.
    const std::vector<std::string> files = bizcard_test::ListFiles(dir() / a);
    EXPECT_EQ(bizcard_test::ListFiles(dir() / b), files) << where;
    EXPECT_GE(files.size(), 2u) << where;
    fullCourses += files.size() == bizcard_test::kPresenceDumps.size() ? 1 : 0;
    for (const std::string& name : files) {
      EXPECT_EQ(bizcard_test::ReadFile(dir() / b / name), bizcard_test::ReadFile(dir() / a / name))
          << name << ", " << where;
    }
  }
  // Both answers, and the full course with all five dumps, must occur.
  EXPECT_GT(verdicts[0], 0);
  EXPECT_GT(verdicts[1], 0);
  EXPECT_GT(fullCourses, 0);
}

}  // namespace
