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
// No heap: the record below lives on the caller's stack, and the writes are gathered in it
// and in a buffer of the caller's until a few large system calls pass them on: copied into
// the buffer, or (POSIX) borrowed, as references to the caller's own bytes handed to
// writev(2) as they stand. Tests cut the Nth write short through test_hooks.h.
#ifndef BIZCARD_FILE_IO_H
#define BIZCARD_FILE_IO_H

#include <cstddef>
#include <cstdint>

#if !defined(_WIN32)
#include <sys/uio.h>  // struct iovec: the gathered pieces are handed to writev as they stand
#endif

namespace bizcard {

#if !defined(_WIN32)
// Pieces gathered before they are passed on in one writev call. Every call costs something
// of its own, and the more bytes a call brings, the larger the blocks of pages the kernel
// keeps the file in; the record holds them (8 KiB with 64-bit pointers), so it must stay
// small enough for a thread's stack.
inline constexpr size_t kFilePieces = 512;
#endif

// An open dump file. Its fields belong to file_io.cpp.
struct OutputFile {
#if defined(_WIN32)
  void* handle;  // Windows HANDLE
#else
  int handle;  // POSIX descriptor
#endif
  char* gather;     // the caller's buffer, lent until FileClose
  size_t capacity;  // its size in bytes
  size_t held;      // bytes of it in use, not yet passed to the system
#if !defined(_WIN32)
  iovec pieces[kFilePieces];  // what the next writev passes, in file order
  size_t pieceCount;          // pieces in use
#endif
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
// failure, after which every later write takes none). The bytes are copied: the caller may
// change them as soon as the call returns.
size_t FileWrite(OutputFile* file, const void* bytes, size_t size);

// The same for bytes that stay valid and unchanged until FileClose: where the system can
// gather them from where they lie (POSIX), long runs are passed on by reference instead of
// being copied, and short ones are copied as by FileWrite. The test seams count and cut
// these calls as FileWrite calls.
size_t FileWriteBorrowed(OutputFile* file, const void* bytes, size_t size);

// Passes on what is gathered, sets the file's length to the number of bytes actually
// written (whatever failed before) and closes it. Returns true when every write was taken
// whole, the gathered bytes reached the system and the length was set.
bool FileClose(OutputFile* file);

}  // namespace bizcard

#endif  // BIZCARD_FILE_IO_H
