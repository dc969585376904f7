// file_io.cpp -- OutputFolder and OutputFile over POSIX descriptors or the Windows file API,
// with the seams of test_hooks.h.
//
// The one file of the library that calls the system directly: the C library's files can
// neither open without following a symbolic link, nor check a file before truncating it, nor
// reach a file from an open folder. Each platform gives the same calls (open a folder, open
// and check a file, write, set the length, close and put in place), and POSIX one more that
// passes the gathered pieces in one writev; the gathering of writes and the seams above them
// are shared.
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
#include <cstdio>  // renameat
#include <ctime>
#include <limits>
#endif

#include "test_hooks.h"

namespace bizcard {
namespace {

// The seams (test_hooks.h); all off unless a test turns them on.
thread_local long tCutCountdown = 0;  // 0: off; otherwise writes left until the short one
thread_local size_t tCutKeep = 0;
thread_local long tWriteCount = 0;
thread_local long tShortenCountdown = 0;  // system writes left until one takes part only
thread_local size_t tShortenKeep = 0;
thread_local long tCloseFailCountdown = 0;  // closes left until one reports a failure
thread_local void (*tAfterOpen)(void*) = nullptr;
thread_local void* tAfterOpenContext = nullptr;

// Whether the seam counting down in `countdown` fires at this call.
bool Fires(long* countdown) {
  return *countdown > 0 && --*countdown == 0;
}

// Bytes a system write asks for: all of `size`, or part of it when the seam shortens this
// one (at least one byte, so that the write still succeeds and must be resumed).
size_t Asked(size_t size) {
  if (!Fires(&tShortenCountdown) || size <= 1) {
    return size;
  }
  return tShortenKeep == 0 ? 1 : (tShortenKeep < size ? tShortenKeep : size - 1);
}

void AfterOpen() {
  if (tAfterOpen != nullptr) {
    tAfterOpen(tAfterOpenContext);
  }
}

// Keeps the first failure: it is the one that explains the others.
void Fail(OutputFile* file, FileFailure failure) {
  if (file->failure == FileFailure::kNone) {
    file->failure = failure;
  }
}

// One system write asks for at most this much: under every platform's limit for one call
// (a DWORD count on Windows, SSIZE_MAX on 32-bit systems). A dump is far smaller anyway.
inline constexpr size_t kLargestSystemWrite = size_t{1} << 30;

// Whether `name` (with a folder path of `pathLength` bytes) fits kMaxFilePath once joined.
bool FitsPath(size_t pathLength, const char* name) {
  const size_t room = kMaxFilePath - 1 - (pathLength != 0 ? pathLength + 1 : 0);
  size_t length = 0;
  while (name[length] != '\0') {
    if (++length > room) {
      return false;
    }
  }
  return true;
}

// Bytes of `path` before its terminator, or kMaxFilePath when there are that many or more.
size_t PathLength(const char* path) {
  size_t length = 0;
  while (length < kMaxFilePath && path[length] != '\0') {
    ++length;
  }
  return length;
}

// Where the last component of `path` begins: after its last separator.
const char* LastComponent(const char* path) {
  const char* last = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (*at == '/'
#if defined(_WIN32)
        || *at == '\\'
#endif
    ) {
      last = at + 1;
    }
  }
  return last;
}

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

FileFailure FailureOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return FileFailure::kNoFolder;
    case ERROR_DIRECTORY:
      return FileFailure::kNotAFolder;
    case ERROR_FILENAME_EXCED_RANGE:
      return FileFailure::kPathTooLong;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FileFailure::kDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return FileFailure::kNoSpace;
    default:
      return FileFailure::kWriteFailed;
  }
}

// `utf8` as UTF-16 in `wide` (kMaxFilePath units); false when it is not valid UTF-8.
bool Widen(const char* utf8, wchar_t* wide) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide,
                             static_cast<int>(kMaxFilePath)) != 0;
}

// The folder is held open while its files are written, shared for reading and writing but
// not for deletion, so that it cannot be renamed or removed during the call; its files are
// then opened by the path joined with their names.
bool SystemFolderOpen(OutputFolder* folder, const char* path) {
  if (path == nullptr) {
    return true;  // the process holds its current directory itself
  }
  wchar_t wide[kMaxFilePath];
  if (!Widen(path, wide)) {
    folder->failure = FileFailure::kNoFolder;
    return false;
  }
  HANDLE opened = CreateFileW(wide, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    folder->failure = FailureOf(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(opened, &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(opened);
    folder->failure = FileFailure::kNotAFolder;
    return false;
  }
  folder->handle = opened;
  folder->path = path;
  return true;
}

void SystemFolderClose(OutputFolder* folder) {
  if (folder->handle != nullptr) {
    CloseHandle(folder->handle);
  }
}

// Whether the name may be opened: absent, or an entry that is neither a folder nor a
// reparse point nor a device. Wine shows a FIFO or a device of the host system as an entry
// without attributes.
bool NameMayBeOpened(const wchar_t* wide, OutputFile* file) {
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
      return true;
    }
    Fail(file, error == ERROR_PATH_NOT_FOUND || error == ERROR_ACCESS_DENIED
                   ? FailureOf(error)
                   : FileFailure::kRefused);
    return false;
  }
  const DWORD notPlain =
      FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
  if ((attributes & notPlain) != 0) {
    Fail(file, FileFailure::kRefused);
    return false;
  }
  return true;
}

// Windows opens without FILE_SHARE_DELETE, so no one can rename the name while it is open:
// every folder's files are rewritten in place.
bool SystemOpen(OutputFile* file) {
  char joined[kMaxFilePath];
  const char* path = file->name;
  if (file->folder->path != nullptr) {
    const size_t length = file->folder->pathLength;
    std::memcpy(joined, file->folder->path, length);
    joined[length] = '\\';
    // FitsPath has bounded the name.
    std::memcpy(joined + length + 1, file->name, std::strlen(file->name) + 1);
    path = joined;
  }
  wchar_t wide[kMaxFilePath];
  if (!Widen(path, wide)) {
    Fail(file, FileFailure::kRefused);
    return false;
  }
  if (!NameMayBeOpened(wide, file)) {
    return false;
  }
  // Sharing as the C library's fopen shares; a reparse point (symbolic link, junction) is
  // opened itself, so that it can be seen and refused instead of followed.
  HANDLE opened =
      CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    Fail(file, FailureOf(GetLastError()));
    return false;
  }
  AfterOpen();
  BY_HANDLE_FILE_INFORMATION info;
  const DWORD notPlain = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  if (GetFileType(opened) != FILE_TYPE_DISK || GetFileInformationByHandle(opened, &info) == 0 ||
      (info.dwFileAttributes & notPlain) != 0 || info.nNumberOfLinks != 1) {
    CloseHandle(opened);
    Fail(file, FileFailure::kRefused);
    return false;
  }
  file->handle = opened;
  return true;
}

// Bytes the system took of one write; 0 when it failed.
size_t SystemWrite(OutputFile* file, const char* bytes, size_t size) {
  DWORD written = 0;
  const size_t asked = Asked(size < kLargestSystemWrite ? size : kLargestSystemWrite);
  if (WriteFile(file->handle, bytes, static_cast<DWORD>(asked), &written, nullptr) == 0) {
    Fail(file, FailureOf(GetLastError()));
    return 0;
  }
  if (written == 0) {
    Fail(file, FileFailure::kWriteFailed);
  }
  return written;
}

bool SystemSetLength(OutputFile* file) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(file->length);
  if (SetFilePointerEx(file->handle, end, nullptr, FILE_BEGIN) == 0 ||
      SetEndOfFile(file->handle) == 0) {
    Fail(file, FailureOf(GetLastError()));
    return false;
  }
  return true;
}

bool SystemClose(OutputFile* file) {
  const bool closed = CloseHandle(file->handle) != 0;
  if (!closed || Fires(&tCloseFailCountdown)) {
    Fail(file, FileFailure::kWriteFailed);
    return false;
  }
  return true;
}

// Nothing to put in place: the file was written under its name.
bool SystemPutInPlace(OutputFile* /*file*/) {
  return true;
}

#else

// Read and write for everyone less the umask: what fopen gives a file it creates.
inline constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// Temporary names tried before giving up: another file can hold a name only by chance or
// on purpose, and each try draws a new one.
inline constexpr int kTemporaryTries = 16;

// Hexadecimal digits of the random part of a temporary name.
inline constexpr int kTemporaryDigits = 12;

FileFailure FailureOf(int error) {
  switch (error) {
    case ENOENT:
      return FileFailure::kNoFolder;
    case ENOTDIR:
      return FileFailure::kNotAFolder;
    case ENAMETOOLONG:
      return FileFailure::kPathTooLong;
    case ELOOP:
    case EISDIR:
    case ENXIO:
    case ETXTBSY:
    case EEXIST:
      return FileFailure::kRefused;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileFailure::kDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileFailure::kNoSpace;
    default:
      return FileFailure::kWriteFailed;
  }
}

// Whether another user can rename the folder's entries, so that a name may be swapped for
// a hard link between any check and the write: not in a sticky folder, where only an
// entry's owner can, nor in one of the caller's that neither group nor others may write
// into (with an ACL, the group bits are its mask).
bool OthersCanRename(const struct stat& folder) {
  if ((folder.st_mode & S_ISVTX) != 0) {
    return false;
  }
  return folder.st_uid != ::geteuid() || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool SystemFolderOpen(OutputFolder* folder, const char* path) {
  int opened = -1;
  do {
    opened = ::open(path != nullptr ? path : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (opened < 0 && errno == EINTR);
  struct stat status {};
  if (opened < 0 || ::fstat(opened, &status) != 0) {
    folder->failure = FailureOf(errno);
    if (opened >= 0) {
      ::close(opened);
    }
    return false;
  }
  folder->handle = opened;
  folder->inPlace = !OthersCanRename(status);
  return true;
}

void SystemFolderClose(OutputFolder* folder) {
  ::close(folder->handle);
}

// What the name holds now, without following a symbolic link. False when nothing does;
// `*error` then says whether that is because the name is absent (ENOENT) or cannot be
// looked at.
bool LookAt(const OutputFile* file, const char* name, struct stat* status, int* error) {
  if (::fstatat(file->folder->handle, name, status, AT_SYMLINK_NOFOLLOW) == 0) {
    return true;
  }
  *error = errno;
  return false;
}

// Whether `status` is a file this program may replace: a regular file of the effective
// user's with no other name.
bool IsReplaceable(const struct stat& status) {
  return S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == ::geteuid();
}

// Whether the name may be replaced: absent, or a file this program may replace and could
// open for writing (so that a read-only file stays as it would in place).
bool NameMayBeReplaced(OutputFile* file) {
  struct stat status {};
  int error = 0;
  if (!LookAt(file, file->name, &status, &error)) {
    if (error != ENOENT) {
      Fail(file, FailureOf(error));
    }
    return error == ENOENT;
  }
  if (!IsReplaceable(status)) {
    Fail(file, FileFailure::kRefused);
    return false;
  }
  if (::faccessat(file->folder->handle, file->name, W_OK, AT_EACCESS) != 0) {
    Fail(file, FailureOf(errno));
    return false;
  }
  return true;
}

int OpenAt(const OutputFile* file, const char* name, int flags) {
  int opened = -1;
  do {
    opened = ::openat(file->folder->handle, name, flags, kNewFileMode);
  } while (opened < 0 && errno == EINTR);
  return opened;
}

// In place: the name is looked at first, so that a FIFO, a device or a link is never
// opened; after the open the file itself is checked, and then that the name still leads
// to it.
bool OpenInPlace(OutputFile* file) {
  struct stat before {};
  int error = 0;
  if (!LookAt(file, file->name, &before, &error) && error != ENOENT) {
    Fail(file, FailureOf(error));
    return false;
  }
  if (error == 0 && !IsReplaceable(before)) {
    Fail(file, FileFailure::kRefused);
    return false;
  }
  // Without following a final symbolic link, and without blocking should a FIFO take the
  // name after the look; the writes to a regular file ignore the flag. A terminal never
  // becomes the controlling one.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  const int opened = OpenAt(file, file->name, flags);
  if (opened < 0) {
    Fail(file, FailureOf(errno));
    return false;
  }
  AfterOpen();
  struct stat status {};
  struct stat named {};
  const bool kept = ::fstat(opened, &status) == 0 && IsReplaceable(status) &&
                    LookAt(file, file->name, &named, &error) && named.st_dev == status.st_dev &&
                    named.st_ino == status.st_ino;
  if (!kept) {
    ::close(opened);
    Fail(file, FileFailure::kRefused);
    return false;
  }
  file->handle = opened;
  return true;
}

// A random 64-bit number, different in every process and on every call; it needs to be
// hard to guess only because each name is tried with O_EXCL anyway.
uint64_t NextRandom() {
  thread_local uint64_t state = 0;
  if (state == 0) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    state = (static_cast<uint64_t>(::getpid()) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
            (static_cast<uint64_t>(now.tv_sec) << 20) ^ reinterpret_cast<uintptr_t>(&state);
  }
  // splitmix64
  state += 0x9E3779B97F4A7C15ULL;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// "<name>.<12 hex digits>" into file->temporary; false when it does not fit.
bool DrawTemporaryName(OutputFile* file) {
  static const char kDigits[] = "0123456789abcdef";
  size_t length = 0;
  while (file->name[length] != '\0') {
    ++length;
  }
  if (length + 1 + kTemporaryDigits + 1 > kTemporaryNameBytes) {
    return false;
  }
  std::memcpy(file->temporary, file->name, length);
  file->temporary[length] = '.';
  uint64_t random = NextRandom();
  for (int i = 0; i < kTemporaryDigits; ++i) {
    file->temporary[length + 1 + static_cast<size_t>(i)] = kDigits[random & 15];
    random >>= 4;
  }
  file->temporary[length + 1 + kTemporaryDigits] = '\0';
  return true;
}

// Under a temporary name: nothing that stood anywhere in the folder is ever opened. The
// name is looked at first, so that no work is done for a name that will be refused.
bool OpenTemporary(OutputFile* file) {
  if (!NameMayBeReplaced(file)) {
    return false;
  }
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  for (int tries = 0; tries < kTemporaryTries; ++tries) {
    if (!DrawTemporaryName(file)) {
      Fail(file, FileFailure::kPathTooLong);
      return false;
    }
    const int opened = OpenAt(file, file->temporary, flags);
    if (opened >= 0) {
      AfterOpen();
      file->handle = opened;
      return true;
    }
    if (errno != EEXIST) {
      Fail(file, FailureOf(errno));
      break;
    }
  }
  Fail(file, FileFailure::kRefused);
  file->temporary[0] = '\0';
  return false;
}

bool SystemOpen(OutputFile* file) {
  return file->folder->inPlace ? OpenInPlace(file) : OpenTemporary(file);
}

// Bytes the system took of one write; 0 when it failed.
size_t SystemWrite(OutputFile* file, const char* bytes, size_t size) {
  const size_t ask = Asked(size < kLargestSystemWrite ? size : kLargestSystemWrite);
  ssize_t written = -1;
  do {
    written = ::write(file->handle, bytes, ask);
  } while (written < 0 && errno == EINTR);
  if (written <= 0) {
    Fail(file, written < 0 ? FailureOf(errno) : FileFailure::kWriteFailed);
    return 0;
  }
  return static_cast<size_t>(written);
}

// Bytes the system took of one call over the first of `count` pieces (count > 0); 0 when it
// failed. One call asks for at most kPiecesACall pieces and kLargestSystemWrite bytes; a first
// piece longer than that goes in part, by a plain write.
size_t SystemWritePieces(OutputFile* file, const iovec* pieces, size_t count) {
  size_t asked = 0;
  size_t total = 0;
  while (asked < count && asked < kPiecesACall &&
         pieces[asked].iov_len <= kLargestSystemWrite - total) {
    total += pieces[asked].iov_len;
    ++asked;
  }
  if (asked == 0) {
    return SystemWrite(file, static_cast<const char*>(pieces[0].iov_base), pieces[0].iov_len);
  }
  // Shortened by the seam: the first pieces up to the bytes it keeps, the last one cut.
  iovec shortened[kPiecesACall];
  const iovec* passed = pieces;
  const size_t keep = Asked(total);
  if (keep < total) {
    size_t kept = 0;
    size_t n = 0;
    while (kept < keep) {
      shortened[n] = pieces[n];
      shortened[n].iov_len = pieces[n].iov_len < keep - kept ? pieces[n].iov_len : keep - kept;
      kept += shortened[n].iov_len;
      ++n;
    }
    passed = shortened;
    asked = n;
  }
  ssize_t written = -1;
  do {
    written = ::writev(file->handle, passed, static_cast<int>(asked));
  } while (written < 0 && errno == EINTR);
  if (written <= 0) {
    Fail(file, written < 0 ? FailureOf(errno) : FileFailure::kWriteFailed);
    return 0;
  }
  return static_cast<size_t>(written);
}

bool SystemSetLength(OutputFile* file) {
  if (file->length > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
    Fail(file, FileFailure::kNoSpace);
    return false;
  }
  int result = -1;
  do {
    result = ::ftruncate(file->handle, static_cast<off_t>(file->length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    Fail(file, FailureOf(errno));
    return false;
  }
  return true;
}

bool SystemClose(OutputFile* file) {
  // Not retried on EINTR: the descriptor is gone either way on Linux.
  const bool closed = ::close(file->handle) == 0;
  if (!closed || Fires(&tCloseFailCountdown)) {
    Fail(file, closed ? FileFailure::kWriteFailed : FailureOf(errno));
    return false;
  }
  return true;
}

// A file written under a temporary name takes the name now, when the name still holds
// nothing or a file that may be replaced; otherwise it is removed. It takes the name even
// when writing it failed, as a file rewritten in place would end where the writing stopped.
bool SystemPutInPlace(OutputFile* file) {
  if (file->temporary[0] == '\0') {
    return true;
  }
  const int folder = file->folder->handle;
  bool placed = NameMayBeReplaced(file);
  if (placed && ::renameat(folder, file->temporary, folder, file->name) != 0) {
    Fail(file, FailureOf(errno));
    placed = false;
  }
  if (!placed) {
    ::unlinkat(folder, file->temporary, 0);
  }
  return placed;
}

#endif

// Passes `size` bytes to the system, in as many calls as it takes; false when one fails,
// with `length` counting what was taken before.
bool PassOn(OutputFile* file, const char* bytes, size_t size) {
  while (size > 0) {
    const size_t taken = SystemWrite(file, bytes, size);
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
    size_t taken = SystemWritePieces(file, piece, left);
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
  const bool cut = Fires(&tCutCountdown);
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
    Fail(file, FileFailure::kWriteFailed);
  }
  return taken;
}

}  // namespace

bool FolderOpen(OutputFolder* folder, const char* path) {
  *folder = OutputFolder{};
  folder->pathLength = path != nullptr ? PathLength(path) : 0;
  // Room for a separator and at least a one-byte name.
  if (folder->pathLength + 3 > kMaxFilePath) {
    folder->failure = FileFailure::kPathTooLong;
    return false;
  }
  return SystemFolderOpen(folder, path);
}

void FolderClose(OutputFolder* folder) {
  SystemFolderClose(folder);
  *folder = OutputFolder{};
}

bool FileOpenIn(OutputFile* file, const OutputFolder* folder, const char* name, char* gather,
                size_t capacity) {
  *file = OutputFile{};
  file->folder = folder;
  file->name = name;
  if (!FitsPath(folder->pathLength, name)) {
    file->failure = FileFailure::kPathTooLong;
    return false;
  }
  if (!SystemOpen(file)) {
    return false;
  }
  file->gather = capacity != 0 ? gather : nullptr;
  file->capacity = gather != nullptr ? capacity : 0;
  return true;
}

bool FileOpen(OutputFile* file, const char* path, char* gather, size_t capacity) {
  const char* name = LastComponent(path);
  // The folder part, without its last separator ("/" for a name just under the root).
  char folderPath[kMaxFilePath];
  const char* folder = nullptr;
  if (name != path) {
    const auto length = static_cast<size_t>(name - path);
    if (length >= kMaxFilePath) {
      *file = OutputFile{};
      file->failure = FileFailure::kPathTooLong;
      return false;
    }
    const size_t kept = length > 1 ? length - 1 : length;
    std::memcpy(folderPath, path, kept);
    folderPath[kept] = '\0';
    folder = folderPath;
  }
  OutputFolder opened{};
  if (!FolderOpen(&opened, folder)) {
    *file = OutputFile{};
    file->failure = opened.failure;
    return false;
  }
  // The folder's path is not needed past the open on POSIX; Windows joins it with the name.
  const bool open = FileOpenIn(file, &opened, name, gather, capacity);
  file->ownFolder = opened;
  file->folder = &file->ownFolder;
#if defined(_WIN32)
  file->ownFolder.path = nullptr;
  file->ownFolder.pathLength = 0;
#endif
  if (!open) {
    FolderClose(&file->ownFolder);
    file->folder = nullptr;
  }
  return open;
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
  if (!SystemSetLength(file)) {
    whole = false;
  }
  if (!SystemClose(file)) {
    whole = false;
  }
  if (!SystemPutInPlace(file)) {
    whole = false;
  }
  if (file->folder == &file->ownFolder) {
    FolderClose(&file->ownFolder);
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

void FileShortenNthSystemWrite(long nth, size_t keep) {
  tShortenCountdown = nth > 0 ? nth : 0;
  tShortenKeep = keep;
}

void FileFailNthClose(long nth) {
  tCloseFailCountdown = nth > 0 ? nth : 0;
}

void FileAfterOpen(void (*hook)(void* context), void* context) {
  tAfterOpen = hook;
  tAfterOpenContext = context;
}

}  // namespace bizcard
