// file_io.h -- files by name, for the diagnostic dumps
//
// A thin layer over the system's file calls (POSIX descriptors, or the Windows file API).
// A dump is rewritten in place: the file is opened without truncating, checked, written
// from offset 0 and then cut to the length written. Rewriting a file that already has the
// right size reuses its pages or blocks, where truncating would free them and allocate them
// again on every call; and only a file that is not truncated on opening can be checked
// before anything in it is lost. The file left behind is the one that creating or
// truncating it and writing the same bytes would leave.
//
// No heap: the record below lives on the caller's stack, and the writes are gathered in a
// buffer of the caller's. Tests cut the Nth write short through test_hooks.h.
#ifndef BIZCARD_FILE_IO_H
#define BIZCARD_FILE_IO_H

#include <cstddef>
#include <cstdint>

namespace bizcard {

// An open dump file. Its fields belong to file_io.cpp.
struct OutputFile {
#if defined(_WIN32)
  void* handle;  // Windows HANDLE
#else
  int handle;  // POSIX descriptor
#endif
  char* gather;     // the caller's buffer, lent until FileClose
  size_t capacity;  // its size in bytes
  size_t held;      // bytes gathered and not yet passed to the system
  uint64_t length;  // bytes the system has taken, from offset 0
  bool failed;      // a write came up short: nothing more is written
};

// Opens `name` (UTF-8) for rewriting, creating it when absent, and lends it `gather`
// (`capacity` bytes, valid until FileClose) in which many small writes are gathered into a
// few large ones. The file is taken only when it is a regular file with one link, reached
// without following a final symbolic link or reparse point, and (POSIX) owned by the
// effective user; a FIFO or device is refused without blocking. Returns false, with the
// file untouched and nothing to close, when the name cannot be opened or is refused.
bool FileOpen(OutputFile* file, const char* name, char* gather, size_t capacity);

// Writes `size` bytes after the earlier ones; returns how many were taken (fewer on
// failure, after which every later write takes none).
size_t FileWrite(OutputFile* file, const void* bytes, size_t size);

// Passes on what is gathered, sets the file's length to the number of bytes actually
// written (whatever failed before) and closes it. Returns true when every write was taken
// whole, the gathered bytes reached the system and the length was set.
bool FileClose(OutputFile* file);

}  // namespace bizcard

#endif  // BIZCARD_FILE_IO_H
