// concurrency_test.cpp -- many threads calling the three exports at once get the answers of
// serial calls.
//
// The calls share no memory; they only write the same dump files in the current directory,
// which is no race in the library's memory and must not change a verdict.
#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "bizcard.h"
#include "robust/robust_frames.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

using bizcard_robust::Bytes;
using bizcard_robust::Card;

enum class Export { kIn, kChange, kStill };

struct Scene {
  int32_t width, height;
  Bytes frames[4];  // a card, the card moved, another texture in its place, noise
};

struct Job {
  Export what;
  const Scene* scene;
  int current, previous;  // frame indices; `previous` is unused by kIn
};

int Call(const Job& job) {
  const Scene& s = *job.scene;
  switch (job.what) {
    case Export::kIn:
      return ChkBizcardIn(s.frames[job.current].data(), s.width, s.height);
    case Export::kChange:
      return ChkBizcardChange(s.frames[job.current].data(), s.frames[job.previous].data(), s.width,
                              s.height);
    case Export::kStill:
      return ChkBizcardStill(s.frames[job.current].data(), s.frames[job.previous].data(), s.width,
                             s.height);
  }
  return -1;
}

class Concurrency : public bizcard_test::InTempDir {};

TEST_F(Concurrency, SixteenThreadsAgreeWithSerialCalls) {
  // Widths on both sides of the stillness window's 162 and of 4-column multiples; heights
  // from a band filling the frame to one with spare rows on both sides.
  const struct {
    int32_t width, height;
  } sizes[] = {{170, 938}, {233, 941}, {301, 960}, {362, 999}};
  std::vector<Scene> scenes;
  for (size_t k = 0; k < std::size(sizes); ++k) {
    const int32_t W = sizes[k].width;
    const int32_t H = sizes[k].height;
    const uint32_t seed = static_cast<uint32_t>(k) * 10;
    const Card card{W / 5, H / 4, W / 2, H / 3, 12, seed + 1};
    Card moved = card;
    moved.x += 8;
    Card other = card;
    other.texture = seed + 2;
    scenes.push_back(Scene{W,
                           H,
                           {bizcard_robust::MakeScene(W, H, seed + 3, 3, card),
                            bizcard_robust::MakeScene(W, H, seed + 3, 3, moved),
                            bizcard_robust::MakeScene(W, H, seed + 4, 3, other),
                            bizcard_robust::NoiseFrame(W, H, seed + 5)}});
  }
  std::vector<Job> jobs;
  for (const Scene& scene : scenes) {
    for (int a = 0; a < 4; ++a) {
      jobs.push_back({Export::kIn, &scene, a, a});
      for (int b = 0; b < 4; ++b) {
        jobs.push_back({Export::kChange, &scene, a, b});
        jobs.push_back({Export::kStill, &scene, a, b});
      }
    }
  }
  std::vector<int> serial;
  int ones[3] = {0, 0, 0};
  for (const Job& job : jobs) {
    serial.push_back(Call(job));
    ones[static_cast<int>(job.what)] += serial.back();
  }
  // Each export answers both ways somewhere, so a wrong verdict cannot hide.
  for (int what = 0; what < 3; ++what) {
    EXPECT_GT(ones[what], 0) << "export " << what;
  }
  EXPECT_LT(ones[1], static_cast<int>(jobs.size()));

  constexpr int kThreads = 16;
  constexpr int kCallsEach = 160;
  std::latch start(kThreads);
  std::vector<std::vector<std::string>> wrong(kThreads);
  // One bool each, not vector<bool>: its bits share words, and the threads would race.
  std::array<bool, kThreads> heapBalanced{};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      bizcard::HeapResetStats();
      start.arrive_and_wait();
      for (int i = 0; i < kCallsEach; ++i) {
        // A different walk through the jobs on every thread.
        const size_t j = (static_cast<size_t>(t) * 37 + static_cast<size_t>(i) * 11) % jobs.size();
        const int verdict = Call(jobs[j]);
        if (verdict != serial[j]) {
          wrong[t].push_back("job " + std::to_string(j) + ": " + std::to_string(verdict));
        }
      }
      const bizcard::HeapStats stats = bizcard::HeapGetStats();
      heapBalanced[t] = stats.obtainedBlocks == stats.releasedBlocks && stats.liveBytes == 0 &&
                        stats.obtainedBlocks >= kCallsEach;
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(wrong[t].empty()) << "thread " << t << ", first: " << wrong[t].front();
    EXPECT_TRUE(heapBalanced[t]) << "thread " << t;
  }
}

}  // namespace
