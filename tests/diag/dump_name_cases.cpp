// dump_name_cases.cpp -- the rows of taken dump names, their directories and their checks
#include "diag/dump_name_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <system_error>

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
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#if defined(__linux__)
#include <sys/sysmacros.h>
#endif
#endif

namespace bizcard_dump_cases {
namespace {

// A process that waits to read a FIFO (POSIX), and the pipe through which it reports.
struct Reader {
#if defined(_WIN32)
  int child;
#else
  pid_t child;
#endif
  int report;
};

// Size of an older file under a name the fresh directory did not get.
constexpr size_t kUnwrittenLength = 1102;
// What a longer older file has past the new one's end: more than a page.
constexpr size_t kLongerBy = 4099;

// An older file's content: it differs from a bitmap's at the first byte already.
Bytes OldBytes(size_t length) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<uint8_t>(i * 31 + 7);
  }
  return bytes;
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

size_t FreshLength(const Tree& fresh, const std::string& name) {
  const auto found = fresh.find(name);
  return found != fresh.end() ? found->second.bytes.size() : kUnwrittenLength;
}

std::string Describe(const Entry* entry) {
  if (entry == nullptr) {
    return "nothing";
  }
  std::ostringstream out;
  PrintTo(*entry, &out);
  return out.str();
}

void ExpectSameTree(const Tree& left, const Tree& expected, const std::string& what) {
  std::vector<std::string> paths;
  for (const auto& [path, entry] : left) {
    paths.push_back(path);
  }
  for (const auto& [path, entry] : expected) {
    if (left.count(path) == 0) {
      paths.push_back(path);
    }
  }
  for (const std::string& path : paths) {
    const auto got = left.find(path);
    const auto want = expected.find(path);
    const Entry* gotEntry = got != left.end() ? &got->second : nullptr;
    const Entry* wantEntry = want != expected.end() ? &want->second : nullptr;
    if (gotEntry != nullptr && wantEntry != nullptr && *gotEntry == *wantEntry) {
      continue;
    }
    std::string where;
    if (gotEntry != nullptr && wantEntry != nullptr && gotEntry->bytes != wantEntry->bytes) {
      const auto differs = std::mismatch(gotEntry->bytes.begin(), gotEntry->bytes.end(),
                                         wantEntry->bytes.begin(), wantEntry->bytes.end())
                               .first;
      where = ", first difference at byte " + std::to_string(differs - gotEntry->bytes.begin());
    }
    ADD_FAILURE() << what << ": " << path << " is " << Describe(gotEntry) << ", expected "
                  << Describe(wantEntry) << where;
  }
}

#if defined(_WIN32)

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Whether `name` is listed in `dir`; Wine lists a FIFO or a device but finds none by name.
bool Listed(const fs::path& dir, const std::wstring& name) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((dir / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  bool listed = false;
  do {
    listed = name == found.cFileName;
  } while (!listed && FindNextFileW(search, &found) != 0);
  FindClose(search);
  return listed;
}

// Under Wine, a program of the host system makes and removes what the Windows interface
// cannot (a FIFO, a device). Wine gives no handle to wait on for it, so the names are
// polled until each is listed in `dir` (or, with `present` false, none is).
bool ByHostCommand(const std::string& command, const fs::path& dir,
                   const std::vector<std::string>& names, bool present) {
  constexpr int kPolls = 100;
  constexpr DWORD kPollMilliseconds = 50;
  std::string line = command;
  const std::string current = dir.string();
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, current.c_str(),
                     &startup, &process) == 0) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int poll = 0; poll < kPolls; ++poll) {
    bool done = true;
    for (const std::string& name : names) {
      done = done && Listed(dir, fs::path(name).wstring()) == present;
    }
    if (done) {
      return true;
    }
    Sleep(kPollMilliseconds);
  }
  return false;
}

uintmax_t LinkCount(const fs::path& path) {
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const uintmax_t links = GetFileInformationByHandle(file, &info) != 0 ? info.nNumberOfLinks : 0;
  CloseHandle(file);
  return links;
}

// The C++ library of mingw sees neither FIFOs nor devices (Wine lists them but gives them
// no attributes) and counts no hard links, so the tree is walked with the system's calls.
void Walk(const fs::path& dir, const std::string& prefix, Tree* tree) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((dir / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") {
      continue;
    }
    const fs::path path = dir / name;
    const std::string relative = prefix + fs::path(name).string();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    Entry entry{};
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      entry.kind = Entry::Kind::kSpecial;
    } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      entry.kind = Entry::Kind::kLink;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      entry.kind = Entry::Kind::kDirectory;
      Walk(path, relative + "/", tree);
    } else {
      entry.kind = Entry::Kind::kFile;
      entry.links = LinkCount(path);
      entry.bytes = bizcard_test::ReadFile(path);
    }
    (*tree)[relative] = entry;
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
}

std::string PrepareName(Taken taken, const fs::path& name, size_t length, std::vector<Reader>*) {
  switch (taken) {
    case Taken::kLinkToFile:
    case Taken::kDanglingLink: {
      if (UnderWine()) {
        return "Wine follows Unix symbolic links even when asked to open the link itself, and "
               "reports no reparse tag";
      }
      fs::path target = name;
      target += taken == Taken::kLinkToFile ? ".target" : ".missing";
      if (taken == Taken::kLinkToFile) {
        bizcard_test::WriteMarker(target, "the link's target");
      }
      constexpr DWORD kUnprivilegedCreate = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
      if (CreateSymbolicLinkW(name.c_str(), target.filename().c_str(), kUnprivilegedCreate) == 0) {
        return "this system lets no unprivileged program make a symbolic link";
      }
      return "";
    }
    case Taken::kFifo:
    case Taken::kDevice: {
      if (!UnderWine()) {
        return "Windows has no FIFO or device that a program can put under a name";
      }
      const std::string file = name.filename().string();
      const std::string command =
          taken == Taken::kFifo ? "/usr/bin/mkfifo " + file : "/usr/bin/mknod " + file + " c 1 3";
      if (!ByHostCommand(command, name.parent_path(), {file}, true)) {
        return "the host system would not make it for Wine (a device needs the superuser)";
      }
      return "";
    }
    case Taken::kFifoWithReader:
      return "a Windows program cannot hold a Unix FIFO open for reading without blocking";
    case Taken::kOtherOwner:
      return "Windows refuses no file by its owner; its access list decides";
    case Taken::kReadOnlyFile: {
      WriteBytes(name, OldBytes(length));
      fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      HANDLE probe = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return "this system opens a read-only file for writing (Wine run by the superuser)";
      }
      return "";
    }
    case Taken::kReadOnlyDirectory:
      return "Windows lets files be made in a directory marked read-only";
    default:
      return "";  // the portable rows
  }
}

std::string PrepareDirectory(Taken, const fs::path&) {
  return "";
}

// Windows has no folder modes that would change how a file is written.
std::string PrepareFolder(Folder folder, Taken, const fs::path&) {
  return folder == Folder::kPrivate ? "" : "Windows rewrites in place in every folder";
}

// The read-only rows cannot be run unprivileged from here: they run as they are, and
// PrepareName has skipped them where the current user writes through the mark.
std::string Run(Taken, const fs::path& where, const Call& call, int* result) {
  const fs::path previous = fs::current_path();
  fs::current_path(where);
  *result = call();
  fs::current_path(previous);
  return "";
}

bool ReadersStillWait(const std::vector<Reader>&) {
  return true;
}

// Wine removes no FIFO or device (and the C++ library's remove_all never ends on one).
void RemoveSpecials(Taken taken, const fs::path& where, const std::vector<std::string>& names) {
  if ((taken != Taken::kFifo && taken != Taken::kDevice) || !UnderWine()) {
    return;
  }
  std::string command = "/bin/rm -f";
  for (const std::string& name : names) {
    command += " " + name;
  }
  EXPECT_TRUE(ByHostCommand(command, where, names, false)) << "a FIFO or device is left";
}

void CloseReader(const Reader&) {}

#else

constexpr mode_t kEveryoneReadWrite = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
constexpr mode_t kEveryoneRead = S_IRUSR | S_IRGRP | S_IROTH;
constexpr mode_t kOwnerAllOthersEnter = S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
constexpr mode_t kEveryoneReadEnter = S_IRUSR | S_IXUSR | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
// The null device's numbers: harmless even if it were written.
constexpr unsigned kNullMajor = 1;
constexpr unsigned kNullMinor = 3;
// A FIFO row must never wait for long; if one does, the alarm ends the test program.
constexpr unsigned kAlarmSeconds = 30;
// How often the FIFO's reader is looked at until it sleeps in its open.
constexpr useconds_t kReaderPollMicroseconds = 5000;
// Exit codes of a child that could not become unprivileged or enter the directory.
constexpr int kChildCannotDrop = 101;
constexpr int kChildCannotEnter = 102;

struct Account {
  uid_t uid;
  gid_t gid;
};

// Whether the row's call must run as a user without privileges: the superuser writes
// through read-only modes.
bool NeedsUnprivileged(Taken taken) {
  return taken == Taken::kReadOnlyFile || taken == Taken::kReadOnlyDirectory;
}

bool IsSuperuser() {
  return ::geteuid() == 0;
}

// The account to give files to and run the unprivileged rows as, when this is the
// superuser; a process without privileges needs none.
bool Nobody(Account* account) {
  const passwd* entry = ::getpwnam("nobody");
  if (entry == nullptr) {
    return false;
  }
  *account = {entry->pw_uid, entry->pw_gid};
  return true;
}

bool GiveToNobody(const fs::path& path) {
  Account nobody{};
  return Nobody(&nobody) && ::lchown(path.c_str(), nobody.uid, nobody.gid) == 0;
}

void Walk(const fs::path& dir, const std::string& prefix, Tree* tree) {
  for (const fs::directory_entry& item : fs::directory_iterator(dir)) {
    const fs::path& path = item.path();
    const std::string relative = prefix + path.filename().string();
    const fs::file_status status = fs::symlink_status(path);
    Entry entry{};
    if (fs::is_symlink(status)) {
      entry.kind = Entry::Kind::kLink;
      entry.target = fs::read_symlink(path).string();
    } else if (fs::is_directory(status)) {
      entry.kind = Entry::Kind::kDirectory;
      Walk(path, relative + "/", tree);
    } else if (fs::is_regular_file(status)) {
      entry.kind = Entry::Kind::kFile;
      entry.links = fs::hard_link_count(path);
      entry.bytes = bizcard_test::ReadFile(path);
    } else {
      entry.kind = Entry::Kind::kSpecial;
    }
    (*tree)[relative] = entry;
  }
}

// Whether `child` sleeps in the open of a FIFO (Linux names the kernel function it waits
// in); false where the system does not say.
bool WaitsInFifoOpen(pid_t child) {
  std::ifstream wchan("/proc/" + std::to_string(child) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  return where == "wait_for_partner" || where.find("fifo") != std::string::npos;
}

// A child that opens the FIFO for reading and blocks there until a writer opens it, as a
// reader started before the call would; it reports through a pipe when its open returns.
std::string StartWaitingReader(const fs::path& name, std::vector<Reader>* readers) {
  int report[2] = {-1, -1};
  if (::pipe(report) != 0) {
    return "no pipe for the FIFO's reader";
  }
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    ::alarm(kAlarmSeconds);  // the watchdog, should nobody release it
    const char waiting = 'w';
    const char opened = 'o';
    if (::write(report[1], &waiting, 1) == 1 && ::open(name.c_str(), O_RDONLY) >= 0) {
      [[maybe_unused]] const ssize_t told = ::write(report[1], &opened, 1);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  char byte = 0;
  if (child < 0 || ::read(report[0], &byte, 1) != 1) {
    ::close(report[0]);
    return "the FIFO's reader could not be started";
  }
  readers->push_back(Reader{child, report[0]});
  // Until it sleeps in the open, so that a writer's open would release it.
  constexpr int kPolls = 200;
  for (int poll = 0; poll < kPolls && !WaitsInFifoOpen(child); ++poll) {
    ::usleep(kReaderPollMicroseconds);
  }
  return "";
}

std::string PrepareName(Taken taken, const fs::path& name, size_t length,
                        std::vector<Reader>* readers) {
  switch (taken) {
    case Taken::kLinkToFile:
      bizcard_test::WriteMarker(name.string() + ".target", "the link's target");
      fs::create_symlink(name.filename().string() + ".target", name);
      return "";
    case Taken::kDanglingLink:
      fs::create_symlink(name.filename().string() + ".missing", name);
      return "";
    case Taken::kFifo:
    case Taken::kFifoWithReader:
      if (::mkfifo(name.c_str(), kEveryoneReadWrite) != 0) {
        return "this file system holds no FIFO";
      }
      if (taken == Taken::kFifoWithReader) {
        return StartWaitingReader(name, readers);
      }
      return "";
    case Taken::kDevice:
      if (::mknod(name.c_str(), S_IFCHR | kEveryoneReadWrite, makedev(kNullMajor, kNullMinor)) !=
          0) {
        return "making a device needs the superuser";
      }
      return "";
    case Taken::kOtherOwner:
      if (!IsSuperuser()) {
        return "only the superuser can give a file to another user";
      }
      WriteBytes(name, OldBytes(length));
      fs::permissions(name, static_cast<fs::perms>(kEveryoneReadWrite));
      if (!GiveToNobody(name)) {
        return "no user 'nobody' to give the file to";
      }
      return "";
    case Taken::kReadOnlyFile:
      WriteBytes(name, OldBytes(length));
      fs::permissions(name, static_cast<fs::perms>(kEveryoneRead));
      if (IsSuperuser() && !GiveToNobody(name)) {
        return "no user 'nobody' to run as";
      }
      return "";
    default:
      return "";  // the portable rows
  }
}

// The read-only rows: the directory belongs to the user who runs the call, writable but
// for the read-only directory row, so that only the mode in question stands in the way.
std::string PrepareDirectory(Taken taken, const fs::path& where) {
  if (!NeedsUnprivileged(taken)) {
    return "";
  }
  fs::permissions(
      where, static_cast<fs::perms>(taken == Taken::kReadOnlyDirectory ? kEveryoneReadEnter
                                                                       : kOwnerAllOthersEnter));
  if (IsSuperuser() && !GiveToNobody(where)) {
    return "no user 'nobody' to run as";
  }
  return "";
}

// The folder's mode, set whatever the umask: the file layer rewrites in place where no one
// else may rename entries, and writes under a temporary name elsewhere.
std::string PrepareFolder(Folder folder, Taken taken, const fs::path& where) {
  if (NeedsUnprivileged(taken)) {
    return folder == Folder::kPrivate ? "" : "the read-only rows set the folder's mode themselves";
  }
  constexpr mode_t kModes[] = {kOwnerAllOthersEnter, S_IRWXU | S_IRWXG | S_IRWXO,
                               S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO};
  if (::chmod(where.c_str(), kModes[static_cast<size_t>(folder)]) != 0) {
    return "the folder's mode cannot be set";
  }
  return "";
}

// Runs the call with `where` current; the read-only rows as 'nobody' in a child process
// when this is the superuser, who writes through every mode.
std::string Run(Taken taken, const fs::path& where, const Call& call, int* result) {
  ::alarm(kAlarmSeconds);
  if (!NeedsUnprivileged(taken) || !IsSuperuser()) {
    const fs::path previous = fs::current_path();
    fs::current_path(where);
    *result = call();
    fs::current_path(previous);
    ::alarm(0);
    return "";
  }
  Account nobody{};
  if (!Nobody(&nobody)) {
    ::alarm(0);
    return "no user 'nobody' to run as";
  }
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody.gid, nobody.gid, nobody.gid) != 0 ||
        ::setresuid(nobody.uid, nobody.uid, nobody.uid) != 0) {
      ::_exit(kChildCannotDrop);
    }
    if (::chdir(where.c_str()) != 0) {
      ::_exit(kChildCannotEnter);
    }
    ::_exit(call());
  }
  int status = 0;
  const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
  ::alarm(0);
  if (!waited || !WIFEXITED(status)) {
    ADD_FAILURE() << "the unprivileged child did not finish normally";
    return "";
  }
  const int code = WEXITSTATUS(status);
  if (code == kChildCannotDrop) {
    return "the privileges could not be dropped";
  }
  if (code == kChildCannotEnter) {
    return "'nobody' cannot enter the test directory";
  }
  *result = code;
  return "";
}

// Whether every reader still waits in its open: no writer has opened its FIFO. They are
// given a moment to report, since a released reader runs on its own.
bool ReadersStillWait(const std::vector<Reader>& readers) {
  std::vector<pollfd> ready;
  for (const Reader& reader : readers) {
    ready.push_back(pollfd{reader.report, POLLIN, 0});
  }
  constexpr int kReportMilliseconds = 200;
  return ready.empty() || ::poll(ready.data(), ready.size(), kReportMilliseconds) == 0;
}

void CloseReader(const Reader& reader) {
  ::kill(reader.child, SIGKILL);
  int status = 0;
  ::waitpid(reader.child, &status, 0);
  ::close(reader.report);
}

void RemoveSpecials(Taken, const fs::path&, const std::vector<std::string>&) {}

#endif

}  // namespace

const std::vector<NameCase>& NameCases() {
  static const std::vector<NameCase> kRows = {
      {"Absent", "absent", Taken::kAbsent, true},
      {"Longer", "an older longer file", Taken::kLonger, true},
      {"Shorter", "an older shorter file", Taken::kShorter, true},
      {"SameLength", "an older file of the same length", Taken::kSameLength, true},
      {"Directory", "a directory", Taken::kDirectory, false},
      {"LinkToFile", "a symbolic link to a file", Taken::kLinkToFile, false},
      {"DanglingLink", "a dangling symbolic link", Taken::kDanglingLink, false},
      {"HardLink", "a hard link", Taken::kHardLink, false},
      {"Fifo", "a FIFO without a reader", Taken::kFifo, false},
      {"FifoWithReader", "a FIFO with a reader", Taken::kFifoWithReader, false},
      {"Device", "a device", Taken::kDevice, false},
      {"OtherOwner", "a file of another user, writable by all", Taken::kOtherOwner, false},
      {"ReadOnlyFile", "a read-only file, for an unprivileged user", Taken::kReadOnlyFile, false},
      {"ReadOnlyDirectory", "a read-only directory, for an unprivileged user",
       Taken::kReadOnlyDirectory, false},
  };
  return kRows;
}

const std::vector<Folder>& Folders() {
#if defined(_WIN32)
  static const std::vector<Folder> kFolders = {Folder::kPrivate};
#else
  static const std::vector<Folder> kFolders = {Folder::kPrivate, Folder::kShared, Folder::kSticky};
#endif
  return kFolders;
}

const char* FolderName(Folder folder) {
  constexpr const char* kNames[] = {"a private folder", "a shared folder", "a sticky folder"};
  return kNames[static_cast<size_t>(folder)];
}

const std::vector<NameCase>& RewrittenCases() {
  static const std::vector<NameCase> kRows(NameCases().begin(), NameCases().begin() + 4);
  return kRows;
}

void PrintTo(const NameCase& row, std::ostream* out) {
  *out << row.what;
}

void PrintTo(const Entry& entry, std::ostream* out) {
  switch (entry.kind) {
    case Entry::Kind::kFile: {
      *out << "a file of " << entry.bytes.size() << " bytes and " << entry.links << " link(s)";
      const size_t shown = std::min<size_t>(entry.bytes.size(), 4);
      for (size_t i = 0; i < shown; ++i) {
        *out << (i == 0 ? ", starting " : " ") << std::hex << std::setw(2) << std::setfill('0')
             << static_cast<unsigned>(entry.bytes[i]) << std::dec;
      }
      break;
    }
    case Entry::Kind::kDirectory:
      *out << "a directory";
      break;
    case Entry::Kind::kLink:
      *out << "a symbolic link to '" << entry.target << "'";
      break;
    case Entry::Kind::kSpecial:
      *out << "a FIFO or device";
      break;
  }
}

Tree Snapshot(const fs::path& dir) {
  Tree tree;
  Walk(dir, "", &tree);
  return tree;
}

Tree RunFresh(const fs::path& where, const Call& call, int* result) {
  fs::create_directory(where);
  const fs::path previous = fs::current_path();
  fs::current_path(where);
  *result = call();
  fs::current_path(previous);
  Tree tree = Snapshot(where);
  fs::remove_all(where);
  return tree;
}

std::string CheckRow(const NameCase& row, const fs::path& where,
                     const std::vector<std::string>& names, const Tree& fresh, const Call& call,
                     int result, Folder folder) {
  fs::create_directory(where);
  std::vector<Reader> readers;
  std::string skip = PrepareDirectory(row.taken, where);
  if (skip.empty()) {
    skip = PrepareFolder(folder, row.taken, where);
  }
  for (const std::string& name : names) {
    if (!skip.empty()) {
      break;
    }
    const fs::path path = where / name;
    const size_t length = FreshLength(fresh, name);
    switch (row.taken) {
      case Taken::kLonger:
        WriteBytes(path, OldBytes(length + kLongerBy));
        break;
      case Taken::kShorter:
        WriteBytes(path, OldBytes(length / 2));
        break;
      case Taken::kSameLength:
        WriteBytes(path, OldBytes(length));
        break;
      case Taken::kDirectory:
        fs::create_directory(path);
        bizcard_test::WriteMarker(path / "inside", "inside the directory");
        break;
      case Taken::kHardLink: {
        const fs::path other = where / (name + ".other");
        WriteBytes(other, OldBytes(length));
        fs::create_hard_link(other, path);
        break;
      }
      default:
        skip = PrepareName(row.taken, path, length, &readers);
        break;
    }
  }
  if (skip.empty()) {
    const Tree before = Snapshot(where);
    int got = -1;
    skip = Run(row.taken, where, call, &got);
    if (skip.empty()) {
      Tree expected = before;
      for (const std::string& name : names) {
        const auto made = fresh.find(name);
        if (row.written && made != fresh.end()) {
          expected[name] = made->second;
        }
      }
      EXPECT_EQ(got, result) << row.what;
      ExpectSameTree(Snapshot(where), expected, row.what);
      EXPECT_TRUE(ReadersStillWait(readers)) << row.what << ": the FIFO was opened";
    }
  }
  for (const Reader& reader : readers) {
    CloseReader(reader);
  }
  RemoveSpecials(row.taken, where, names);
  // Open up what the row locked, so that it can be removed (Windows removes no read-only
  // file).
  std::error_code error;
  fs::permissions(where, fs::perms::owner_all, fs::perm_options::add, error);
  if (row.taken == Taken::kReadOnlyFile) {
    for (const std::string& name : names) {
      fs::permissions(where / name, fs::perms::owner_write, fs::perm_options::add, error);
    }
  }
  fs::remove_all(where, error);
  return skip;
}

}  // namespace bizcard_dump_cases
