// commands.h -- the tool's subcommands and what they share
#ifndef BIZCARD_TOOL_COMMANDS_H
#define BIZCARD_TOOL_COMMANDS_H

#include <string>
#include <vector>

#include "analysis.h"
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

// Makes sure `dir` exists as a directory, creating it (and its parents) when missing.
bool PrepareDumpDirectory(const std::string& dir, std::string* reason);

// Where one analysis call dumps: nowhere without --dumps, else `dir`, which must outlive
// the target since the target only points at it.
bizcard::DumpTarget DumpTargetFor(const ToolOptions& options, const std::string& dir);

// The sub-folder of the dump directory for the frame or file at `index`: DIR/000012.
std::string IndexedDumpDirectory(const std::string& root, long long index);

int RunIn(const ToolOptions& options);
int RunComparison(const ToolOptions& options, Comparison kind);
int RunWatch(const ToolOptions& options);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_COMMANDS_H
