// commands.h -- the tool's commands, one entry each
#ifndef BIZCARD_TOOL_COMMANDS_H
#define BIZCARD_TOOL_COMMANDS_H

#include "show/report.h"
#include "show/tool_options.h"

namespace bizcard_tool {

int RunIn(const ToolOptions& options);
int RunLocate(const ToolOptions& options);
int RunComparison(const ToolOptions& options, Comparison kind);
int RunMotion(const ToolOptions& options);
int RunWatch(const ToolOptions& options);
int RunEvaluate(const ToolOptions& options);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_COMMANDS_H
