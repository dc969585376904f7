// commands.h -- the tool's subcommands and what they share
#ifndef BIZCARD_TOOL_COMMANDS_H
#define BIZCARD_TOOL_COMMANDS_H

#include <string>
#include <vector>

#include "bizcard_analysis.h"
#include "grey_image.h"
#include "report.h"

namespace bizcard_tool {

// Exit status, as grep has it.
inline constexpr int kExitYes = 0;
inline constexpr int kExitNo = 1;
inline constexpr int kExitTrouble = 2;

struct ToolOptions {
  std::string command;
  bool explain = false;
  bool json = false;
  bool overlay = false;
  std::string overlayPath;
  bool dumps = false;
  std::string dumpsDir;
  std::vector<std::string> operands;
};

// One line on standard error: "bizcard: SUBJECT: REASON".
void ReportError(const std::string& subject, const std::string& reason);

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

// The sub-folder of the dump directory for the frame or file at `index`: DIR/000012.
std::string IndexedDumpDirectory(const std::string& root, long long index);

// bizcard_presence on `frame`, dumping into `dumpDirectory` (or nowhere when NULL). The
// boxes go into `boxes`, which grows and the call is repeated when the frame holds more
// components than it has room for, so that result->boxes lists every one of them.
bizcard_status AskPresence(const GreyFrame& frame, const char* dumpDirectory,
                           std::vector<bizcard_box>* boxes, bizcard_presence_result* result);

// bizcard_change or bizcard_still on two frames.
bizcard_status AskComparison(Comparison kind, const GreyFrame& current, const GreyFrame& previous,
                             const char* dumpDirectory, bizcard_compare_result* result);

// Why the library refused a W x H frame with `status` before looking at it, in the words
// the tool has always used: "frame shorter than 938 rows (640x480)".
std::string RefusalReason(int status, int width, int height);

// Names the bitmaps a call could not write into `dir` on standard error; false when some
// could not be written (the answer still stands).
bool CheckDumps(const std::string& dir, int written, int failed);

int RunIn(const ToolOptions& options);
int RunComparison(const ToolOptions& options, Comparison kind);
int RunWatch(const ToolOptions& options);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_COMMANDS_H
