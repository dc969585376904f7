// dump_tally.cpp -- the dump directory made, a folder an input, and the run's bitmaps counted
#include "ask/dump_tally.h"

#include <cstdio>
#include <filesystem>

#include "read/native_files.h"
#include "show/output.h"

namespace bizcard_tool {

void CountFolder(DumpTally* tally, bool made, const std::string& dir, const std::string& reason) {
  ++tally->folders;
  if (!made) {
    // The post-increment lets only the first failure store its text: three failed folders leave
    // foldersFailed at 3 and the problem of the first.
    if (tally->foldersFailed++ == 0) {
      tally->firstFolderProblem = dir + ": " + reason;
    }
  }
}

bool ReportDumps(const ToolOptions& options, const DumpTally& tally) {
  if (!options.dumps || (tally.failed == 0 && tally.foldersFailed == 0)) {
    return true;
  }
  std::string message;
  if (tally.foldersFailed > 0) {
    message = std::to_string(tally.foldersFailed) + " of " + std::to_string(tally.folders) +
              " dump folders could not be made (" + tally.firstFolderProblem + ")";
  }
  // Both parts share one message. With 2 of 5 folders failed and 9 bitmaps written beside 1
  // failed, it reads "2 of 5 dump folders could not be made (...); 1 of 10 bitmaps could not be
  // written".
  if (tally.failed > 0) {
    message += (message.empty() ? "" : "; ") + std::to_string(tally.failed) + " of " +
               std::to_string(tally.written + tally.failed) + " bitmaps could not be written";
  }
  ReportError(options.dumpsDir, message);
  return false;
}

bool PrepareDumpDirectory(const std::string& dir, std::string* reason,
                          std::vector<std::string>* made) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> missing;
  const fs::path target = PathFromUtf8(dir);
  // Climbs from the target to the first existing ancestor, before create_directories makes the
  // missing ones indistinguishable. For a/b/c where only a exists it collects a/b/c, then a/b, the
  // order in which RemoveMadeDirectories can empty them.
  for (fs::path p = target; made != nullptr && !p.empty() && !fs::exists(p, ec);
       p = p.parent_path()) {
    missing.push_back(Utf8FromPath(p));
    // A root is its own parent, so without this stop a missing root would loop for ever.
    if (p.parent_path() == p) {
      break;
    }
  }
  fs::create_directories(target, ec);
  // The directory being there decides success; `ec` only supplies the cause for the message.
  if (!fs::is_directory(target)) {
    *reason = "cannot create dump directory" + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  if (made != nullptr) {
    made->insert(made->end(), missing.begin(), missing.end());
  }
  return true;
}

void RemoveMadeDirectories(const std::vector<std::string>& made) {
  for (const std::string& dir : made) {
    std::error_code ec;
    // Fails, harmlessly, on a directory that is not empty.
    std::filesystem::remove(PathFromUtf8(dir), ec);
  }
}

const char* DumpDirectoryFor(const ToolOptions& options, const std::string& dir) {
  return options.dumps ? dir.c_str() : nullptr;
}

bool MakeIndexedDumpFolder(const std::string& root, long long index, DumpFolder* folder,
                           std::string* reason) {
  char name[32];
  // Index 12 gives 000012, and an index above 999999 simply gets more digits. The longest long
  // long takes 20 characters, well within the buffer.
  std::snprintf(name, sizeof name, "%06lld", index);
  return MakeDumpFolder(root, name, folder, reason);
}

}  // namespace bizcard_tool
