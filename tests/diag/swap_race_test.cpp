// swap_race_test.cpp -- another user swaps names under the dumps while they are written: no
// file outside the folder ever receives a dump, and on Windows an open dump cannot be renamed
//
// dump_folder_test.cpp makes each swap once, at a chosen moment, through the file layer's
// seam; here a second process runs the attack against the real calls for as long as it
// takes to land at every moment, as an attacker would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <new>
#endif

#include "bizcard.h"
#include "bizcard_analysis.h"
#include "diag/save_debug_bmp.h"
#include "file_io.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using bizcard::FileFailure;
using bizcard_test::Bytes;

#if !defined(_WIN32)

// A pair of full frames: every dump of a call is a 615,478-byte bitmap.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 960;

// Files of root's outside the shared folder, each with one second name inside it that the
// attacker may move. A writer that opens the name and only then counts the file's links is
// fooled only when the attacker has just taken the victim's last name in the folder away,
// so each victim serves one slice of the run and is then given up: the attacker cannot
// reach the victims otherwise.
constexpr size_t kVictims = 1024;
const std::string kVictimBytes = "a file of root's: 26 bytes";
// How long the attacker runs in each folder, and the alarm that ends a run that hangs.
constexpr auto kAttack = std::chrono::milliseconds(1500);
constexpr unsigned kWatchdogSeconds = 60;
constexpr mode_t kShared = S_IRWXU | S_IRWXG | S_IRWXO;
constexpr mode_t kReadEnter = S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
constexpr mode_t kEveryoneReadWrite = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// What the attacker tells the caller, in memory both processes share.
struct Report {
  std::atomic<uint32_t> victim;   // index of the victim in play; victims below it are let go
  std::atomic<uint32_t> swaps;    // victims renamed over cur.bmp
  std::atomic<uint32_t> relinks;  // links made again from cur.bmp while it held a victim
  std::atomic<uint32_t> done;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "shared between processes");

struct Kind {
  const char* id;
  mode_t mode;
  bool swaps;  // whether 'nobody' can move root's links there at all
};

void PrintTo(const Kind& kind, std::ostream* out) {
  *out << kind.id;
}

std::string VictimName(size_t index) {
  return "victim-" + std::to_string(index);
}

// Recreates the attacker's own plain file and renames it over cur.bmp.
void PlainOverTheName() {
  const int made = ::open("mine", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (made >= 0) {
    ::close(made);
  }
  ::rename("mine", "cur.bmp");
}

// The attacker, as 'nobody' in the shared folder until `deadline`: its own plain file over
// cur.bmp, then a victim's link, then the plain file again, and then no file at all, so
// that a dump finds the name free and goes ahead while the swaps go on. While cur.bmp holds
// the victim the link is made again from it, so that the victim can be swapped in many
// times; at the end of its slice it is swapped in once more without, and leaves with no
// name in the folder. In a sticky folder none of root's entries can be renamed or removed:
// a link can only be made under the name when it is free.
[[noreturn]] void Attack(const std::vector<std::string>& links,
                         std::chrono::steady_clock::time_point deadline, Report* report) {
  using Clock = std::chrono::steady_clock;
  const Clock::duration slice = (deadline - Clock::now()) / static_cast<long>(links.size());
  for (size_t victim = 0; victim < links.size() && Clock::now() < deadline; ++victim) {
    report->victim.store(static_cast<uint32_t>(victim));
    const char* link = links[victim].c_str();
    const Clock::time_point sliceEnd = Clock::now() + slice;
    for (;;) {
      const bool last = Clock::now() >= sliceEnd;
      PlainOverTheName();
      if (::rename(link, "cur.bmp") == 0 || ::link(link, "cur.bmp") == 0) {
        report->swaps.fetch_add(1);
        const bool relinked = !last && ::link("cur.bmp", link) == 0;
        PlainOverTheName();
        ::unlink("cur.bmp");
        if (!relinked) {
          break;
        }
        report->relinks.fetch_add(1);
      } else if (errno == ENOENT || last) {
        break;  // a dump took the name from under the link, or the slice is over
      }
    }
  }
  report->done.store(1);
  ::_exit(0);
}

class SwapRace : public bizcard_test::InTempDir, public ::testing::WithParamInterface<Kind> {
 protected:
  void TearDown() override {
    ::alarm(0);
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (report_ != nullptr) {
      ::munmap(report_, sizeof(Report));
    }
    InTempDir::TearDown();
  }

  // Starts the attacker as 'nobody'; "" when it runs, otherwise why it cannot here.
  std::string StartAttacker(const std::vector<std::string>& links,
                            std::chrono::steady_clock::time_point deadline) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr) {
      return "the attack needs the superuser and a user 'nobody'";
    }
    void* shared =
        ::mmap(nullptr, sizeof(Report), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
      return "no memory to share with the attacker";
    }
    report_ = new (shared) Report{};
    int ready[2] = {-1, -1};
    if (::pipe(ready) != 0) {
      return "no pipe to the attacker";
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const std::string folder = (dir() / "shared").string();
    std::fflush(nullptr);  // nothing buffered is written twice
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ready[0]);
      ::alarm(kWatchdogSeconds);
      if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
          ::setresuid(uid, uid, uid) != 0 || ::chdir(folder.c_str()) != 0) {
        ::_exit(1);
      }
      const char go = 'g';
      if (::write(ready[1], &go, 1) != 1) {
        ::_exit(1);
      }
      ::close(ready[1]);
      Attack(links, deadline, report_);
    }
    ::close(ready[1]);
    char got = 0;
    const bool started = child_ > 0 && ::read(ready[0], &got, 1) == 1;
    ::close(ready[0]);
    return started ? "" : "the attacker could not become 'nobody' or enter the shared folder";
  }

  pid_t child_ = -1;
  Report* report_ = nullptr;
};

std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  return info.param.id;
}

const Bytes& Current() {
  static const Bytes kCurrent = bizcard_test::RandomFrame(kWidth, kHeight, 41);
  return kCurrent;
}
const Bytes& Previous() {
  static const Bytes kPrevious = bizcard_test::RandomFrame(kWidth, kHeight, 42);
  return kPrevious;
}

// The three ways a dump reaches the folder: the export into the current directory, the
// analysis API into its dump directory, and the bitmap writer into an open folder.
enum class Through : uint8_t { kExport, kAnalysisApi, kWriter };
constexpr const char* kThroughNames[] = {"ChkBizcardChange", "bizcard_change", "SaveDebugBmpIn"};

// One call; false (with a failure added) when its dumps did not go as they may.
bool CallOnce(Through through, const std::string& folder, long* written) {
  switch (through) {
    case Through::kExport:
      ChkBizcardChange(Current().data(), Previous().data(), kWidth, kHeight);
      return true;
    case Through::kAnalysisApi: {
      const bizcard_frame current = bizcard_packed_frame(Current().data(), kWidth, kHeight);
      const bizcard_frame previous = bizcard_packed_frame(Previous().data(), kWidth, kHeight);
      bizcard_options options;
      bizcard_options_init(&options);
      options.dump_directory = folder.c_str();
      bizcard_compare_result result;
      bizcard_compare_result_init(&result);
      EXPECT_EQ(bizcard_change(&current, &previous, &options, &result), BIZCARD_JUDGED);
      // Only cur.bmp is fought over: the other five are written every time.
      EXPECT_GE(result.dumps_written, 5);
      EXPECT_EQ(result.dumps_written + result.dumps_failed, 6);
      *written += result.dumps_written == 6 ? 1 : 0;
      return result.dumps_written >= 5;
    }
    case Through::kWriter: {
      bizcard::OutputFolder open{};
      if (!bizcard::FolderOpen(&open, folder.c_str())) {
        ADD_FAILURE() << "the shared folder cannot be opened";
        return false;
      }
      const FileFailure failure = bizcard::SaveDebugBmpIn(
          open, "cur.bmp", bizcard::PackedFrame(Current().data(), kWidth, kHeight));
      bizcard::FolderClose(&open);
      *written += failure == FileFailure::kNone ? 1 : 0;
      EXPECT_TRUE(failure == FileFailure::kNone || failure == FileFailure::kRefused)
          << static_cast<int>(failure);
      return failure == FileFailure::kNone || failure == FileFailure::kRefused;
    }
  }
  return false;
}

TEST_P(SwapRace, NoFileOutsideTheFolderEverReceivesADump) {
  // The vault holds the victims and is closed to 'nobody'; the shared folder is root's and
  // open to everyone, sticky or not; the test's folder lets 'nobody' reach it.
  ASSERT_EQ(::chmod(dir().c_str(), kReadEnter), 0);
  const fs::path vault = dir() / "vault";
  const fs::path shared = dir() / "shared";
  fs::create_directory(vault);
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(vault.c_str(), S_IRWXU), 0);
  ASSERT_EQ(::chmod(shared.c_str(), GetParam().mode), 0);
  const Bytes victimBytes(kVictimBytes.begin(), kVictimBytes.end());
  ASSERT_EQ(victimBytes.size(), 26u);
  std::vector<std::string> links;
  for (size_t i = 0; i < kVictims; ++i) {
    const fs::path victim = vault / VictimName(i);
    bizcard_test::WriteString(victim, kVictimBytes);
    ASSERT_EQ(::chmod(victim.c_str(), kEveryoneReadWrite), 0);
    links.push_back("link-" + std::to_string(i));
    fs::create_hard_link(victim, shared / links.back());
  }
  const auto intact = [&](size_t index) {
    const fs::path victim = vault / VictimName(index);
    std::error_code error;
    return fs::file_size(victim, error) == victimBytes.size() &&
           bizcard_test::ReadFile(victim) == victimBytes;
  };

  bizcard_test::WriteMarker(shared / "cur.bmp", "an older dump of root's");

  ::alarm(kWatchdogSeconds);
  const auto deadline = std::chrono::steady_clock::now() + kAttack;
  const std::string skip = StartAttacker(links, deadline);
  if (!skip.empty()) {
    GTEST_SKIP() << skip;
  }
  const std::string folder = shared.string();
  fs::current_path(shared);
  long calls[3] = {0, 0, 0};
  long written[3] = {0, 0, 0};
  size_t checkedFrom = 0;
  bool kept = true;
  for (long n = 0; kept && std::chrono::steady_clock::now() < deadline; ++n) {
    const auto through = static_cast<Through>(n % 3);
    ++calls[n % 3];
    kept = CallOnce(through, folder, &written[n % 3]);
    // The victims the attacker has had in play since the last look.
    const size_t upTo = report_->victim.load();
    for (size_t i = checkedFrom; kept && i <= upTo && i < kVictims; ++i) {
      kept = intact(i);
      EXPECT_TRUE(kept) << "victim " << i << " changed after call " << n + 1 << " ("
                        << kThroughNames[n % 3] << ")";
    }
    checkedFrom = upTo;
  }
  fs::current_path(dir());
  int status = 0;
  ASSERT_EQ(::waitpid(child_, &status, 0), child_);
  child_ = -1;
  ::alarm(0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the attacker failed";
  EXPECT_EQ(report_->done.load(), 1u);
  EXPECT_EQ(report_->swaps.load() > 0, GetParam().swaps) << report_->swaps.load() << " swaps";
  for (size_t i = 0; i < kVictims; ++i) {
    EXPECT_TRUE(intact(i)) << "victim " << i << " changed";
  }
  // No temporary file of a refused dump is left behind.
  for (const std::string& name : bizcard_test::ListFiles(shared)) {
    const bool expected =
        name == "mine" || name.rfind("link-", 0) == 0 ||
        std::find(bizcard_test::kChangeDumps.begin(), bizcard_test::kChangeDumps.end(), name) !=
            bizcard_test::kChangeDumps.end();
    EXPECT_TRUE(expected) << name << " is left in the folder";
  }

  std::ostringstream figures;
  figures << GetParam().id << " folder: " << report_->swaps.load() << " victims swapped in ("
          << report_->relinks.load() << " links made again by 'nobody', "
          << report_->victim.load() + 1 << " victims used)";
  // The export says nothing of its files; the other two say whether cur.bmp was written.
  for (size_t i = 0; i < 3; ++i) {
    figures << "; " << kThroughNames[i] << " " << calls[i] << " calls";
    if (static_cast<Through>(i) != Through::kExport) {
      figures << ", " << written[i] << " with cur.bmp written";
    }
  }
  std::cout << figures.str() << std::endl;
  RecordProperty("figures", figures.str());
}

INSTANTIATE_TEST_SUITE_P(Folders, SwapRace,
                         ::testing::Values(Kind{"Shared", kShared, true},
                                           Kind{"Sticky", S_ISVTX | kShared, false}),
                         KindName);

#else

constexpr int32_t kWidth = 37;
constexpr int32_t kHeight = 5;

// The identity of the file a name leads to: its volume and its index on it.
struct FileIdentity {
  DWORD volume;
  DWORD high;
  DWORD low;
  bool operator==(const FileIdentity&) const = default;
};

void PrintTo(const FileIdentity& identity, std::ostream* out) {
  *out << "file " << identity.high << ":" << identity.low << " of volume " << identity.volume;
}

bool IdentityOf(const wchar_t* name, FileIdentity* identity) {
  HANDLE file = CreateFileW(name, FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return known;
}

// What the renames tried while the dump was open gave.
struct Renames {
  bool tried = false;
  BOOL away = TRUE;  // the dump's name renamed to another
  DWORD awayError = 0;
  BOOL over = TRUE;  // another file renamed over the dump's name
  DWORD overError = 0;
};

void TryRenames(void* context) {
  auto* renames = static_cast<Renames*>(context);
  if (renames->tried) {
    return;
  }
  renames->tried = true;
  renames->away = MoveFileExW(L"dump.bmp", L"moved.bmp", MOVEFILE_REPLACE_EXISTING);
  renames->awayError = renames->away ? 0 : GetLastError();
  renames->over = MoveFileExW(L"other.bmp", L"dump.bmp", MOVEFILE_REPLACE_EXISTING);
  renames->overError = renames->over ? 0 : GetLastError();
}

class RewrittenInPlace : public bizcard_test::InTempDir {
 protected:
  void TearDown() override {
    bizcard::FileAfterOpen(nullptr, nullptr);
    InTempDir::TearDown();
  }
};

TEST_F(RewrittenInPlace, AnOpenDumpCannotBeRenamedAwayOrReplaced) {
  // An older, longer dump, and another file that would take its name.
  bizcard_test::WriteString("dump.bmp", std::string(5000, 'o'));
  bizcard_test::WriteString("other.bmp", "another file");
  FileIdentity before{};
  ASSERT_TRUE(IdentityOf(L"dump.bmp", &before));
  const Bytes raster = bizcard_test::RandomFrame(kWidth, kHeight, 5);
  Renames renames;
  bizcard::FileAfterOpen(&TryRenames, &renames);
  EXPECT_EQ(bizcard::SaveDebugBmp("dump.bmp", raster.data(), kWidth, kHeight), 1);
  bizcard::FileAfterOpen(nullptr, nullptr);
  ASSERT_TRUE(renames.tried);
  // The file is open without delete sharing: neither rename may touch its name. Moving it
  // is a sharing violation; replacing it is refused as access denied (Wine says so too), or
  // as a sharing violation.
  EXPECT_FALSE(renames.away) << "renamed away while open";
  EXPECT_EQ(renames.awayError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(renames.over) << "replaced while open";
  EXPECT_TRUE(renames.overError == ERROR_SHARING_VIOLATION ||
              renames.overError == ERROR_ACCESS_DENIED)
      << renames.overError;
  FileIdentity after{};
  ASSERT_TRUE(IdentityOf(L"dump.bmp", &after));
  EXPECT_EQ(after, before) << "the dump is another file: replaced, not rewritten in place";
  EXPECT_EQ(bizcard_test::ReadFile("dump.bmp"),
            bizcard_test::ExpectedBmp(raster.data(), kWidth, kHeight));
  EXPECT_EQ(bizcard_test::ReadString("other.bmp"), "another file");
  EXPECT_FALSE(bizcard_test::FileExists("moved.bmp"));
  std::ostringstream figures;
  figures << "renaming the open dump away: error " << renames.awayError
          << "; renaming another file over it: error " << renames.overError;
  std::cout << figures.str() << std::endl;
  RecordProperty("renames", figures.str());
}

#endif

}  // namespace
