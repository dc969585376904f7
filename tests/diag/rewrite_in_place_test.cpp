// rewrite_in_place_test.cpp -- the file layer: a dump rewritten in place leaves what a fresh
// directory gets, whatever stood under its name, and refuses names it must not write
//
// SaveDebugBmp is the file layer's one user, so most rows go through it; the gathering of
// writes is tested on the layer itself.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#endif

#include "diag/dump_name_cases.h"
#include "diag/save_debug_bmp.h"
#include "file_io.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using bizcard_dump_cases::NameCase;
using bizcard_test::Bytes;

// 203 x 180: 37,798 bytes, more than the writer's gathering buffer, so that the bytes reach
// the system in two writes, the second at the close.
constexpr int32_t kWidth = 203;  // fill 1 a row
constexpr int32_t kHeight = 180;
const char* const kName = "dump.bmp";

Bytes Raster() {
  Bytes raster(static_cast<size_t>(kWidth) * kHeight);
  std::iota(raster.begin(), raster.end(), 0);
  return raster;
}

class TakenName : public bizcard_test::InTempDir, public ::testing::WithParamInterface<NameCase> {
 protected:
  void TearDown() override {
    bizcard::FileCutNthWrite(0, 0);
    InTempDir::TearDown();
  }
  const Bytes raster_ = Raster();
};

std::string RowName(const ::testing::TestParamInfo<NameCase>& info) {
  return info.param.id;
}

TEST_P(TakenName, WritesWhatAFreshDirectoryGetsOrLeavesItAlone) {
  const auto call = [this] {
    return bizcard::SaveDebugBmp(kName, raster_.data(), kWidth, kHeight);
  };
  int result = -1;
  const bizcard_dump_cases::Tree fresh =
      bizcard_dump_cases::RunFresh(dir() / "fresh", call, &result);
  ASSERT_EQ(result, 1);
  ASSERT_EQ(fresh.at(kName).bytes, bizcard_test::ExpectedBmp(raster_.data(), kWidth, kHeight));
  const NameCase& row = GetParam();
  const std::string skip =
      bizcard_dump_cases::CheckRow(row, dir() / "row", {kName}, fresh, call, row.written ? 1 : 0);
  if (!skip.empty()) {
    GTEST_SKIP() << skip;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, TakenName, ::testing::ValuesIn(bizcard_dump_cases::NameCases()),
                         RowName);

class RewrittenName : public TakenName {};

TEST_P(RewrittenName, AShortWriteEndsTheFileWhereItStopped) {
  // The header writes, the first rows, one in the middle, the last row and its fill.
  const long writes = 3 + 2 * kHeight;
  for (long nth : {1L, 2L, 3L, 4L, 5L, writes / 2, writes - 1, writes}) {
    for (size_t keep : {size_t{0}, size_t{1}, size_t{100}}) {
      SCOPED_TRACE("write " + std::to_string(nth) + " keeping " + std::to_string(keep));
      const auto call = [this, nth, keep] {
        bizcard::FileCutNthWrite(nth, keep);
        const int32_t result = bizcard::SaveDebugBmp(kName, raster_.data(), kWidth, kHeight);
        bizcard::FileCutNthWrite(0, 0);
        return result;
      };
      int result = -1;
      const auto fresh = bizcard_dump_cases::RunFresh(dir() / "fresh", call, &result);
      ASSERT_EQ(result, 0);
      const Bytes whole = bizcard_test::ExpectedBmp(raster_.data(), kWidth, kHeight);
      const Bytes& cut = fresh.at(kName).bytes;
      ASSERT_LT(cut.size(), whole.size());
      ASSERT_TRUE(std::equal(cut.begin(), cut.end(), whole.begin()));
      EXPECT_EQ(bizcard_dump_cases::CheckRow(GetParam(), dir() / "row", {kName}, fresh, call, 0),
                "");
    }
  }
}

#if !defined(_WIN32)
TEST_P(RewrittenName, AFileSystemThatTakesOnlyPartOfTheBytes) {
  // A file size limit makes the system take part of a write and refuse the next, as a full
  // disk does; the limit falls inside the first and inside the last gathered write.
  for (rlim_t limit : {rlim_t{5000}, rlim_t{36000}}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const auto call = [this, limit] {
      std::fflush(nullptr);  // nothing buffered is written twice
      const pid_t child = ::fork();
      if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::_exit(bizcard::SaveDebugBmp(kName, raster_.data(), kWidth, kHeight));
      }
      int status = 0;
      return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
                 ? WEXITSTATUS(status)
                 : -1;
    };
    int result = -1;
    const auto fresh = bizcard_dump_cases::RunFresh(dir() / "fresh", call, &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(fresh.at(kName).bytes.size(), limit);
    const Bytes whole = bizcard_test::ExpectedBmp(raster_.data(), kWidth, kHeight);
    EXPECT_TRUE(
        std::equal(fresh.at(kName).bytes.begin(), fresh.at(kName).bytes.end(), whole.begin()));
    EXPECT_EQ(bizcard_dump_cases::CheckRow(GetParam(), dir() / "row", {kName}, fresh, call, 0), "");
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(Rows, RewrittenName,
                         ::testing::ValuesIn(bizcard_dump_cases::RewrittenCases()), RowName);

// The layer itself: whatever the buffer and the sizes of the writes, the file holds them in
// order, and an older longer file keeps none of its tail.
class Gathering : public bizcard_test::InTempDir {
 protected:
  void TearDown() override {
    bizcard::FileCutNthWrite(0, 0);
    InTempDir::TearDown();
  }
};

TEST_F(Gathering, EveryBufferSizeLeavesTheBytesInOrder) {
  const std::vector<size_t> writes = {3, 0, 64, 65, 1, 200, 7, 129, 0, 64};
  Bytes source(600);
  std::iota(source.begin(), source.end(), 1);
  for (size_t capacity : {size_t{0}, size_t{1}, size_t{7}, size_t{64}, size_t{65}, size_t{4096}}) {
    SCOPED_TRACE("buffer of " + std::to_string(capacity));
    bizcard_test::WriteMarker("layer.bin", std::string(2000, 'x'));
    std::vector<char> gather(capacity + 1);
    bizcard::OutputFile file{};
    ASSERT_TRUE(
        bizcard::FileOpen(&file, "layer.bin", capacity != 0 ? gather.data() : nullptr, capacity));
    size_t offset = 0;
    for (size_t size : writes) {
      EXPECT_EQ(bizcard::FileWrite(&file, source.data() + offset, size), size);
      offset += size;
    }
    EXPECT_TRUE(bizcard::FileClose(&file));
    EXPECT_EQ(bizcard_test::ReadFile("layer.bin"),
              Bytes(source.begin(), source.begin() + static_cast<ptrdiff_t>(offset)));
  }
}

TEST_F(Gathering, AfterAShortWriteNothingMoreIsTaken) {
  bizcard_test::WriteMarker("layer.bin", std::string(2000, 'x'));
  char gather[16];
  bizcard::OutputFile file{};
  ASSERT_TRUE(bizcard::FileOpen(&file, "layer.bin", gather, sizeof gather));
  const char bytes[] = "abcdefghij";
  EXPECT_EQ(bizcard::FileWrite(&file, bytes, 10), 10u);
  bizcard::FileCutNthWrite(1, 4);
  EXPECT_EQ(bizcard::FileWrite(&file, bytes, 10), 4u);
  EXPECT_EQ(bizcard::FileWrite(&file, bytes, 10), 0u);
  EXPECT_FALSE(bizcard::FileClose(&file));
  const std::string expected = "abcdefghijabcd";
  EXPECT_EQ(bizcard_test::ReadFile("layer.bin"), Bytes(expected.begin(), expected.end()));
}

}  // namespace
