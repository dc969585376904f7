// dump_name_cases.h -- what may already stand under a dump's name, and what must be left
//
// The tests of the bitmap writer and of each export run a call once in a fresh directory,
// then again with every name it writes already taken: by an older file longer, shorter or
// as long as the new one, a directory, a symbolic link (to a file, or dangling), a hard
// link, a FIFO, a device, another user's file, a read-only file or directory. Where the
// call may write, the name must then hold exactly what the fresh directory got; everything
// else, link targets and the other names of a hard link included, keeps its old state.
#ifndef BIZCARD_DUMP_NAME_CASES_H
#define BIZCARD_DUMP_NAME_CASES_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "test_support.h"

namespace bizcard_dump_cases {

namespace fs = std::filesystem;
using bizcard_test::Bytes;

enum class Taken : uint8_t {
  kAbsent,
  kLonger,
  kShorter,
  kSameLength,
  kDirectory,
  kLinkToFile,
  kDanglingLink,
  kHardLink,
  kFifo,
  kFifoWithReader,
  kDevice,
  kOtherOwner,
  kReadOnlyFile,
  kReadOnlyDirectory,
};

struct NameCase {
  const char* id;    // for test names: letters only
  const char* what;  // for the failure messages
  Taken taken;
  bool written;  // the call writes the names; otherwise it leaves them as they were
};

void PrintTo(const NameCase& row, std::ostream* out);

// Who may rename the entries of the folder a row is made in. The file layer rewrites a file
// in place where only the caller (private) or only each entry's owner (sticky) may, and
// writes under a temporary name that it renames elsewhere (shared: everyone may write).
enum class Folder : uint8_t { kPrivate, kShared, kSticky };
// The kinds this system tells apart: all three on POSIX systems, the private one on Windows.
const std::vector<Folder>& Folders();
const char* FolderName(Folder folder);

// Every row, in the order above.
const std::vector<NameCase>& NameCases();
// The rows in which an older regular file of ours (or none) stands under the name: those a
// call rewrites, and in which a cut-short write must end the file where it stopped.
const std::vector<NameCase>& RewrittenCases();

// One entry of a directory tree, as the tests compare it.
struct Entry {
  enum class Kind : uint8_t { kFile, kDirectory, kLink, kSpecial } kind;
  uintmax_t links;     // names of a file (hard links)
  std::string target;  // where a symbolic link points (POSIX)
  Bytes bytes;         // content of a file
  bool operator==(const Entry&) const = default;
};
void PrintTo(const Entry& entry, std::ostream* out);

// Every entry under a directory, by path relative to it, without following links.
using Tree = std::map<std::string, Entry>;
Tree Snapshot(const fs::path& dir);

// The call under test, run with its directory current; returns the call's result.
using Call = std::function<int()>;

// Makes `where`, runs `call` in it and returns what it left there; `*result` is the call's.
Tree RunFresh(const fs::path& where, const Call& call, int* result);

// Makes `where`, a folder of the kind `folder`, with every one of `names` taken as `row`
// says (sizes relative to the files in `fresh`), runs `call` there (as an unprivileged user for the
// read-only rows) and expects `result` from it, the names that `row` writes to hold what `fresh`
// holds under them, and every other entry unchanged. Returns "" when checked, or the reason why the
// row cannot be made on this system (nothing checked). `where` is removed afterwards.
std::string CheckRow(const NameCase& row, const fs::path& where,
                     const std::vector<std::string>& names, const Tree& fresh, const Call& call,
                     int result, Folder folder = Folder::kPrivate);

}  // namespace bizcard_dump_cases

#endif  // BIZCARD_DUMP_NAME_CASES_H
