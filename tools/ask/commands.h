// commands.h -- the tool's subcommands and what they share
#ifndef BIZCARD_TOOL_COMMANDS_H
#define BIZCARD_TOOL_COMMANDS_H

#include <cstdio>
#include <string>
#include <vector>

#include "ask/dump_folders.h"
#include "bizcard_analysis.h"
#include "read/grey_image.h"
#include "show/report.h"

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
  std::string luma = "auto";  // --luma: full, limited or auto
  bool follow = false;        // --follow: wait for more of the last source
  std::string idle;           // --idle as given
  double idleSeconds = 0;     // its value; 0 waits for ever
  bool report = false;        // --report: write an HTML report to reportPath
  std::string reportPath;
  std::vector<std::string> operands;
};

// One line on standard error: "bizcard: SUBJECT: REASON", both escaped for the terminal
// (EscapedText): a file name cannot start a line of its own or send escape sequences.
void ReportError(const std::string& subject, const std::string& reason);

// With --json, the object that stands in the place of an input's answer: `members` (the
// command and the input, without braces) and "error": REASON, where an answer would carry
// "status". Without, nothing.
void PrintJsonError(const ToolOptions& options, const std::string& members,
                    const std::string& reason);

// An answer on standard output or the answer stream: `line` (which names the input, so a
// line feed in it is escaped too) and then `details`, lines each ending in '\n' (--explain).
void PrintAnswer(std::FILE* stream, const std::string& line, const std::string& details);

// "cannot judge: REASON", the answer of a call whose status is not BIZCARD_JUDGED.
std::string CannotJudgeAnswer(int status, int width, int height);

// Where the answers go: standard output, or standard error when the overlay picture is
// written to standard output.
std::FILE* AnswerStream(const ToolOptions& options);

// Flushes standard output; false once any write to it has failed, so that a command can
// stop early rather than answer into the void.
bool FlushOutput();

// The exit status of a command that would end with `status`: standard output flushed, and
// a write to it that failed, at any time, named on standard error and kExitTrouble.
int FinishOutput(int status);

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

// bizcard_presence on `frame`, dumping into `dumpDirectory` (or nowhere when NULL). The
// boxes go into `boxes`, which grows and the call is repeated when the frame holds more
// components than it has room for, so that result->boxes lists every one of them.
bizcard_status AskPresence(const GreyFrame& frame, const char* dumpDirectory,
                           std::vector<bizcard_box>* boxes, bizcard_presence_result* result);

// bizcard_change or bizcard_still on two frames.
bizcard_status AskComparison(Comparison kind, const GreyFrame& current, const GreyFrame& previous,
                             const char* dumpDirectory, bizcard_compare_result* result);

int RunIn(const ToolOptions& options);
int RunComparison(const ToolOptions& options, Comparison kind);
int RunWatch(const ToolOptions& options);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_COMMANDS_H
