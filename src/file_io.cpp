// file_io.cpp -- OutputFile over stdio, with a short-write seam for tests.
#include "file_io.h"

#include <cstdio>

#include "test_hooks.h"

namespace bizcard {
namespace {

thread_local long tCutCountdown = 0;  // 0: off; otherwise writes left until the short one
thread_local size_t tCutKeep = 0;
thread_local long tWriteCount = 0;

}  // namespace

OutputFile* FileCreate(const char* name) {
  // Binary mode: on Windows the dumps must be byte-identical to the Linux ones.
  return reinterpret_cast<OutputFile*>(std::fopen(name, "wb"));
}

void FileGatherIn(OutputFile* file, char* buffer, size_t size) {
  // A refusal leaves the library's own buffer in place, which is slower but as correct.
  static_cast<void>(std::setvbuf(reinterpret_cast<FILE*>(file), buffer, _IOFBF, size));
}

size_t FileWrite(OutputFile* file, const void* bytes, size_t size) {
  ++tWriteCount;
  size_t asked = size;
  bool cut = tCutCountdown > 0 && --tCutCountdown == 0;
  if (cut) {
    asked = size == 0 ? 0 : (tCutKeep < size ? tCutKeep : size - 1);
  }
  size_t written = asked == 0 ? 0 : std::fwrite(bytes, 1, asked, reinterpret_cast<FILE*>(file));
  if (cut && size == 0) {
    // A zero-byte request cannot come up short; the seam still counts it as the cut one.
    return 0;
  }
  return written;
}

void FileClose(OutputFile* file) {
  std::fclose(reinterpret_cast<FILE*>(file));
}

void FileCutNthWrite(long nth, size_t keep) {
  tCutCountdown = nth > 0 ? nth : 0;
  tCutKeep = keep;
}

long FileWriteCount() {
  return tWriteCount;
}

void FileResetWriteCount() {
  tWriteCount = 0;
}

}  // namespace bizcard
