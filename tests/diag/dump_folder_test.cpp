// dump_folder_test.cpp -- the folder of a call's dumps and names that change under them: a
// file swapped in between the open and the checks is never written into, a folder renamed
// during a call keeps its files, and every failed dump says why
//
// The swaps happen through the file layer's seam right after a file is opened, where
// another process could make them; tests/diag/swap_race_test.cpp runs the same attack from
// a second process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#endif

#include "analysis.h"
#include "diag/dump_target.h"
#include "diag/save_debug_bmp.h"
#include "file_io.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using bizcard::FileFailure;
using bizcard_test::Bytes;

constexpr int32_t kWidth = 37;
constexpr int32_t kHeight = 5;
const char* const kName = "dump.bmp";

const Bytes& Raster() {
  static const Bytes kRaster = bizcard_test::RandomFrame(kWidth, kHeight, 7);
  return kRaster;
}

// One dump of the raster into `name` of the folder `path`, through the layer's folder.
FileFailure SaveInto(const char* path, const char* name = kName) {
  bizcard::OutputFolder folder{};
  if (!bizcard::FolderOpen(&folder, path)) {
    return folder.failure;
  }
  const FileFailure failure =
      bizcard::SaveDebugBmpIn(folder, name, bizcard::PackedFrame(Raster().data(), kWidth, kHeight));
  bizcard::FolderClose(&folder);
  return failure;
}

class DumpFolder : public bizcard_test::InTempDir {
 protected:
  void TearDown() override {
    bizcard::FileAfterOpen(nullptr, nullptr);
    bizcard::FileFailNthClose(0);
    InTempDir::TearDown();
  }
};

#if !defined(_WIN32)

const Bytes& Expected() {
  static const Bytes kExpected = bizcard_test::ExpectedBmp(Raster().data(), kWidth, kHeight);
  return kExpected;
}

// Runs `swap` once, at the first open after it is armed.
struct OneSwap {
  void (*swap)();
  bool done = false;
};

void SwapOnce(void* context) {
  auto* once = static_cast<OneSwap*>(context);
  if (!once->done) {
    once->done = true;
    once->swap();
  }
}

void Arm(OneSwap* once) {
  bizcard::FileAfterOpen(&SwapOnce, once);
}

const Bytes kVictim = {'t', 'h', 'e', ' ', 'v', 'i', 'c', 't', 'i', 'm'};

// A folder of the given mode, made whatever the umask, holding an older dump.
void MakeFolder(const char* path, mode_t mode) {
  fs::create_directory(path);
  ASSERT_EQ(::chmod(path, mode), 0);
  bizcard_test::WriteMarker(fs::path(path) / kName, "an older dump");
}

constexpr mode_t kPrivate = S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
constexpr mode_t kShared = S_IRWXU | S_IRWXG | S_IRWXO;
constexpr mode_t kSticky = S_ISVTX | kShared;

// What another user of a shared folder could do at any moment: put a second name of a file
// of ours (outside the folder) in place of the dump.
void LinkVictimOverTheName() {
  ::link("victim", "cam/swap");
  ::rename("cam/swap", (std::string("cam/") + kName).c_str());
}

TEST_F(DumpFolder, AHardLinkSwappedInAfterTheOpenIsNeverWrittenInto) {
  // In place, the name is found to lead elsewhere after the open; under a temporary name,
  // the name is found to have two links before the rename. Either way the victim keeps its
  // bytes, the link stays, and no temporary file is left.
  for (const mode_t mode : {kPrivate, kShared, kSticky}) {
    SCOPED_TRACE("folder mode " + std::to_string(mode));
    MakeFolder("cam", mode);
    bizcard_test::WriteString("victim", std::string(kVictim.begin(), kVictim.end()));
    OneSwap once{&LinkVictimOverTheName};
    Arm(&once);
    EXPECT_EQ(SaveInto("cam"), FileFailure::kRefused);
    EXPECT_TRUE(once.done);
    EXPECT_EQ(bizcard_test::ReadFile("victim"), kVictim);
    EXPECT_EQ(fs::hard_link_count("victim"), 2u);
    EXPECT_EQ(bizcard_test::ListFiles("cam"), std::vector<std::string>{kName});
    fs::remove_all("cam");
    fs::remove("victim");
  }
}

void LinkOverTheName() {
  ::symlink("elsewhere", (std::string("cam/") + kName).c_str());
}
void LinkInPlaceOfTheName() {
  ::unlink((std::string("cam/") + kName).c_str());
  LinkOverTheName();
}
void FifoInPlaceOfTheName() {
  const std::string name = std::string("cam/") + kName;
  ::unlink(name.c_str());
  ::mkfifo(name.c_str(), S_IRUSR | S_IWUSR);
}

TEST_F(DumpFolder, InASharedFolderWhateverTookTheNameIsLeftAndTheTemporaryFileRemoved) {
  for (void (*swap)() : {&LinkInPlaceOfTheName, &FifoInPlaceOfTheName}) {
    MakeFolder("cam", kShared);
    OneSwap once{swap};
    Arm(&once);
    EXPECT_EQ(SaveInto("cam"), FileFailure::kRefused);
    EXPECT_TRUE(once.done);
    const fs::file_status left = fs::symlink_status(fs::path("cam") / kName);
    EXPECT_TRUE(fs::is_symlink(left) || fs::is_fifo(left));
    EXPECT_TRUE(bizcard_test::ListFiles("cam").empty()) << "a temporary file is left";
    fs::remove_all("cam");
  }
}

TEST_F(DumpFolder, ASharedFolderGetsAFileOfItsOwnAndAPrivateOneTheSameFileRewritten) {
  for (const mode_t mode : {kPrivate, kShared}) {
    MakeFolder("cam", mode);
    struct stat before {};
    ASSERT_EQ(::stat("cam/dump.bmp", &before), 0);
    ASSERT_EQ(SaveInto("cam"), FileFailure::kNone);
    struct stat after {};
    ASSERT_EQ(::stat("cam/dump.bmp", &after), 0);
    EXPECT_EQ(bizcard_test::ReadFile("cam/dump.bmp"), Expected());
    EXPECT_EQ(after.st_ino == before.st_ino, mode == kPrivate) << "folder mode " << mode;
    EXPECT_EQ(bizcard_test::ListFiles("cam"), std::vector<std::string>{kName});
    fs::remove_all("cam");
  }
}

// The folder the call began with is renamed, and another (or a link to one) takes its path.
void MoveTheFolderAway() {
  fs::rename("cam", "cam.moved");
  fs::create_directory("cam");
}
void LinkTheFolderElsewhere() {
  fs::rename("cam", "cam.moved");
  fs::create_directory("elsewhere");
  fs::create_directory_symlink("elsewhere", "cam");
}

TEST_F(DumpFolder, AFolderSwappedDuringACallKeepsEveryFileOfTheCall) {
  const Bytes current = bizcard_test::RandomFrame(250, 940, 1);
  const Bytes previous = bizcard_test::RandomFrame(250, 940, 2);
  for (void (*swap)() : {&MoveTheFolderAway, &LinkTheFolderElsewhere}) {
    fs::create_directory("cam");
    bizcard::DumpTally tally{};
    const bizcard::DumpTarget target{bizcard::DumpMode::kDirectory, "cam", &tally};
    OneSwap once{swap};
    Arm(&once);
    bizcard::AnalyzeChange(current.data(), previous.data(), 250, 940, target, nullptr);
    EXPECT_TRUE(once.done);
    EXPECT_EQ(tally.written, 6);
    std::vector<std::string> names = bizcard_test::kChangeDumps;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(bizcard_test::ListFiles("cam.moved"), names);
    EXPECT_TRUE(bizcard_test::ListFiles("cam").empty());
    fs::remove_all("cam");
    fs::remove_all("cam.moved");
    fs::remove_all("elsewhere");
  }
}

// Runs `call` in a child process as the user 'nobody', with `limit` bytes as its file size
// limit when not 0; returns its exit status, or -1 when that cannot be done here.
int AsNobody(int (*call)(), rlim_t limit) {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || nobody == nullptr) {
    return -1;
  }
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = ::fork();
  if (child == 0) {
    if (limit != 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit size{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &size);
    }
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody->pw_gid, nobody->pw_gid, 0) != 0 ||
        ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0) {
      ::_exit(255);
    }
    ::_exit(call());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) == 255) {
    return -1;
  }
  return WEXITSTATUS(status);
}

int SaveIntoOpenFolder() {
  return static_cast<int>(SaveInto("open"));
}

int SaveIntoRootsFolder() {
  return static_cast<int>(SaveInto("roots"));
}

#endif

// Why each dump failed: the same reasons on every system.
TEST_F(DumpFolder, EveryFailedDumpSaysWhy) {
  bizcard_test::WriteMarker("plain");
  fs::create_directory("open");
  fs::create_directory("open/taken.bmp");
  std::string longPath = "open";
  while (longPath.size() + 1 + std::string(kName).size() < bizcard::kMaxFilePath) {
    longPath += "/.";
  }
  struct Case {
    const char* what;
    std::string folder;
    const char* name;
    FileFailure failure;
  };
  const Case cases[] = {
      {"a folder that does not exist", "missing", kName, FileFailure::kNoFolder},
      {"a file in the folder's place", "plain", kName, FileFailure::kNotAFolder},
      {"a path too long with the name", longPath, kName, FileFailure::kPathTooLong},
      {"a folder under the name", "open", "taken.bmp", FileFailure::kRefused},
      {"a name that fits", "open", kName, FileFailure::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaveInto(c.folder.c_str(), c.name), c.failure) << c.what;
  }
  // A failed close fails the file; the first reason of a call is the one it reports.
  bizcard::FileFailNthClose(1);
  EXPECT_EQ(SaveInto("open"), FileFailure::kWriteFailed);
  bizcard::DumpTally tally{};
  const bizcard::DumpTarget target{bizcard::DumpMode::kDirectory, "missing", &tally};
  const auto raster = bizcard::PackedFrame(Raster().data(), kWidth, kHeight);
  EXPECT_EQ(bizcard::WriteDump(target, kName, raster), 0);
  const bizcard::DumpTarget other{bizcard::DumpMode::kDirectory, "open", &tally};
  EXPECT_EQ(bizcard::WriteDump(other, "taken.bmp", raster), 0);
  EXPECT_EQ(bizcard::WriteDump(other, kName, raster), 1);
  EXPECT_EQ(tally.written, 1);
  EXPECT_EQ(tally.failed, 2);
  EXPECT_EQ(tally.firstFailure, FileFailure::kNoFolder);
#if !defined(_WIN32)
  // The rows that need another user: a folder of root's is closed to nobody, and a file
  // size limit stops the writing as a full disk would.
  ::chmod(dir().c_str(), kPrivate);  // nobody may enter the test's folder, whatever the umask
  fs::create_directory("roots");
  ::chmod("roots", kPrivate);
  ::chmod("open", kShared);
  const int denied = AsNobody(&SaveIntoRootsFolder, 0);
  if (denied < 0) {
    GTEST_SKIP() << "the rows for another user need the superuser and a user 'nobody'";
  }
  EXPECT_EQ(denied, static_cast<int>(FileFailure::kDenied));
  fs::remove(fs::path("open") / kName);
  EXPECT_EQ(AsNobody(&SaveIntoOpenFolder, 100), static_cast<int>(FileFailure::kNoSpace));
#endif
}

}  // namespace
