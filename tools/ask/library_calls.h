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

// Whether the motion measure and the trigger take a frame of this size at all (the
// locator's sizes), and if not, why ("" when they do).
std::string LocatorSizeRefusal(const GreyFrame& frame);

// bizcard_motion from `previous` to `current` with the command line's options, dumping into
// `dumpDirectory` (or nowhere when NULL). The regions go into `regions`, sized for every
// region a pair can yield.
bizcard_status AskMotion(const GreyFrame& current, const GreyFrame& previous,
                         const char* dumpDirectory, const MotionLimits& limits,
                         std::vector<bizcard_rect>* regions, bizcard_motion_result* result);

// A capture trigger and its work buffer, kept by the tool across the frames of a sequence.
struct TriggerRun {
  std::vector<double> work;  // aligned for a double, as the library wants it
  bizcard_trigger trigger{};
  bool started = false;
  bool seenFrame = false;  // a frame has been fed since the start
};

// Sets the trigger up afresh: the next frame is a first frame.
void RestartTrigger(TriggerRun* run);

// Feeds `frame`, taken at `timeMs`, to the trigger with the command line's options. The work
// buffer grows, and the trigger starts over, when a frame needs more room than it has (the
// trigger would start over for a new size anyway; `restarted` is then set as it would be).
// BIZCARD_NO_MEMORY when the buffer cannot be had.
bizcard_status FeedTrigger(TriggerRun* run, const GreyFrame& frame, int64_t timeMs,
                           const LocateLimits& locate, const MotionLimits& motion,
                           bizcard_trigger_result* result);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_LIBRARY_CALLS_H
