// library_calls.h -- the tool's questions put to the analysis API
#ifndef BIZCARD_TOOL_LIBRARY_CALLS_H
#define BIZCARD_TOOL_LIBRARY_CALLS_H

#include <string>
#include <vector>

#include "bizcard_analysis.h"
#include "read/grey_frame.h"
#include "show/report.h"
#include "show/tool_options.h"

namespace bizcard_tool {

// Whether the library takes `frame` at all, and if not, why ("" when it does).
std::string FrameRefusal(const GreyFrame& frame);

// bizcard_presence on `frame`, dumping into `dumpDirectory` (or nowhere when NULL). The
// boxes go into `boxes`, sized once for the frame's width (bizcard_max_components), so that
// result->boxes lists every component.
bizcard_status AskPresence(const GreyFrame& frame, const char* dumpDirectory,
                           std::vector<bizcard_box>* boxes, bizcard_presence_result* result);

// bizcard_change or bizcard_still on two frames.
bizcard_status AskComparison(Comparison kind, const GreyFrame& current, const GreyFrame& previous,
                             const char* dumpDirectory, bizcard_compare_result* result);

// bizcard_locate on `frame` with the command line's limits, dumping into `dumpDirectory` (or
// nowhere when NULL). The cards go into `cards`, sized for every card a frame can yield.
bizcard_status AskLocate(const GreyFrame& frame, const char* dumpDirectory,
                         const LocateLimits& limits, std::vector<bizcard_card>* cards,
                         bizcard_locate_result* result);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_LIBRARY_CALLS_H
