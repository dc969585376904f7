// native_files.cpp -- file names and file calls, the same on every system
#include "read/native_files.h"

#include <sys/stat.h>

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace bizcard_tool {
namespace {

#ifdef _WIN32
// Lets callers keep names in UTF-8 and converts them at each system call: to wide strings on
// Windows, not at all elsewhere. Two platform halves define the same functions, and the Fill
// overloads reduce either system's stat record to FileFacts. OpenRegularFile judges the descriptor
// it has opened, not just the name, so the file checked is the file read. LookAtName instead
// examines a name without opening it, while OpenOutputDirectly opens, creates or empties what it
// leads to. Failures come back as false, null or -1 for the caller to report.
std::wstring WideFromUtf8(const std::string& text) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered before it is
  // called.
  if (text.empty()) {
    return {};
  }
  // The first call only measures, the second fills. With an explicit length no terminator is
  // counted, so the string has exactly `units` characters.
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
  return wide;
}

std::string Utf8FromWide(const wchar_t* wide) {
  // A length of -1 counts the terminator too: 1 means an empty string and 0 a failure, and both
  // give empty text.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) {
    return {};
  }
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
  text.pop_back();  // the terminator
  return text;
}

// The names Windows takes for its devices in every folder, whatever extension follows
// ("nul.html" is NUL too), and the \\.\ namespace.
bool IsDeviceName(const std::string& name) {
  if (name.rfind("\\\\.\\", 0) == 0 || name.rfind("//./", 0) == 0) {
    return true;
  }
  // Reduces the name to what a device is matched by: "C:\out\nul .txt" loses its folder, then
  // everything from the first dot, then the trailing space, which leaves "nul" to be upper-cased.
  const size_t slash = name.find_last_of("/\\:");
  std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') {
    base.pop_back();
  }
  for (char& ch : base) {
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (base == device) {
      return true;
    }
  }
  // The length test comes first, so base[3] exists. COM1 and LPT9 match; COM0 and COM10 do not.
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

void Fill(const struct _stat64& info, FileFacts* facts) {
  facts->regular = (info.st_mode & _S_IFMT) == _S_IFREG;
  facts->directory = (info.st_mode & _S_IFMT) == _S_IFDIR;
  facts->size = info.st_size;
}
#else
void Fill(const struct stat& info, FileFacts* facts) {
  facts->regular = S_ISREG(info.st_mode);
  facts->directory = S_ISDIR(info.st_mode);
  facts->size = static_cast<int64_t>(info.st_size);
}
#endif

}  // namespace

#ifdef _WIN32
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(Utf8FromWide(argv[i]));
  }
  return args;
}
#else
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  // With argc 0 there is no program name to skip: both ends of the range are then argv and the
  // list is empty.
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}
#endif

std::filesystem::path PathFromUtf8(const std::string& name) {
  // A path built from char8_t text is read as UTF-8 on every system; from plain char, Windows
  // would apply its ANSI code page.
  return {std::u8string(name.begin(), name.end())};
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::string LowerExtension(const std::string& name) {
  std::string extension = Utf8FromPath(PathFromUtf8(name).extension());
  for (char& ch : extension) {
    // tolower is undefined for negative values other than EOF, so bytes above 127 go through
    // unsigned char first.
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return extension;
}

std::FILE* OpenFile(const std::string& name, const char* mode) {
#ifdef _WIN32
  std::FILE* file = _wfopen(WideFromUtf8(name).c_str(), WideFromUtf8(mode).c_str());
  if (file == nullptr && errno == EACCES) {
    // What POSIX says of a directory, where Windows says "access denied".
    FileFacts facts;
    // errno is set on both outcomes because StatName may have overwritten the error of the open.
    errno = StatName(name, &facts) && facts.directory ? EISDIR : EACCES;
  }
  return file;
#else
  return std::fopen(name.c_str(), mode);
#endif
}

bool StatName(const std::string& name, FileFacts* facts) {
#ifdef _WIN32
  struct _stat64 info {};
  if (_wstat64(WideFromUtf8(name).c_str(), &info) != 0) {
    return false;
  }
#else
  struct stat info {};
  if (stat(name.c_str(), &info) != 0) {
    return false;
  }
#endif
  // Reached only on success; after a failure `facts` still holds what the caller put there.
  Fill(info, facts);
  return true;
}

bool StatOpenFile(std::FILE* file, FileFacts* facts) {
#ifdef _WIN32
  struct _stat64 info {};
  if (_fstat64(_fileno(file), &info) != 0) {
    return false;
  }
#else
  struct stat info {};
  if (fstat(fileno(file), &info) != 0) {
    return false;
  }
#endif
  Fill(info, facts);
  return true;
}

// Asks about permission alone and opens nothing, so a directory can get a yes as well.
bool CanRead(const std::string& name) {
#ifdef _WIN32
  constexpr int kReadable = 4;  // _waccess's mode for reading
  return _waccess(WideFromUtf8(name).c_str(), kReadable) == 0;
#else
  return access(name.c_str(), R_OK) == 0;
#endif
}

#ifdef _WIN32
std::FILE* OpenRegularFile(const std::string& name, std::string* reason) {
  if (IsDeviceName(name)) {
    *reason = "not a regular file (a device)";
    return nullptr;
  }
  const int fd = _wopen(WideFromUtf8(name).c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    FileFacts facts;
    const int error = errno == EACCES && StatName(name, &facts) && facts.directory ? EISDIR : errno;
    *reason = std::string("cannot open: ") + std::strerror(error);
    return nullptr;
  }
  struct _stat64 info {};
  if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
    _close(fd);
    *reason = (info.st_mode & _S_IFMT) == _S_IFDIR ? "cannot open: Is a directory"
                                                   : "not a regular file (a device)";
    return nullptr;
  }
  // The stream owns the descriptor only once _fdopen succeeds; until then it must be closed by
  // hand, after the reason has been built from errno.
  std::FILE* file = _fdopen(fd, "rb");
  if (file == nullptr) {
    *reason = std::string("cannot open: ") + std::strerror(errno);
    _close(fd);
  }
  return file;
}

NameKind LookAtName(const std::string& name) {
  if (IsDeviceName(name)) {
    return NameKind::kOther;
  }
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return NameKind::kAbsent;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return NameKind::kDirectory;
  }
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? NameKind::kOther : NameKind::kRegular;
}

int OpenOutputDirectly(const std::string& name, bool* terminal, bool* regular) {
  const int fd = _wopen(WideFromUtf8(name).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                        _S_IREAD | _S_IWRITE);
  // `terminal` and `regular` are written only for a successful open, so the caller must test the
  // descriptor before reading them.
  if (fd >= 0) {
    // The handle still belongs to `fd` and must not be closed separately.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    *terminal = GetConsoleMode(handle, &mode) != 0;
    *regular = GetFileType(handle) == FILE_TYPE_DISK;
  }
  return fd;
}
#else
namespace {

// A directory is worded as a failed open because POSIX lets one be opened for reading: it is
// noticed only by its mode, after the open has succeeded.
const char* NotRegular(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "cannot open: Is a directory";
  }
  return S_ISFIFO(mode)   ? "not a regular file (a FIFO)"
         : S_ISCHR(mode)  ? "not a regular file (a character device)"
         : S_ISBLK(mode)  ? "not a regular file (a block device)"
         : S_ISSOCK(mode) ? "not a regular file (a socket)"
                          : "not a regular file";
}

// Clears O_NONBLOCK once the open no longer needs it: reads and writes then wait as usual.
bool Blocking(int fd) {
  // F_SETFL replaces the whole set of status flags, so the current ones are read first and all but
  // O_NONBLOCK are written back.
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

std::FILE* OpenRegularFile(const std::string& name, std::string* reason) {
  // O_NONBLOCK returns at once from a FIFO that has no writer, O_NOCTTY keeps a terminal from
  // becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs started
  // later.
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *reason = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  // The order matters: the mode means something only after fstat succeeds, and only a regular file
  // gets as far as Blocking.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !Blocking(fd)) {
    *reason = NotRegular(info.st_mode);
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    *reason = std::string("cannot open: ") + std::strerror(errno);
    // Closed after the message is built, since close may change errno.
    close(fd);
  }
  return file;
}

NameKind LookAtName(const std::string& name) {
  struct stat info {};
  // lstat describes a link itself, so a symbolic link comes out as kOther even when it leads to a
  // regular file.
  if (lstat(name.c_str(), &info) != 0) {
    return NameKind::kAbsent;
  }
  return S_ISREG(info.st_mode)   ? NameKind::kRegular
         : S_ISDIR(info.st_mode) ? NameKind::kDirectory
                                 : NameKind::kOther;
}

int OpenOutputDirectly(const std::string& name, bool* terminal, bool* regular) {
  // The umask takes bits away from 0666: with 022 a new file gets 0644. An existing file keeps its
  // mode but loses its contents right here.
  const int fd =
      open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !Blocking(fd)) {
    // close may overwrite errno, and the caller is to see why fstat or Blocking failed.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  *terminal = isatty(fd) != 0;
  *regular = S_ISREG(info.st_mode);
  return fd;
}
#endif

void MakeBinary(std::FILE* stream) {
#ifdef _WIN32
  // The mode applies only to bytes moved after the call, so it belongs before the stream's first
  // read or write.
  _setmode(_fileno(stream), _O_BINARY);
#else
  (void)stream;
#endif
}

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
  // _isatty says yes to every character device, NUL among them: only a console has a mode.
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
#else
  // A no can leave errno set, ENOTTY for a file or a pipe, so an error still to be reported must
  // be saved before asking.
  return isatty(fileno(stream)) != 0;
#endif
}

}  // namespace bizcard_tool
