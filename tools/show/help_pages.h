// help_pages.h -- --help, the man page and the bash completion, printed from the option table
#ifndef BIZCARD_TOOL_HELP_PAGES_H
#define BIZCARD_TOOL_HELP_PAGES_H

#include <string>

#include "show/option_table.h"

namespace bizcard_tool {

// The text `bizcard --help` (command == nullptr) or `bizcard COMMAND --help` prints.
std::string HelpText(const HelpTables& tables, const CommandSpec* command);

// The man page, in the man macros of roff, for section 1.
std::string ManPage(const HelpTables& tables, const char* version);

// A bash script that completes commands, options, their values and file names.
std::string BashCompletion(const HelpTables& tables);

// The commands of every row of `name`, without kForTool; 0 for an unknown name.
unsigned CommandsTaking(const HelpTables& tables, const std::string& name);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_HELP_PAGES_H
