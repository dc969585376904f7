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
using bizcard_dump_cases::Folder;
using bizcard_dump_cases::NameCase;
using bizcard_test::Bytes;

// 203 x 180: 37,798 bytes, more than the writer's gathering buffer, so that the bytes reach
// the system in two writes, the second at the close.
constexpr int32_t kWidth = 203;  // fill 1 a row
constexpr int32_t kHeight = 180;
const char* const kName = "dump.bmp";

Bytes Raster(int32_t width = kWidth, int32_t height = kHeight) {
  Bytes raster(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::iota(raster.begin(), raster.end(), 0);
  return raster;
}

// The rasters a rewritten name is tried with, and the file size limits that cut the writing
// short: one whose rows are copied into the writer's buffer, and one whose rows are long
// enough to be lent to the system (POSIX) and, with their fills, more pieces than one
// gathered write takes (file_io.h).
struct Shape {
  const char* what;
  int32_t width;
  int32_t height;
  size_t limits[2];  // inside the first gathered write, inside a later one
};
constexpr Shape kShapes[] = {
    {"rows copied", kWidth, kHeight, {5000, 36000}},
    // 517 x 300, fill 3: 157,078 bytes in 601 pieces, 512 of them in the first write.
    {"rows lent", 517, 300, {5000, 150000}},
};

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
  std::string skipped;
  for (const Folder folder : bizcard_dump_cases::Folders()) {
    SCOPED_TRACE(bizcard_dump_cases::FolderName(folder));
    const std::string skip = bizcard_dump_cases::CheckRow(row, dir() / "row", {kName}, fresh, call,
                                                          row.written ? 1 : 0, folder);
    if (!skip.empty() && folder == Folder::kPrivate) {
      skipped = skip;
    }
  }
  if (!skipped.empty()) {
    GTEST_SKIP() << skipped;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, TakenName, ::testing::ValuesIn(bizcard_dump_cases::NameCases()),
                         RowName);

class RewrittenName : public TakenName {};

TEST_P(RewrittenName, AShortWriteEndsTheFileWhereItStopped) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.what);
    const Bytes raster = Raster(shape.width, shape.height);
    const Bytes whole = bizcard_test::ExpectedBmp(raster.data(), shape.width, shape.height);
    // The header writes, the first rows, one in the middle, the last row and its fill; kept
    // in part, a long row is still lent.
    const long writes = 3 + 2 * long{shape.height};
    for (long nth : {1L, 2L, 3L, 4L, 5L, writes / 2, writes - 1, writes}) {
      for (size_t keep : {size_t{0}, size_t{1}, size_t{100}, size_t{600}}) {
        SCOPED_TRACE("write " + std::to_string(nth) + " keeping " + std::to_string(keep));
        const auto call = [&raster, &shape, nth, keep] {
          bizcard::FileCutNthWrite(nth, keep);
          const int32_t result =
              bizcard::SaveDebugBmp(kName, raster.data(), shape.width, shape.height);
          bizcard::FileCutNthWrite(0, 0);
          return result;
        };
        int result = -1;
        const auto fresh = bizcard_dump_cases::RunFresh(dir() / "fresh", call, &result);
        ASSERT_EQ(result, 0);
        const Bytes& cut = fresh.at(kName).bytes;
        ASSERT_LT(cut.size(), whole.size());
        ASSERT_TRUE(std::equal(cut.begin(), cut.end(), whole.begin()));
        for (const Folder folder : bizcard_dump_cases::Folders()) {
          EXPECT_EQ(bizcard_dump_cases::CheckRow(GetParam(), dir() / "row", {kName}, fresh, call, 0,
                                                 folder),
                    "")
              << bizcard_dump_cases::FolderName(folder);
        }
      }
    }
  }
}

#if !defined(_WIN32)
TEST_P(RewrittenName, AFileSystemThatTakesOnlyPartOfTheBytes) {
  // A file size limit makes the system take part of a write and refuse the next, as a full
  // disk does; for a lent row, the write stops inside the caller's own bytes.
  for (const Shape& shape : kShapes) {
    const Bytes raster = Raster(shape.width, shape.height);
    const Bytes whole = bizcard_test::ExpectedBmp(raster.data(), shape.width, shape.height);
    for (size_t limitBytes : shape.limits) {
      const auto limit = static_cast<rlim_t>(limitBytes);
      SCOPED_TRACE(std::string(shape.what) + ", limit " + std::to_string(limit));
      const auto call = [&raster, &shape, limit] {
        std::fflush(nullptr);  // nothing buffered is written twice
        const pid_t child = ::fork();
        if (child == 0) {
          std::signal(SIGXFSZ, SIG_IGN);
          const rlimit size{limit, limit};
          ::setrlimit(RLIMIT_FSIZE, &size);
          ::_exit(bizcard::SaveDebugBmp(kName, raster.data(), shape.width, shape.height));
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
                   ? WEXITSTATUS(status)
                   : -1;
      };
      int result = -1;
      const auto fresh = bizcard_dump_cases::RunFresh(dir() / "fresh", call, &result);
      ASSERT_EQ(result, 0);
      ASSERT_EQ(fresh.at(kName).bytes.size(), limitBytes);
      EXPECT_TRUE(
          std::equal(fresh.at(kName).bytes.begin(), fresh.at(kName).bytes.end(), whole.begin()));
      for (const Folder folder : bizcard_dump_cases::Folders()) {
        EXPECT_EQ(bizcard_dump_cases::CheckRow(GetParam(), dir() / "row", {kName}, fresh, call, 0,
                                               folder),
                  "")
            << bizcard_dump_cases::FolderName(folder);
      }
    }
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(Rows, RewrittenName,
                         ::testing::ValuesIn(bizcard_dump_cases::RewrittenCases()), RowName);

// The layer itself: whatever the buffer and the sizes of the writes, the file holds them in
// order, and an older longer file keeps none of its tail.
class Gathering : public bizcard_test::InTempDir {
 protected:
  const Bytes source_ = Raster(10, 2);
  void TearDown() override {
    bizcard::FileCutNthWrite(0, 0);
    bizcard::FileShortenNthSystemWrite(0, 0);
    bizcard::FileFailNthClose(0);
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

TEST_F(Gathering, BorrowedAndCopiedWritesLeaveTheBytesInOrder) {
  // Runs lent and copied in turn: short lent ones (copied all the same), long ones, lent runs
  // that follow each other in memory, copies longer than the buffer, and far more pieces
  // than one gathered write takes (file_io.h), so that the pieces are passed on many times.
  struct Piece {
    size_t size;
    bool borrowed;
  };
  std::vector<Piece> writes = {{3, false},  {700, true}, {0, true},     {100, true},
                               {512, true}, {511, true}, {5000, false}, {4096, true}};
  for (int i = 0; i < 700; ++i) {
    writes.push_back({600, true});
    writes.push_back({static_cast<size_t>(i % 3), false});
    writes.push_back({900, true});  // right after the run before: one piece with it
    writes.push_back({900, true});
  }
  size_t total = 0;
  for (const Piece& piece : writes) {
    total += piece.size;
  }
  Bytes source(total);
  for (size_t i = 0; i < total; ++i) {
    source[i] = static_cast<uint8_t>(i * 131 + i / 251);
  }
  for (size_t capacity : {size_t{0}, size_t{64}, size_t{4096}, size_t{32768}}) {
    SCOPED_TRACE("buffer of " + std::to_string(capacity));
    bizcard_test::WriteMarker("layer.bin", std::string(total + 5000, 'x'));
    std::vector<char> gather(capacity + 1);
    bizcard::OutputFile file{};
    ASSERT_TRUE(
        bizcard::FileOpen(&file, "layer.bin", capacity != 0 ? gather.data() : nullptr, capacity));
    size_t offset = 0;
    for (const Piece& piece : writes) {
      const uint8_t* at = source.data() + offset;
      EXPECT_EQ(piece.borrowed ? bizcard::FileWriteBorrowed(&file, at, piece.size)
                               : bizcard::FileWrite(&file, at, piece.size),
                piece.size);
      offset += piece.size;
    }
    EXPECT_TRUE(bizcard::FileClose(&file));
    EXPECT_EQ(bizcard_test::ReadFile("layer.bin"), source);
  }
}

TEST_F(Gathering, AfterAShortWriteNothingMoreIsTaken) {
  // Short runs and long ones, copied and lent: the cut one keeps its first bytes, and the
  // writes after it take none.
  Bytes bytes(2000);
  std::iota(bytes.begin(), bytes.end(), 0);
  struct Row {
    size_t size;
    size_t keep;
    bool borrowed;
  };
  for (const Row row : {Row{10, 4, false}, Row{10, 4, true}, Row{2000, 1500, false},
                        Row{2000, 1500, true}, Row{2000, 0, true}}) {
    SCOPED_TRACE(std::to_string(row.size) + (row.borrowed ? " lent" : " copied") + ", keeping " +
                 std::to_string(row.keep));
    const auto write = [&](bizcard::OutputFile* file) {
      return row.borrowed ? bizcard::FileWriteBorrowed(file, bytes.data(), row.size)
                          : bizcard::FileWrite(file, bytes.data(), row.size);
    };
    bizcard_test::WriteMarker("layer.bin", std::string(5000, 'x'));
    char gather[16];
    bizcard::OutputFile file{};
    ASSERT_TRUE(bizcard::FileOpen(&file, "layer.bin", gather, sizeof gather));
    EXPECT_EQ(write(&file), row.size);
    bizcard::FileCutNthWrite(1, row.keep);
    EXPECT_EQ(write(&file), row.keep);
    EXPECT_EQ(write(&file), 0u);
    EXPECT_FALSE(bizcard::FileClose(&file));
    Bytes expected(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(row.size));
    expected.insert(expected.end(), bytes.begin(),
                    bytes.begin() + static_cast<ptrdiff_t>(row.keep));
    EXPECT_EQ(bizcard_test::ReadFile("layer.bin"), expected);
  }
}

TEST_F(Gathering, ASystemWriteThatTakesOnlyPartIsResumedWhereItStopped) {
  // A pipe, a signal or a network file system may take fewer bytes than asked without an
  // error. Without a buffer every write goes to the system as it comes; with one, the
  // gathered pieces go in one call and the system may stop inside any of them.
  const std::vector<size_t> writes = {1078, 3, 700, 5000, 64, 900, 900};
  size_t total = 0;
  for (size_t size : writes) {
    total += size;
  }
  Bytes source(total);
  std::iota(source.begin(), source.end(), 3);
  for (size_t capacity : {size_t{0}, size_t{4096}}) {
    for (long nth : {1L, 2L, 3L}) {
      for (size_t keep : {size_t{1}, size_t{100}, size_t{1500}}) {
        SCOPED_TRACE("buffer of " + std::to_string(capacity) + ", system write " +
                     std::to_string(nth) + " taking " + std::to_string(keep));
        bizcard_test::WriteMarker("layer.bin", std::string(total + 100, 'x'));
        std::vector<char> gather(capacity + 1);
        bizcard::OutputFile file{};
        ASSERT_TRUE(bizcard::FileOpen(&file, "layer.bin", capacity != 0 ? gather.data() : nullptr,
                                      capacity));
        bizcard::FileShortenNthSystemWrite(nth, keep);
        size_t offset = 0;
        for (size_t i = 0; i < writes.size(); ++i) {
          const uint8_t* at = source.data() + offset;
          EXPECT_EQ(i % 2 == 0 ? bizcard::FileWrite(&file, at, writes[i])
                               : bizcard::FileWriteBorrowed(&file, at, writes[i]),
                    writes[i]);
          offset += writes[i];
        }
        EXPECT_TRUE(bizcard::FileClose(&file));
        bizcard::FileShortenNthSystemWrite(0, 0);
        EXPECT_EQ(bizcard_test::ReadFile("layer.bin"), source);
      }
    }
  }
}

TEST_F(Gathering, AFailedCloseFailsTheFile) {
  // Where the system reports a failure only at the close, the bytes may never have reached
  // the disk: the file is not written whole.
  bizcard_test::WriteMarker("layer.bin");
  char gather[64];
  bizcard::OutputFile file{};
  ASSERT_TRUE(bizcard::FileOpen(&file, "layer.bin", gather, sizeof gather));
  EXPECT_EQ(bizcard::FileWrite(&file, "abc", 3), 3u);
  bizcard::FileFailNthClose(1);
  EXPECT_FALSE(bizcard::FileClose(&file));
  EXPECT_EQ(file.failure, bizcard::FileFailure::kWriteFailed);
  const bizcard::FrameView raster = bizcard::PackedFrame(source_.data(), 10, 2);
  bizcard::FileFailNthClose(1);
  EXPECT_EQ(bizcard::SaveDebugBmp("dump.bmp", raster), 0);
  EXPECT_EQ(bizcard::SaveDebugBmp("dump.bmp", raster), 1);
}

}  // namespace
