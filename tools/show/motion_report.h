// motion_report.h -- the motion measure's answer and the capture trigger's state, in words
// and as JSON
//
// As the locator's, every figure the library measured is printed with a fixed number of
// decimals from one rounding of its own (FixedDecimals, locate_report.h), so that every build
// prints the same bytes for the same result.
#ifndef BIZCARD_TOOL_MOTION_REPORT_H
#define BIZCARD_TOOL_MOTION_REPORT_H

#include <string>

#include "bizcard_analysis.h"
#include "show/tool_options.h"

namespace bizcard_tool {

// Whether the pair is not steady: something moved, or the brightness shifted by more than
// the drift tolerance. The answer `motion` prints and exits with.
int MotionAnswerOf(const bizcard_motion_result& result);

// "1 (moved: 2 regions, 3.10 % of the area)", "1 (brightness shifted by +12.40 levels,
// nothing moved)", "0 (steady)", or CannotJudgeAnswer for a pair the measure did not judge.
std::string MotionAnswer(const bizcard_motion_result& result, const MotionLimits& limits, int width,
                         int height);

// One line a region, each starting with `indent` and ending in '\n': its number, columns,
// rows and size.
std::string RegionLines(const bizcard_motion_result& result, const char* indent);

// The figures behind the answer as indented lines: the status, the area, the noise, the
// brightness against the tolerance, the share moved, the scale, the bitmaps that failed.
std::string ExplainMotion(const bizcard_motion_result& result, const MotionLimits& limits,
                          int width, int height, const char* indent);

// The one figure that decided the answer: "2 regions moved, 3.10 % of the area",
// "brightness +12.40 levels, beyond 6 (--drift); nothing moved", "nothing moved; brightness
// +0.40 levels, within 6 (--drift)", or CannotJudgeReason.
std::string MotionDecision(const bizcard_motion_result& result, const MotionLimits& limits,
                           int width, int height);

// The JSON members (without braces) of the measure's answer: "status" first, the answer,
// moved and steady, the figures (null where the pair was not judged), every region, the
// bitmaps.
std::string MotionJsonMembers(const bizcard_motion_result& result);

// The rectangle in words: "columns 100-359, rows 40-199".
std::string RectWords(const bizcard_rect& rect);

// Stable snake_case names of bizcard_trigger_state: "none", "empty", "moving", ...
const char* TriggerStateName(int state);

// The trigger's column of `watch`: "  trigger ready at 1200 ms", "  trigger ?".
std::string TriggerColumn(const bizcard_trigger_result& result, int64_t timeMs);

// The trigger's figures as indented lines: the state in words, the card it holds, how long
// the picture has stood steady against the settle time, the motion and brightness against the
// frame before, the cards located, the fires so far.
std::string ExplainTrigger(const bizcard_trigger_result& result, const char* indent);

// The JSON members (without braces) of the trigger's answer: "status" first, the time, the
// state, the card (null without one) and the figures.
std::string TriggerJsonMembers(const bizcard_trigger_result& result, int64_t timeMs);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_MOTION_REPORT_H
