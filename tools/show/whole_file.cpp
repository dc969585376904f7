// whole_file.cpp -- writing an output: a file whole or not at all, anything else as a
// redirection would
#include "show/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "read/native_files.h"

#ifdef _WIN32
#include <io.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace bizcard_tool {
namespace {

#ifdef _WIN32
// Windows has no mkstemp: names are drawn until one is free, as mkstemp draws them.
constexpr int kTemporaryNameTries = 100;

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
    const size_t chunk = size - done < kMaxWrite ? size - done : kMaxWrite;
    const int put = _write(fd, bytes + done, static_cast<unsigned>(chunk));
    if (put <= 0) {
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

bool SyncAndClose(int fd) {
  const bool synced = _commit(fd) == 0;
  return _close(fd) == 0 && synced;
}

bool CloseOnly(int fd) {
  return _close(fd) == 0;
}

bool WriteUnbroken(int fd, const char* bytes, size_t size) {
  return WriteAll(fd, bytes, size);
}
#else
int OpenTemporary(std::string* temporary) {
  *temporary += ".XXXXXX";
  const int fd = mkstemp(temporary->data());
  if (fd < 0) {
    return -1;
  }
  // mkstemp makes the file private; the output gets the modes any new file would.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) {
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
  int error = errno;
  if (close(fd) != 0) {
    return false;
  }
  errno = error;
  return synced;
}

bool CloseOnly(int fd) {
  return close(fd) == 0;
}

// A FIFO whose reader leaves early raises SIGPIPE, which would end the tool before it says
// why: the signal is held back over the write, and one it raised is taken off again.
bool WriteUnbroken(int fd, const char* bytes, size_t size) {
  sigset_t brokenPipe;
  sigset_t before;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  sigprocmask(SIG_BLOCK, &brokenPipe, &before);
  const bool ok = WriteAll(fd, bytes, size);
  const int error = errno;
  if (!ok && error == EPIPE) {
    const timespec now{};
    sigtimedwait(&brokenPipe, nullptr, &now);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return ok;
}
#endif

// A regular file, or none yet: the bytes go into a temporary file beside it, renamed over
// it once they are all written.
bool WriteAndRename(const std::string& path, const void* data, size_t size,
                    const std::string& failure, std::string* reason) {
  namespace fs = std::filesystem;
  const fs::path target = PathFromUtf8(path);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string name = ".";
  name += Utf8FromPath(target.filename());
  std::string temporary = Utf8FromPath(dir / PathFromUtf8(name));
  const int fd = OpenTemporary(&temporary);
  if (fd < 0) {
    *reason = failure + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, static_cast<const char*>(data), size);
  int error = errno;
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
    fs::remove(PathFromUtf8(temporary), ignored);
    *reason = failure + (ec ? ec.message() : std::strerror(error));
    return false;
  }
  return true;
}

// Anything else is written as a shell's redirection would: a FIFO's reader, a device, or
// what a symbolic link leads to (/dev/stdout among them) gets the bytes.
bool WriteDirectly(const std::string& path, const void* data, size_t size,
                   const std::string& failure, OutputBytes bytes, std::string* reason) {
  bool terminal = false;
  bool regular = false;
  const int fd = OpenOutputDirectly(path, &terminal, &regular);
  if (fd < 0) {
    *reason = failure + (errno == ENXIO ? "a FIFO without a reader" : std::strerror(errno));
    return false;
  }
  if (terminal && bytes == OutputBytes::kBinary) {
    CloseOnly(fd);
    *reason = failure + "a picture is not written to a terminal";
    return false;
  }
  // The tool's own standard output first, where the name leads to it.
  std::fflush(stdout);
  bool ok = WriteUnbroken(fd, static_cast<const char*>(data), size);
  int error = errno;
  // Only a file keeps what is synced; a device or a FIFO would refuse the call.
  if (!(regular ? SyncAndClose(fd) : CloseOnly(fd)) && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    *reason = failure + std::strerror(error);
  }
  return ok;
}

}  // namespace

bool WriteWholeFile(const std::string& path, const void* data, size_t size, const char* what,
                    std::string* reason, OutputBytes bytes) {
  const std::string failure = std::string("cannot write ") + what + ": ";
  switch (LookAtName(path)) {
    case NameKind::kAbsent:
    case NameKind::kRegular:
      return WriteAndRename(path, data, size, failure, reason);
    case NameKind::kDirectory:
      *reason = failure + "Is a directory";
      return false;
    case NameKind::kOther:
      break;
  }
  return WriteDirectly(path, data, size, failure, bytes, reason);
}

}  // namespace bizcard_tool
