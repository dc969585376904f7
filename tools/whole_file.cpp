// whole_file.cpp -- writing an output file so that it appears whole or not at all
#include "whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace bizcard_tool {
namespace {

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

}  // namespace

bool WriteWholeFile(const std::string& path, const void* data, size_t size, const char* what,
                    std::string* reason) {
  const std::filesystem::path target(path);
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  std::string name = ".";
  name += target.filename().string();
  name += ".XXXXXX";
  std::string temporary = (dir / name).string();
  const std::string failure = std::string("cannot write ") + what + ": ";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *reason = failure + std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; the output gets the modes any new file would.
  const mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, static_cast<const char*>(data), size) &&
            fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    *reason = failure + std::strerror(error);
  }
  return ok;
}

}  // namespace bizcard_tool
