// file_io.cpp -- OutputFile over POSIX descriptors or the Windows file API, with a
// short-write seam for tests.
//
// The one file of the library that calls the system directly: the C library's files can
// neither open without following a symbolic link nor check a file before truncating it.
// Each platform gives four calls (open and check, write, set the length, close), and POSIX a
// fifth that passes the gathered pieces in one writev; the gathering of writes and the seam
// above them are shared.
#include "file_io.h"

#include <cstring>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>
#endif

#include "test_hooks.h"

namespace bizcard {
namespace {

thread_local long tCutCountdown = 0;  // 0: off; otherwise writes left until the short one
thread_local size_t tCutKeep = 0;
thread_local long tWriteCount = 0;

// One system write asks for at most this much: under every platform's limit for one call
// (a DWORD count on Windows, SSIZE_MAX on 32-bit systems). A dump is far smaller anyway.
inline constexpr size_t kLargestSystemWrite = size_t{1} << 30;

#if !defined(_WIN32)
// Pieces one writev call takes: all of them where the system says how many it accepts,
// otherwise the least that POSIX allows.
#if defined(IOV_MAX)
inline constexpr size_t kPiecesACall =
    static_cast<size_t>(IOV_MAX) < kFilePieces ? static_cast<size_t>(IOV_MAX) : kFilePieces;
#else
inline constexpr size_t kPiecesACall = 16;
#endif

// Borrowed runs shorter than this are copied: measured here, a piece of fewer than about 400
// bytes costs the kernel more than copying its bytes does, and longer ones less.
inline constexpr size_t kBorrowFrom = 400;
#endif

#if defined(_WIN32)

// The longest name converted to UTF-16 on the stack, in UTF-16 units with the terminator;
// a longer name is not opened.
inline constexpr int kWideNameUnits = 4096;

bool SystemOpen(const char* name, void** handle) {
  wchar_t wide[kWideNameUnits];
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, kWideNameUnits) == 0) {
    return false;
  }
  // Sharing as the C library's fopen shares; a reparse point (symbolic link, junction) is
  // opened itself, so that it can be seen and refused instead of followed.
  HANDLE opened =
      CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const DWORD notPlain = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  if (GetFileType(opened) != FILE_TYPE_DISK || GetFileInformationByHandle(opened, &info) == 0 ||
      (info.dwFileAttributes & notPlain) != 0 || info.nNumberOfLinks != 1) {
    CloseHandle(opened);
    return false;
  }
  *handle = opened;
  return true;
}

// Bytes the system took of one write; 0 when it failed.
size_t SystemWrite(void* handle, const char* bytes, size_t size) {
  DWORD written = 0;
  const DWORD ask = static_cast<DWORD>(size < kLargestSystemWrite ? size : kLargestSystemWrite);
  if (WriteFile(handle, bytes, ask, &written, nullptr) == 0) {
    return 0;
  }
  return written;
}

bool SystemSetLength(void* handle, uint64_t length) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(length);
  return SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(handle) != 0;
}

bool SystemClose(void* handle) {
  return CloseHandle(handle) != 0;
}

#else

// Read and write for everyone less the umask: what fopen gives a file it creates.
inline constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

bool SystemOpen(const char* name, int* handle) {
  // No final symbolic link is followed (a dangling one is not created through either), and
  // nothing blocks: a FIFO without a reader fails at once, one with a reader is refused
  // below; the writes to a regular file ignore the flag. A terminal never becomes the
  // controlling one.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int opened = -1;
  do {
    opened = ::open(name, flags, kNewFileMode);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) {
    return false;
  }
  // Checked before any byte changes: a hard link would let the call rewrite a file that has
  // another name, and a file of another owner is not this program's to replace.
  struct stat status {};
  if (::fstat(opened, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
      status.st_uid != ::geteuid()) {
    ::close(opened);
    return false;
  }
  *handle = opened;
  return true;
}

// Bytes the system took of one write; 0 when it failed.
size_t SystemWrite(int handle, const char* bytes, size_t size) {
  const size_t ask = size < kLargestSystemWrite ? size : kLargestSystemWrite;
  ssize_t written = -1;
  do {
    written = ::write(handle, bytes, ask);
  } while (written < 0 && errno == EINTR);
  return written > 0 ? static_cast<size_t>(written) : 0;
}

// Bytes the system took of one call over the first of `count` pieces (count > 0); 0 when it
// failed. One call asks for at most kPiecesACall pieces and kLargestSystemWrite bytes; a first
// piece longer than that goes in part, by a plain write.
size_t SystemWritePieces(int handle, const iovec* pieces, size_t count) {
  size_t asked = 0;
  size_t total = 0;
  while (asked < count && asked < kPiecesACall &&
         pieces[asked].iov_len <= kLargestSystemWrite - total) {
    total += pieces[asked].iov_len;
    ++asked;
  }
  if (asked == 0) {
    return SystemWrite(handle, static_cast<const char*>(pieces[0].iov_base), pieces[0].iov_len);
  }
  ssize_t written = -1;
  do {
    written = ::writev(handle, pieces, static_cast<int>(asked));
  } while (written < 0 && errno == EINTR);
  return written > 0 ? static_cast<size_t>(written) : 0;
}

bool SystemSetLength(int handle, uint64_t length) {
  if (length > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
    return false;
  }
  int result = -1;
  do {
    result = ::ftruncate(handle, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool SystemClose(int handle) {
  return ::close(handle) == 0;
}

#endif

// Passes `size` bytes to the system, in as many calls as it takes; false when one fails,
// with `length` counting what was taken before.
bool PassOn(OutputFile* file, const char* bytes, size_t size) {
  while (size > 0) {
    const size_t taken = SystemWrite(file->handle, bytes, size);
    if (taken == 0) {
      return false;
    }
    file->length += taken;
    bytes += taken;
    size -= taken;
  }
  return true;
}

#if defined(_WIN32)

// Passes on the gathered bytes. After a failure the rest of them are dropped, so that the
// file ends where the system stopped taking them.
bool PassOnGathered(OutputFile* file) {
  const size_t held = file->held;
  file->held = 0;
  return PassOn(file, file->gather, held);
}

// Whether `size` more bytes can be copied into the buffer.
bool HasRoom(const OutputFile* file, size_t size) {
  return size <= file->capacity - file->held;
}

#else

// Passes on the gathered pieces, in as many calls as it takes, resuming inside the piece
// where a call stopped. After a failure the rest of them are dropped, so that the file ends
// where the system stopped taking bytes.
bool PassOnGathered(OutputFile* file) {
  iovec* piece = file->pieces;
  size_t left = file->pieceCount;
  file->pieceCount = 0;
  file->held = 0;
  while (left > 0) {
    size_t taken = SystemWritePieces(file->handle, piece, left);
    if (taken == 0) {
      return false;
    }
    file->length += taken;
    while (left > 0 && taken >= piece->iov_len) {
      taken -= piece->iov_len;
      ++piece;
      --left;
    }
    if (taken > 0) {
      piece->iov_base = static_cast<char*>(piece->iov_base) + taken;
      piece->iov_len -= taken;
    }
  }
  return true;
}

// Whether `size` more bytes can be copied into the buffer and given a piece.
bool HasRoom(const OutputFile* file, size_t size) {
  return size <= file->capacity - file->held && file->pieceCount < kFilePieces;
}

// Appends a piece after the others, or lengthens the last one when the bytes follow it.
// There is room for one more.
void AddPiece(OutputFile* file, const char* bytes, size_t size) {
  if (file->pieceCount > 0) {
    iovec& last = file->pieces[file->pieceCount - 1];
    if (static_cast<const char*>(last.iov_base) + last.iov_len == bytes) {
      last.iov_len += size;
      return;
    }
  }
  // writev only reads through the pointer; iovec has no const one.
  file->pieces[file->pieceCount] = iovec{const_cast<char*>(bytes), size};
  ++file->pieceCount;
}

#endif

// Copies `size` bytes (> 0) into the buffer, after passing on what is gathered when they do
// not fit, or passes them straight to the system when they are longer than the whole
// buffer; returns how many were taken.
size_t Copy(OutputFile* file, const char* bytes, size_t size) {
  if (!HasRoom(file, size) && !PassOnGathered(file)) {
    file->failed = true;
    return 0;
  }
  if (size <= file->capacity - file->held) {
    char* at = file->gather + file->held;
    std::memcpy(at, bytes, size);
    file->held += size;
#if !defined(_WIN32)
    AddPiece(file, at, size);
#endif
    return size;
  }
  const uint64_t before = file->length;
  if (!PassOn(file, bytes, size)) {
    file->failed = true;
  }
  return static_cast<size_t>(file->length - before);
}

// Takes `size` bytes (> 0) that stay valid until FileClose: by reference where the system
// gathers them itself and the run is long enough to gain from it, otherwise copied.
size_t Borrow(OutputFile* file, const char* bytes, size_t size) {
#if defined(_WIN32)
  return Copy(file, bytes, size);
#else
  if (size < kBorrowFrom) {
    return Copy(file, bytes, size);
  }
  if (file->pieceCount == kFilePieces && !PassOnGathered(file)) {
    file->failed = true;
    return 0;
  }
  AddPiece(file, bytes, size);
  return size;
#endif
}

// FileWrite and FileWriteBorrowed: the seam counts and cuts both alike.
size_t Write(OutputFile* file, const void* bytes, size_t size, bool borrowed) {
  ++tWriteCount;
  size_t asked = size;
  const bool cut = tCutCountdown > 0 && --tCutCountdown == 0;
  if (cut) {
    // A zero-byte request cannot come up short; the seam still counts it as the cut one.
    asked = size == 0 ? 0 : (tCutKeep < size ? tCutKeep : size - 1);
  }
  size_t taken = 0;
  if (!file->failed && asked != 0) {
    const char* from = static_cast<const char*>(bytes);
    taken = borrowed ? Borrow(file, from, asked) : Copy(file, from, asked);
  }
  if (taken < size) {
    file->failed = true;
  }
  return taken;
}

}  // namespace

bool FileOpen(OutputFile* file, const char* name, char* gather, size_t capacity) {
  *file = OutputFile{};
  if (!SystemOpen(name, &file->handle)) {
    return false;
  }
  file->gather = capacity != 0 ? gather : nullptr;
  file->capacity = gather != nullptr ? capacity : 0;
  return true;
}

size_t FileWrite(OutputFile* file, const void* bytes, size_t size) {
  return Write(file, bytes, size, false);
}

size_t FileWriteBorrowed(OutputFile* file, const void* bytes, size_t size) {
  return Write(file, bytes, size, true);
}

bool FileClose(OutputFile* file) {
  bool whole = !file->failed;
  if (!PassOnGathered(file)) {
    whole = false;
  }
  // On every path, so that a file that was longer never keeps a tail of older bytes.
  if (!SystemSetLength(file->handle, file->length)) {
    whole = false;
  }
  if (!SystemClose(file->handle)) {
    whole = false;
  }
  return whole;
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
