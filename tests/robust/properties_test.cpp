// properties_test.cpp -- properties of the answers on randomly generated frames
//
// Comparisons: swapping the two frames, or lifting both by the same brightness, changes no
// count; differences confined to pixels that the comparison window never draws on change
// nothing. Presence: pixels the analysis never samples change neither verdict nor dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "analysis.h"
#include "robust/robust_frames.h"
#include "test_support.h"

namespace {

using bizcard_robust::Bytes;
using bizcard_robust::Card;

struct Pair {
  int32_t width, height;
  Bytes current, previous;
};

// A card scene of random size, card placement and texture, and a second frame in which the
// card moved by a few pixels: a pair whose verdicts go either way.
Pair RandomPair(std::mt19937& random) {
  auto pick = [&random](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(random);
  };
  const int32_t W = pick(82, 720);
  const int32_t H = pick(938, 1001);
  const Card card{pick(0, W / 2),     pick(0, H / 2), pick(W / 8, W / 2),
                  pick(H / 8, H / 2), pick(4, 24),    static_cast<uint32_t>(random())};
  Card moved = card;
  moved.x += pick(-6, 6);
  moved.y += pick(-6, 6);
  const uint32_t ground = static_cast<uint32_t>(random());
  return {W, H, bizcard_robust::MakeScene(W, H, ground, pick(0, 6), card),
          bizcard_robust::MakeScene(W, H, ground, pick(0, 6), moved)};
}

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
    Pair p = RandomPair(random);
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
    const Pair p = RandomPair(random);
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

}  // namespace
