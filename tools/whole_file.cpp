// whole_file.cpp -- writing an output file so that it appears whole or not at all
#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "native_files.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace bizcard_tool {
namespace {

#ifdef _WIN32
// Windows has no mkstemp: names are drawn until one is free, as mkstemp draws them.
constexpr int kTemporaryNameTries = 100;

// Appends a dot and eight hex digits to the stem, and leaves the name that was opened in
// *temporary. _O_EXCL makes the open fail on an existing name, so no other file is overwritten.
int OpenTemporary(std::string* temporary) {
  std::random_device seed;
  std::mt19937 draw(seed());
  const std::string stem = *temporary;
  for (int i = 0; i < kTemporaryNameTries; ++i) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(draw()));
    *temporary = stem + suffix;
    const int fd = _wopen(PathFromUtf8(*temporary).c_str(),
                          _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    // Only a taken name is worth another draw; other errors return at once, with errno left for
    // the caller's message.
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

bool WriteAll(int fd, const char* bytes, size_t size) {
  constexpr size_t kMaxWrite = size_t{1} << 30;  // _write takes an unsigned int
  size_t done = 0;
  while (done < size) {
    // A 3 GiB buffer goes out in three writes, and the count always fits the cast.
    const size_t chunk = size - done < kMaxWrite ? size - done : kMaxWrite;
    const int put = _write(fd, bytes + done, static_cast<unsigned>(chunk));
    if (put <= 0) {
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

// The descriptor is closed even when the flush fails.
bool SyncAndClose(int fd) {
  const bool synced = _commit(fd) == 0;
  return _close(fd) == 0 && synced;
}
#else
int OpenTemporary(std::string* temporary) {
  *temporary += ".XXXXXX";
  // mkstemp replaces the X's inside the string, so *temporary then holds the real name.
  const int fd = mkstemp(temporary->data());
  if (fd < 0) {
    return -1;
  }
  // mkstemp makes the file private; the output gets the modes any new file would.
  const mode_t mask = umask(0);
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives mode
  // 0644.
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) {
    // Saved because close and unlink may change errno.
    const int error = errno;
    close(fd);
    unlink(temporary->c_str());
    errno = error;
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t put = write(fd, bytes + done, size - done);
    // A signal before any byte was written is no failure; the same write is tried again.
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

bool SyncAndClose(int fd) {
  const bool synced = fsync(fd) == 0;
  // Keeps the cause of a failed fsync, which a successful close might overwrite.
  int error = errno;
  if (close(fd) != 0) {
    return false;
  }
  errno = error;
  return synced;
}
#endif

}  // namespace

bool WriteWholeFile(const std::string& path, const void* data, size_t size, const char* what,
                    std::string* reason) {
  namespace fs = std::filesystem;
  const fs::path target = PathFromUtf8(path);
  // The temporary file sits in the target's own directory, so the rename stays within one file
  // system. A bare file name means the current directory.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string name = ".";
  name += Utf8FromPath(target.filename());
  std::string temporary = Utf8FromPath(dir / PathFromUtf8(name));
  const std::string failure = std::string("cannot write ") + what + ": ";
  const int fd = OpenTemporary(&temporary);
  if (fd < 0) {
    *reason = failure + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, static_cast<const char*>(data), size);
  int error = errno;
  // SyncAndClose stands first so that it runs after a failed write too; the earlier error is then
  // the one kept.
  if (!SyncAndClose(fd) && ok) {
    ok = false;
    error = errno;
  }
  std::error_code ec;
  if (ok) {
    // Replaces the old file at once on both systems (Windows: MoveFileEx, replacing).
    fs::rename(PathFromUtf8(temporary), target, ec);
  }
  if (!ok || ec) {
    std::error_code ignored;
    // Clears the temporary file after a failed write or rename; its own error is dropped so the
    // first cause is reported.
    fs::remove(PathFromUtf8(temporary), ignored);
    *reason = failure + (ec ? ec.message() : std::strerror(error));
    return false;
  }
  return true;
}

}  // namespace bizcard_tool
