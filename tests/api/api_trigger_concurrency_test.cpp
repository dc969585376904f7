// api_trigger_concurrency_test.cpp -- four capture triggers fed at once, one a thread, give
// the records of the same triggers fed one after the other
//
// In the concurrency executable, so that the ThreadSanitizer stage runs it. Each thread has
// a sequence, a trigger and a layout of its own; two run the portable kernels, which is a
// per-thread switch.
#include <gtest/gtest.h>

#include <cstddef>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/api_support.h"
#include "test_hooks.h"
#include "trigger/trigger_scenes.h"

namespace {

using bizcard_api_test::LaidOut;
using bizcard_api_test::Layout;
using bizcard_trigger_test::Fed;
using bizcard_trigger_test::Sequence;

struct Job {
  Sequence sequence;
  std::vector<LaidOut> frames;
  bool portable;
};

std::vector<Fed> FeedJob(const Job& job) {
  std::vector<bizcard_frame> frames;
  for (const LaidOut& f : job.frames) {
    frames.push_back(f.frame());
  }
  bizcard::ForcePortableKernels(job.portable);
  std::vector<Fed> fed = bizcard_trigger_test::FeedSequence(job.sequence, frames);
  bizcard::ForcePortableKernels(false);
  return fed;
}

TEST(ApiTriggerConcurrency, FourTriggersOnFourThreadsAgreeWithSerialFeeds) {
  const std::vector<Sequence> all = bizcard_trigger_test::Sequences(320, 240);
  const Layout layouts[] = {Layout::kPacked, Layout::kYuyv, Layout::kBottomUpPadded,
                            Layout::kSubRectangle};
  constexpr size_t kThreads = 4;
  std::vector<Job> jobs;
  for (size_t i = 0; i < kThreads; ++i) {
    // Sequences spread over the list: laid down, a second card, drifting light, a slow slide.
    Job job{all[(i * 3) % all.size()], {}, i % 2 == 1};
    for (const auto& grey : bizcard_trigger_test::PaintSequence(job.sequence)) {
      job.frames.emplace_back(grey, layouts[i], static_cast<uint32_t>(i + 1));
    }
    jobs.push_back(std::move(job));
  }
  std::vector<std::vector<Fed>> serial;
  for (const Job& job : jobs) {
    serial.push_back(FeedJob(job));
    bizcard_trigger_test::ExpectStates(job.sequence, serial.back());
  }
  std::vector<std::vector<Fed>> parallel(kThreads);
  std::latch start(static_cast<std::ptrdiff_t>(kThreads));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      parallel[i] = FeedJob(jobs[i]);
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  for (size_t i = 0; i < kThreads; ++i) {
    bizcard_trigger_test::ExpectSameRuns(parallel[i], serial[i],
                                         jobs[i].sequence.name + " on thread " + std::to_string(i));
  }
}

}  // namespace
