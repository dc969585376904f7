// native_files.cpp -- file names and file calls, the same on every system
#include "native_files.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace bizcard_tool {
namespace {

#ifdef _WIN32
// MultiByteToWideChar is called twice: first with no buffer to count the UTF-16 units, then to
// fill a string of that size. The length is passed explicitly, so no terminator is counted and
// nothing has to be trimmed afterwards.
std::wstring WideFromUtf8(const std::string& text) {
  // The API fails on a length of zero, so empty text is answered before it.
  if (text.empty()) {
    return {};
  }
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
  return wide;
}

std::string Utf8FromWide(const wchar_t* wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // A length of -1 makes the count include the terminator: "é" gives 3 bytes and an empty string
  // 1. A failed call gives 0, so both it and the empty string end here, and pop_back below has a
  // byte to remove.
  if (bytes <= 1) {
    return {};
  }
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
  text.pop_back();  // the terminator
  return text;
}

// A pipe or a device leaves both flags false, so "not a directory" does not mean "regular file".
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
  // With an argc of 0 both pointers are argv and the range is empty, rather than starting past its
  // end.
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}
#endif

std::filesystem::path PathFromUtf8(const std::string& name) {
  // The char8_t string tells path that the bytes are UTF-8; from a plain char string Windows would
  // read them in its own narrow encoding.
  return {std::u8string(name.begin(), name.end())};
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::string LowerExtension(const std::string& name) {
  std::string extension = Utf8FromPath(PathFromUtf8(name).extension());
  for (char& ch : extension) {
    // Bytes of a multi-byte UTF-8 character are negative where char is signed, and tolower is
    // undefined for those, hence the cast.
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
    // StatName can change errno, so EACCES is set again when the name is no directory or cannot be
    // looked up.
    errno = StatName(name, &facts) && facts.directory ? EISDIR : EACCES;
  }
  return file;
#else
  return std::fopen(name.c_str(), mode);
#endif
}

// On failure `facts` is left untouched.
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
  Fill(info, facts);
  return true;
}

// Asks about the open descriptor, so the answer stays with this file even if its name is moved
// meanwhile.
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

bool CanRead(const std::string& name) {
#ifdef _WIN32
  constexpr int kReadable = 4;  // _waccess's mode for reading
  return _waccess(WideFromUtf8(name).c_str(), kReadable) == 0;
#else
  return access(name.c_str(), R_OK) == 0;
#endif
}

void MakeBinary(std::FILE* stream) {
#ifdef _WIN32
  _setmode(_fileno(stream), _O_BINARY);
#else
  (void)stream;
#endif
}

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
  // _isatty says yes to every character device, NUL among them: only a console has a mode.
  DWORD mode = 0;
  // The call fails for files and pipes, which gives false; the mode itself is not used.
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

}  // namespace bizcard_tool
