// tool_options.h -- what the command line asked for, and the exit statuses
//
// A plain record the parser fills from the option table (option_table.h) and every command
// reads.
#ifndef BIZCARD_TOOL_TOOL_OPTIONS_H
#define BIZCARD_TOOL_TOOL_OPTIONS_H

#include <string>
#include <vector>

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

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_TOOL_OPTIONS_H
