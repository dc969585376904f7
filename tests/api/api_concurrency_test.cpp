// api_concurrency_test.cpp -- sixteen threads calling the analysis API at once, each with a
// dump directory of its own, get the status, answer and figures of serial calls, and each
// directory ends up holding exactly the files of its own thread's last calls; the card
// locator likewise, its cards bit for bit.
//
// In the concurrency executable, so that the ThreadSanitizer stage runs it. Half of the
// threads run the portable kernels, which is a per-thread switch: no thread may see another's.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "api/api_support.h"
#include "api/locate_support.h"
#include "robust/robust_frames.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

using bizcard_api_test::CompareRun;
using bizcard_api_test::Comparison;
using bizcard_api_test::Files;
using bizcard_api_test::Grey;
using bizcard_api_test::LaidOut;
using bizcard_api_test::Layout;
using bizcard_api_test::LocateRun;
using bizcard_api_test::PresenceRun;
namespace fs = std::filesystem;

// The values are used as indexes into `answers` and match the places in `jobs`, so their order
// counts; a further kind needs both arrays and the walk's `i % 3` widened.
enum class Kind { kPresence, kChange, kStill };

// Points at frames it does not own: the vector of frames must be complete before a job is made,
// and must outlive every call.
struct Job {
  Kind kind;
  const LaidOut* current;
  const LaidOut* previous;  // unused by kPresence
  std::string name;
};

// One call fills the half its job's kind selects; the other half stays zeroed from `CallRun run{}`
// and is not compared.
struct CallRun {
  PresenceRun presence;
  CompareRun compare;
};

// Runs one job the same way for the serial and the concurrent pass, so that a difference between
// them comes from the threads or the kernels and not from the call. `previous` is dereferenced
// only for the two comparing kinds, since a presence job carries null there.
CallRun Call(const Job& job, const char* dumpDirectory) {
  CallRun run{};
  if (job.kind == Kind::kPresence) {
    run.presence = bizcard_api_test::RunPresence(job.current->frame(), dumpDirectory);
  } else {
    run.compare = bizcard_api_test::RunCompare(
        job.kind == Kind::kChange ? Comparison::kChange : Comparison::kStill, job.current->frame(),
        job.previous->frame(), dumpDirectory);
  }
  return run;
}

// `what` names the thread, the call and the job, as sixteen threads' results are checked in one
// loop and a failure must be traceable to its call.
void ExpectSameRun(const Job& job, const CallRun& actual, const CallRun& expected,
                   const std::string& what) {
  if (job.kind == Kind::kPresence) {
    bizcard_api_test::ExpectSamePresence(actual.presence, expected.presence, true, what);
  } else {
    bizcard_api_test::ExpectSameCompare(actual.compare, expected.compare, true, what);
  }
}

class ApiConcurrency : public bizcard_test::InTempDir {};

// The serial pass gives the expected runs and files, then sixteen threads repeat the same walks
// three times over. Results are only stored while the threads run and are checked after the join,
// on the main thread.
TEST_F(ApiConcurrency, SixteenThreadsWithADirectoryEachAgreeWithSerialCalls) {
  // A card, the card moved and noise, in four sizes on both sides of the stillness window's
  // 162 columns, each frame in a layout of its own.
  const struct {
    int32_t width, height;
  } sizes[] = {{170, 938}, {233, 941}, {301, 960}, {362, 999}};
  const Layout layouts[] = {Layout::kPacked, Layout::kYuyv,         Layout::kBottomUpPadded,
                            Layout::kUyvy,   Layout::kSubRectangle, Layout::kPadOne};
  std::vector<LaidOut> frames;
  frames.reserve(3 * std::size(sizes));
  uint32_t seed = 1;
  for (const auto& s : sizes) {
    const bizcard_robust::Card card{s.width / 5, s.height / 4, s.width / 2, s.height / 3, 12, seed};
    bizcard_robust::Card moved = card;
    moved.x += 8;
    // The first two frames share the scene seed and differ only in the card's 8 pixel shift, so a
    // comparison of them is about the card and not about a new background. All three are drawn
    // before `seed` advances in the loop below.
    const Grey grey[] = {
        {s.width, s.height, bizcard_robust::MakeScene(s.width, s.height, seed + 1, 3, card)},
        {s.width, s.height, bizcard_robust::MakeScene(s.width, s.height, seed + 1, 3, moved)},
        {s.width, s.height, bizcard_robust::NoiseFrame(s.width, s.height, seed + 2)}};
    for (const Grey& g : grey) {
      // The index is the count of frames so far: twelve frames go twice through the six layouts,
      // and the three frames of one size always differ in layout.
      frames.emplace_back(g, layouts[frames.size() % std::size(layouts)], seed++);
    }
  }
  std::vector<Job> jobs[3];  // by kind
  for (size_t k = 0; k < std::size(sizes); ++k) {
    for (size_t a = 0; a < 3; ++a) {
      const LaidOut* current = &frames[3 * k + a];
      const std::string size = std::to_string(sizes[k].width);
      jobs[0].push_back(
          {Kind::kPresence, current, nullptr, size + " presence " + std::to_string(a)});
      // All nine ordered pairs, a frame against itself included, which gives 36 jobs for each
      // comparing kind against 12 for presence. The name's two digits are current, then previous.
      for (size_t b = 0; b < 3; ++b) {
        const LaidOut* previous = &frames[3 * k + b];
        const std::string pair = std::to_string(a) + std::to_string(b);
        jobs[1].push_back({Kind::kChange, current, previous, size + " change " + pair});
        jobs[2].push_back({Kind::kStill, current, previous, size + " still " + pair});
      }
    }
  }

  // Each thread's own walk through the jobs, every kind in turn.
  constexpr int kThreads = 16;
  constexpr size_t kCallsEach = 9;
  constexpr int kRounds = 3;
  std::vector<std::vector<const Job*>> walks(kThreads);
  for (size_t t = 0; t < kThreads; ++t) {
    for (size_t i = 0; i < kCallsEach; ++i) {
      const std::vector<Job>& kind = jobs[i % 3];
      // The steps 7 and 5 share no factor with 12 or 36, so neighbouring threads begin on
      // different jobs. Thread 1's call 1 takes change job (7 + 5) % 36 = 12, which is size 233,
      // current 1, previous 0. Threads still meet on the same frames, which they only read. The
      // pointers stay good because `jobs` no longer grows.
      walks[t].push_back(&kind[(t * 7 + i * 5) % kind.size()]);
    }
  }

  // Serially first, each walk into a directory of its own.
  std::vector<std::vector<CallRun>> serial(kThreads);
  int answers[3][2] = {};
  for (size_t t = 0; t < kThreads; ++t) {
    const fs::path where = dir() / ("serial-" + std::to_string(t));
    fs::create_directory(where);
    for (const Job* job : walks[t]) {
      serial[t].push_back(Call(*job, where.string().c_str()));
      const CallRun& run = serial[t].back();
      const int answer =
          job->kind == Kind::kPresence ? run.presence.result.answer : run.compare.result.answer;
      // The answer itself is the index, so it has to be 0 or 1.
      ++answers[static_cast<int>(job->kind)][answer];
    }
  }
  // Every kind answers both ways somewhere, so that a wrong answer cannot hide.
  for (int kind = 0; kind < 3; ++kind) {
    EXPECT_GT(answers[kind][0], 0) << "kind " << kind;
    EXPECT_GT(answers[kind][1], 0) << "kind " << kind;
  }

  // Sized before any thread starts: each thread writes only to its own element `t`, so the outer
  // vectors never reallocate and no lock is needed.
  std::vector<std::vector<CallRun>> concurrent(kThreads);
  std::vector<bizcard::HeapStats> heaps(kThreads);
  std::vector<std::string> directories;
  for (size_t t = 0; t < kThreads; ++t) {
    directories.push_back((dir() / ("thread-" + std::to_string(t))).string());
    fs::create_directory(directories.back());
  }
  // Holds each thread until all sixteen have arrived, so that their calls overlap instead of the
  // first thread finishing while the last is being created.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it; the rest is by reference and
    // stays alive until the joins below.
    threads.emplace_back([&, t] {
      // Odd threads take the portable kernels. The serial pass ran on the main thread, where this
      // test never sets the switch, so the comparison also asks both kernel choices for equal
      // results.
      bizcard::ForcePortableKernels(t % 2 == 1);
      bizcard::HeapResetStats();
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        for (const Job* job : walks[t]) {
          concurrent[t].push_back(Call(*job, directories[t].c_str()));
        }
      }
      // Read on the thread itself, after its last call and before it ends.
      heaps[t] = bizcard::HeapGetStats();
      bizcard::ForcePortableKernels(false);
    });
  }
  // The joins also make the threads' writes visible here, so what follows reads `concurrent` and
  // `heaps` without a lock.
  for (std::thread& thread : threads) {
    thread.join();
  }

  for (size_t t = 0; t < kThreads; ++t) {
    const std::string thread = "thread " + std::to_string(t);
    ASSERT_EQ(concurrent[t].size(), kRounds * kCallsEach) << thread;
    for (size_t i = 0; i < concurrent[t].size(); ++i) {
      // Three rounds of nine calls give 27 runs against nine serial ones: run 13 is the second
      // round's call 4, and is held against serial run 4.
      const Job& job = *walks[t][i % kCallsEach];
      ExpectSameRun(job, concurrent[t][i], serial[t][i % kCallsEach],
                    thread + ", call " + std::to_string(i) + ": " + job.name);
    }
    EXPECT_EQ(heaps[t].obtainedBlocks, heaps[t].releasedBlocks) << thread;
    EXPECT_EQ(heaps[t].liveBytes, 0u) << thread;
    // At least 27 blocks, one a call on average: without this, counters that stood at zero would
    // pass the two checks above.
    EXPECT_GE(heaps[t].obtainedBlocks, static_cast<long>(kRounds * kCallsEach)) << thread;
    // Its own last files, byte for byte as the serial walk left them, and no other.
    bizcard_api_test::ExpectSameFiles(
        bizcard_api_test::ReadFiles(directories[t]),
        bizcard_api_test::ReadFiles(dir() / ("serial-" + std::to_string(t))), thread);
  }
  // Dumps belong in the subdirectories, so a file lying directly in the parent went to no thread's
  // directory.
  EXPECT_TRUE(bizcard_test::ListFiles(dir()).empty());
}

// Same scheme as the test above with a single kind of call, so a walk holds indexes into `frames`
// instead of pointers to jobs.
TEST_F(ApiConcurrency, SixteenThreadsLocateAsSerialCallsDo) {
  // Cards and an empty desk from the smallest sizes up, each frame in a layout of its own.
  const std::pair<bizcard_api_test::CardFrame, Layout> drawn[] = {
      {bizcard_api_test::ClearCard(640, 480), Layout::kPacked},
      {bizcard_api_test::TwoCards(), Layout::kYuyv},
      {bizcard_api_test::EmptyDesk(640, 480), Layout::kBottomUpPadded},
      {bizcard_api_test::ClearCard(320, 240), Layout::kUyvy},
      {bizcard_api_test::ClearCard(67, 65), Layout::kSubRectangle},
  };
  std::vector<LaidOut> frames;
  uint32_t seed = 40;
  for (const auto& [frame, layout] : drawn) {
    frames.emplace_back(frame.grey, layout, seed++);
  }

  constexpr int kThreads = 16;
  constexpr size_t kCallsEach = 4;
  constexpr int kRounds = 3;
  std::vector<std::vector<size_t>> walks(kThreads);
  for (size_t t = 0; t < kThreads; ++t) {
    for (size_t i = 0; i < kCallsEach; ++i) {
      // Stepping by 2 through five frames gives four different ones a walk: thread 0 takes 0, 2,
      // 4, 1 and thread 1 takes 3, 0, 2, 4. Threads five apart walk alike, so the same frame is
      // also located by several threads.
      walks[t].push_back((t * 3 + i * 2) % frames.size());
    }
  }

  std::vector<std::vector<LocateRun>> serial(kThreads);
  int answers[2] = {};
  for (size_t t = 0; t < kThreads; ++t) {
    const fs::path where = dir() / ("serial-" + std::to_string(t));
    fs::create_directory(where);
    for (size_t f : walks[t]) {
      serial[t].push_back(
          bizcard_api_test::RunLocateDumping(frames[f].frame(), where.string().c_str()));
      // Anything other than 1 is counted as the negative answer, so the index stays within the
      // array whatever the call returned.
      ++answers[serial[t].back().result.answer == 1 ? 1 : 0];
    }
  }
  EXPECT_GT(answers[0], 0);
  EXPECT_GT(answers[1], 0);

  std::vector<std::vector<LocateRun>> concurrent(kThreads);
  std::vector<bizcard::HeapStats> heaps(kThreads);
  std::vector<std::string> directories;
  for (size_t t = 0; t < kThreads; ++t) {
    directories.push_back((dir() / ("thread-" + std::to_string(t))).string());
    fs::create_directory(directories.back());
  }
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Set before the latch, so that no call of this thread runs with the wrong kernels, and
      // cleared at the end.
      bizcard::ForcePortableKernels(t % 2 == 1);
      bizcard::HeapResetStats();
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        for (size_t f : walks[t]) {
          concurrent[t].push_back(
              bizcard_api_test::RunLocateDumping(frames[f].frame(), directories[t].c_str()));
        }
      }
      heaps[t] = bizcard::HeapGetStats();
      bizcard::ForcePortableKernels(false);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }

  for (size_t t = 0; t < kThreads; ++t) {
    const std::string thread = "thread " + std::to_string(t);
    ASSERT_EQ(concurrent[t].size(), kRounds * kCallsEach) << thread;
    for (size_t i = 0; i < concurrent[t].size(); ++i) {
      // The serial run at the same place in the walk is the reference, for every round alike: a
      // later round must not be affected by the earlier ones.
      bizcard_api_test::ExpectSameLocate(concurrent[t][i], serial[t][i % kCallsEach], true,
                                         thread + ", call " + std::to_string(i) + ": frame " +
                                             std::to_string(walks[t][i % kCallsEach]));
    }
    EXPECT_EQ(heaps[t].obtainedBlocks, heaps[t].releasedBlocks) << thread;
    EXPECT_EQ(heaps[t].liveBytes, 0u) << thread;
    bizcard_api_test::ExpectSameFiles(
        bizcard_api_test::ReadFiles(directories[t]),
        bizcard_api_test::ReadFiles(dir() / ("serial-" + std::to_string(t))), thread);
  }
  EXPECT_TRUE(bizcard_test::ListFiles(dir()).empty());
}

}  // namespace
