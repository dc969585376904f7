// answer_lines.h -- the answer of `in`, `locate`, `change` and `still` for one input, as the
// user asked
#ifndef BIZCARD_TOOL_ANSWER_LINES_H
#define BIZCARD_TOOL_ANSWER_LINES_H

#include <string>

#include "bizcard_analysis.h"
#include "read/grey_frame.h"
#include "read/luma_range.h"
#include "show/report.h"
#include "show/tool_options.h"

namespace bizcard_tool {

// An answer of `in` on the answer stream: "FILE: 1 (card present)" or "FILE: cannot judge:
// REASON", with --explain its figures; with --json one object of `input` (the members that
// name it) and the figures.
void PrintPresenceAnswer(const ToolOptions& options, const std::string& path,
                         const std::string& input, const LumaNote& luma, const GreyFrame& frame,
                         const bizcard_presence_result& result);

// An answer of `locate` on the answer stream: "FILE: 1 (2 cards)" and a line a card, or
// "FILE: cannot judge: REASON"; with --explain its figures, with --json one object.
void PrintLocateAnswer(const ToolOptions& options, const std::string& path,
                       const std::string& input, const LumaNote& luma, const GreyFrame& frame,
                       const bizcard_locate_result& result);

// The answer of `change` or `still` on standard output, as `in` prints its own: `pair` the
// JSON members naming both files, `subject` "CURRENT vs PREVIOUS".
void PrintComparisonAnswer(const ToolOptions& options, Comparison kind, const std::string& pair,
                           const std::string& subject, const LumaNote& luma,
                           const GreyFrame (&frames)[2], const bizcard_compare_result& result);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_ANSWER_LINES_H
