// file_io.h -- files by name in a folder, for the diagnostic dumps
//
// A thin layer over the system's file calls (POSIX descriptors, or the Windows file API).
// A folder is opened once for all the dumps of a call, and every file is reached from it
// (POSIX: openat and its kin), so that a component of its path renamed during the call
// cannot send later files elsewhere. How a dump replaces an older file depends on who can
// rename the folder's entries:
//   - nobody but the caller (a folder of the caller's that neither group nor others may
//     write into, by its mode bits and thus any ACL mask), or only each entry's owner (a
//     sticky folder), and always on Windows, where a name cannot be renamed while it is open:
//     the file is rewritten in place. It is opened without truncating, checked, written from
//     offset 0 and then cut to the length written, which reuses its pages or blocks where
//     truncating would free and allocate them again on every call; and only a file that is
//     not truncated on opening can be checked before anything in it is lost.
//   - anyone else (a shared or group-writable folder): another user could swap a hard link
//     to a file of the caller's under the name between any check and the write, so the file
//     is written under a temporary name of its own, created exclusively, and renamed over
//     the name if that is then absent or a file of the caller's with one link. The library
//     writes only into a file it created itself.
// Either way the file left behind is the one that creating or truncating it and writing
// the same bytes would leave.
//
// No heap: the records below live on the caller's stack, and the writes are gathered in it
// and in a buffer of the caller's until a few large system calls pass them on: copied into
// the buffer, or (POSIX) borrowed, as references to the caller's own bytes handed to
// writev(2) as they stand. Tests steer the layer through test_hooks.h.
#ifndef BIZCARD_FILE_IO_H
#define BIZCARD_FILE_IO_H

#include <cstddef>
#include <cstdint>

#if !defined(_WIN32)
#include <sys/uio.h>  // struct iovec: the gathered pieces are handed to writev as they stand
#endif

namespace bizcard {

// Why a file could not be written, the same on every system: the system's own error codes
// differ between them and never leave this layer. The first failure of a call is reported.
enum class FileFailure : uint8_t {
  kNone,         // written whole
  kNoFolder,     // the folder does not exist
  kNotAFolder,   // something other than a folder stands where the folder should be
  kPathTooLong,  // the folder's path and the file's name make more than kMaxFilePath bytes
  kRefused,      // the name holds what is never written into: a symbolic link, a FIFO, a
                 // device, a folder, another user's file, a file with other names
  kDenied,       // the system denied access to the folder or the file
  kNoSpace,      // the disk, a quota or the file size limit is full
  kWriteFailed,  // a write, setting the length or closing failed otherwise
};

// The longest folder path and file name joined by a separator, terminator included. A fixed
// bound keeps the layer free of heap use; Windows joins them into a buffer of this size, and
// POSIX checks the same bound so that both refuse the same paths.
inline constexpr size_t kMaxFilePath = 4096;

// The longest temporary name, terminator included: the file's name, a dot and a random
// suffix.
inline constexpr size_t kTemporaryNameBytes = 288;

#if !defined(_WIN32)
// Pieces gathered before they are passed on in one writev call. Every call costs something
// of its own, and the more bytes a call brings, the larger the blocks of pages the kernel
// keeps the file in; the record holds them (8 KiB with 64-bit pointers), so it must stay
// small enough for a thread's stack.
inline constexpr size_t kFilePieces = 512;
#endif

// A folder open for writing files into it. Its fields belong to file_io.cpp.
struct OutputFolder {
#if defined(_WIN32)
  void* handle;      // Windows HANDLE held without delete sharing; null for the current one
  const char* path;  // the caller's UTF-8 path, valid while the folder is open; or null
#else
  int handle;    // descriptor of the folder
  bool inPlace;  // no one else can rename its entries: files are rewritten in place
#endif
  size_t pathLength;    // bytes of the path, 0 for the current directory
  FileFailure failure;  // why the folder could not be opened
};

// Opens the folder `path` (UTF-8; null for the current directory), as any open resolves it:
// symbolic links in it are followed. Returns false, with folder->failure saying why and
// nothing to close, when it does not exist, is not a folder, cannot be entered or its path
// leaves no room for a name.
bool FolderOpen(OutputFolder* folder, const char* path);
void FolderClose(OutputFolder* folder);

// An open dump file. Its fields belong to file_io.cpp.
struct OutputFile {
#if defined(_WIN32)
  void* handle;  // Windows HANDLE
#else
  int handle;    // POSIX descriptor
#endif
  const OutputFolder* folder;  // the folder it is written in
  OutputFolder ownFolder;      // the folder of a file opened by path, closed with it
  const char* name;            // its name in the folder
#if !defined(_WIN32)
  char temporary[kTemporaryNameBytes];  // the name written under before the rename, or ""
#endif
  char* gather;     // the caller's buffer, lent until FileClose
  size_t capacity;  // its size in bytes
  size_t held;      // bytes of it in use, not yet passed to the system
#if !defined(_WIN32)
  iovec pieces[kFilePieces];  // what the next writev passes, in file order
  size_t pieceCount;          // pieces in use
#endif
  uint64_t length;      // bytes the system has taken, from offset 0
  bool failed;          // a write came up short: nothing more is written
  FileFailure failure;  // why the file is not written whole: the first failure met
};

// Opens `name` in `folder` for writing as the folder calls for (above), creating it when
// absent, and lends it `gather` (`capacity` bytes, valid until FileClose) in which many
// small writes are gathered into a few large ones. The name is looked at before anything is
// opened, and only a regular file with one link, owned by the effective user (POSIX), is
// ever replaced: a symbolic link or reparse point, a FIFO, a device or a folder under the
// name is left untouched and never opened. Returns false, with file->failure saying why,
// the name untouched and nothing to close, when the name is refused or cannot be opened.
bool FileOpenIn(OutputFile* file, const OutputFolder* folder, const char* name, char* gather,
                size_t capacity);

// The same for a path: its folder is opened for this file alone and closed with it.
bool FileOpen(OutputFile* file, const char* path, char* gather, size_t capacity);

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
// written (whatever failed before) and closes it; a file written under a temporary name is
// then renamed over its name, or removed when the name no longer holds what may be
// replaced. Returns true when every write was taken whole, the gathered bytes reached the
// system, the length was set and the file was closed (and renamed); otherwise
// file->failure says why.
bool FileClose(OutputFile* file);

}  // namespace bizcard

#endif  // BIZCARD_FILE_IO_H
