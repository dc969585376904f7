// dump_tally.h -- where the library's bitmaps go, and what became of them over a run
#ifndef BIZCARD_TOOL_DUMP_TALLY_H
#define BIZCARD_TOOL_DUMP_TALLY_H

#include <string>
#include <vector>

#include "ask/dump_folders.h"
#include "show/tool_options.h"

namespace bizcard_tool {

// What became of the bitmaps of one run, over all its calls and folders; reported once.
struct DumpTally {
  int written = 0;
  int failed = 0;
  int folders = 0;        // dump folders asked for (one a file or frame), 0 for DIR itself
  int foldersFailed = 0;  // of those, the ones that could not be made
  std::string firstFolderProblem;
};

// Adds one call's bitmaps to the tally.
template <class Result>
void CountDumps(DumpTally* tally, const Result& result) {
  tally->written += result.dumps_written;
  tally->failed += result.dumps_failed;
}

void CountFolder(DumpTally* tally, bool made, const std::string& dir, const std::string& reason);

// Names on standard error, once, the bitmaps and folders of the run that could not be
// written; false when there were some (the answers still stand).
bool ReportDumps(const ToolOptions& options, const DumpTally& tally);

// Makes sure `dir` exists as a directory, creating it (and its parents) when missing. With
// `made`, the directories it created are added there, deepest first.
bool PrepareDumpDirectory(const std::string& dir, std::string* reason,
                          std::vector<std::string>* made = nullptr);

// Removes the directories PrepareDumpDirectory made for a call that was refused before it
// wrote anything, so that a refused frame leaves no folder behind. Only empty ones go.
void RemoveMadeDirectories(const std::vector<std::string>& made);

// Where one analysis call dumps: NULL without --dumps, else `dir`, which must outlive the
// call since the options only point at it.
const char* DumpDirectoryFor(const ToolOptions& options, const std::string& dir);

// The sub-folder of the dump directory for the frame or file at `index`, DIR/000012, made
// inside DIR and refused when it is a link (MakeDumpFolder).
bool MakeIndexedDumpFolder(const std::string& root, long long index, DumpFolder* folder,
                           std::string* reason);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_DUMP_TALLY_H
