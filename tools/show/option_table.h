// option_table.h -- the tool's commands and options as data
//
// One table of commands and one of options (option_table.cpp) are all there is: the parser
// reads them, and `--help`, the man page (`bizcard --print-man`, installed as bizcard.1)
// and the bash completion (`bizcard --print-completion`) are printed from them, so that
// the three cannot disagree.
#ifndef BIZCARD_TOOL_OPTION_TABLE_H
#define BIZCARD_TOOL_OPTION_TABLE_H

#include <cstdint>
#include <span>
#include <string>

#include "show/tool_options.h"

namespace bizcard_tool {

// The commands a row goes with, as bits. kForTool marks the rows of the tool's own help.
inline constexpr unsigned kForTool = 1U << 0;
inline constexpr unsigned kForIn = 1U << 1;
inline constexpr unsigned kForChange = 1U << 2;
inline constexpr unsigned kForStill = 1U << 3;
inline constexpr unsigned kForWatch = 1U << 4;
inline constexpr unsigned kForEvaluate = 1U << 5;
inline constexpr unsigned kForLocate = 1U << 6;
inline constexpr unsigned kForMotion = 1U << 7;
inline constexpr unsigned kForAnalyses =
    kForIn | kForChange | kForStill | kForWatch | kForLocate | kForMotion;

struct CommandSpec {
  const char* name;      // "in"
  unsigned bit;          // its kFor... bit
  const char* operands;  // "FILE...", as the usage line shows them
  const char* summary;   // one line for the tool's list of commands
  const char* about;     // the text between the usage line and the options
  const char* footer;    // the text after the options: notes and the exit status
};

// What an option's value is, for the completion to offer: files, directories or words.
// kNumber is a number of seconds, kFigure one of the locator's or the motion measure's limits
// (checked by main.cpp against its own range), kText a value main.cpp reads itself (an area,
// a frame rate).
enum class ValueKind : uint8_t { kNone, kFile, kDirectory, kChoice, kNumber, kFigure, kText };

// One row of the option table. An option may have several rows, one for each wording of
// its help (the tool's help, then commands that describe it differently); every row of a
// name carries the same value, kind and targets, and the commands of all its rows are the
// ones that take it. The members follow the help's reading order, not the tightest
// packing: a few bytes more for each of a few dozen rows.
struct OptionSpec {                // NOLINT(clang-analyzer-optin.performance.Padding)
  const char* name;                // "--overlay"
  const char* alias;               // "-h", or nullptr
  const char* value;               // "OUT" for an option with a value, nullptr for a switch
  ValueKind kind;                  // what the value is
  const char* choices;             // kChoice: the words allowed, separated by spaces
  unsigned commands;               // the helps that list this row (kFor... bits)
  bool ToolOptions::*flag;         // set when the option is given, or nullptr
  std::string ToolOptions::*text;  // where the value goes, or nullptr
  const char* help;                // lines separated by '\n', without the final one
};

struct HelpTables {
  std::span<const CommandSpec> commands;
  std::span<const OptionSpec> options;
  const char* toolAbout;   // the tool's help: after the usage line
  const char* toolFooter;  // after its options
};

// The tool's own tables, the only ones there are (option_table.cpp).
extern const HelpTables kToolTables;

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_OPTION_TABLE_H
