// output.h -- the tool's answers and messages on the standard streams
#ifndef BIZCARD_TOOL_OUTPUT_H
#define BIZCARD_TOOL_OUTPUT_H

#include <cstdio>
#include <string>

#include "show/tool_options.h"

namespace bizcard_tool {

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

// Where the answers go: standard output, or standard error when the overlay picture is
// written to standard output.
std::FILE* AnswerStream(const ToolOptions& options);

// Flushes standard output; false once any write to it has failed, so that a command can
// stop early rather than answer into the void.
bool FlushOutput();

// The exit status of a command that would end with `status`: standard output flushed, and
// a write to it that failed, at any time, named on standard error and kExitTrouble.
int FinishOutput(int status);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_OUTPUT_H
