// dump_folders.cpp -- making a dump sub-folder relative to its parent and refusing links
#include "ask/dump_folders.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "read/native_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bizcard_tool {
namespace {

constexpr char kLinkRefused[] = "is a link, not a folder of its own: no bitmaps are written there";
constexpr char kNotAFolder[] = "is not a folder";

std::string Cannot(const char* what, const std::string& detail) {
  return std::string("cannot ") + what + " dump folder: " + detail;
}

#ifdef _WIN32

// GetLastError codes belong to the Windows system category, so std::system_category gives their
// text; a caller must fetch the code before another system call can replace it.
std::string SystemMessage(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

// The folder as the name leads to it, not followed: a reparse point (a symbolic link, a
// junction) is refused as it is.
bool CheckFolder(const std::filesystem::path& path, std::string* reason) {
  // A directory opens through CreateFileW only with FILE_FLAG_BACKUP_SEMANTICS, and
  // FILE_FLAG_OPEN_REPARSE_POINT yields the link itself instead of its target. Without the second
  // flag the attribute test below would see the target and miss the link.
  const HANDLE handle = CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *reason = Cannot("open", SystemMessage(GetLastError()));
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  // Taken before CloseHandle, which may overwrite the thread's last error; it is meaningful only
  // when `known` is false.
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!known) {
    *reason = Cannot("examine", SystemMessage(error));
    return false;
  }
  // The link test comes before the directory test because a junction carries both attributes and
  // would otherwise pass as a plain folder.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    *reason = kLinkRefused;
    return false;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    *reason = kNotAFolder;
    return false;
  }
  return true;
}

bool MakeAndCheck(const std::string& parent, const std::string& name, DumpFolder* folder,
                  std::string* reason) {
  const std::filesystem::path path = PathFromUtf8(parent) / PathFromUtf8(name);
  // A name that already exists is no failure here, but it leaves `created` false, so
  // RemoveDumpFolder will not delete a folder that was there before. CheckFolder then decides
  // whether what has the name is usable.
  folder->created = CreateDirectoryW(path.c_str(), nullptr) != 0;
  if (!folder->created && GetLastError() != ERROR_ALREADY_EXISTS) {
    *reason = Cannot("create", SystemMessage(GetLastError()));
    return false;
  }
  return CheckFolder(path, reason);
}

#else

// Why `name` in `parentFd` cannot be opened as a folder without following a link.
std::string OpenProblem(int parentFd, const std::string& name, int error) {
  // The error arrives as a value because fstatat can change errno. The entry itself is examined,
  // since the errno of a refused openat does not say plainly enough whether a link or a file was
  // in the way.
  struct stat facts {};
  if (fstatat(parentFd, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(facts.st_mode)) {
      return kLinkRefused;
    }
    if (!S_ISDIR(facts.st_mode)) {
      return kNotAFolder;
    }
  }
  return Cannot("open", std::strerror(error));
}

bool MakeAndCheck(const std::string& parent, const std::string& name, DumpFolder* folder,
                  std::string* reason) {
  const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) {
    *reason = Cannot("open the parent of the", std::strerror(errno));
    return false;
  }
  constexpr mode_t kFolderMode = 0777;  // less the umask, as mkdir(1) makes them
  folder->created = mkdirat(parentFd, name.c_str(), kFolderMode) == 0;
  // errno is read only when mkdirat has failed, as a successful call does not reset it.
  bool ok = folder->created || errno == EEXIST;
  if (!ok) {
    *reason = Cannot("create", std::strerror(errno));
  } else {
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ok = fd >= 0;
    if (ok) {
      close(fd);
    } else {
      *reason = OpenProblem(parentFd, name, errno);
    }
  }
  close(parentFd);
  return ok;
}

#endif

}  // namespace

bool MakeDumpFolder(const std::string& parent, const std::string& name, DumpFolder* folder,
                    std::string* reason) {
  // Both fields are set before the attempt, so after a failure the caller still has the path to
  // report and a removal does nothing unless the folder was made.
  folder->path = Utf8FromPath(PathFromUtf8(parent) / PathFromUtf8(name));
  folder->created = false;
  return MakeAndCheck(parent, name, folder, reason);
}

void RemoveDumpFolder(const DumpFolder& folder) {
  if (folder.created) {
    std::error_code ec;
    // Fails, harmlessly, on a folder that is no longer empty.
    std::filesystem::remove(PathFromUtf8(folder.path), ec);
  }
}

}  // namespace bizcard_tool
