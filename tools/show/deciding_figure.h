// deciding_figure.h -- the one figure that decided an answer, in a phrase
//
// `evaluate` and the HTML reports tell a person why an answer came out as it did without
// the whole --explain listing: the test the analysis stopped at, or the share it compared
// against its limit, with the limit as the library's header names it.
#ifndef BIZCARD_TOOL_DECIDING_FIGURE_H
#define BIZCARD_TOOL_DECIDING_FIGURE_H

#include <cstdint>
#include <string>

#include "bizcard_analysis.h"
#include "show/report.h"

namespace bizcard_tool {

// Why an analysis that ended with `status`, anything but BIZCARD_JUDGED, gives no answer,
// for a W x H frame: the status's sentence in the tool's words, with the size ("frame
// shorter than 938 rows (640x480)", "nothing compared: the window holds no place in a frame
// 100 columns wide").
std::string CannotJudgeReason(int status, int width, int height);

// "cannot judge: REASON", the answer of a call whose status is not BIZCARD_JUDGED.
std::string CannotJudgeAnswer(int status, int width, int height);

// "stopped at the contrast test (span 48, must exceed 60)", "accepted boxes cover 4.2 % of
// 5 % needed", "none of 11 shapes passed screening (7 too sparse, 4 too small)", or, for a
// frame that cannot be judged, CannotJudgeReason. Reads
// result.boxes for the screening tally. `width` and `height` are the frame's, for refusals.
std::string PresenceDecision(const bizcard_presence_result& result, int width, int height);

// "13.9 % of places changed, at least 7 % needed" (change), "... at most 2 % allowed"
// (still), or CannotJudgeReason.
std::string ComparisonDecision(Comparison kind, const bizcard_compare_result& result, int width,
                               int height);

// 100 * part / whole with one decimal, or more where one would put the figure on the
// wrong side of `limitPercent` (4.96 shown as "4.96", not "5.0", against 5).
std::string PercentNear(int64_t part, int64_t whole, int64_t limitPercent);

// The share the presence answer was judged on, in percent, when the analysis got as far as
// screening; else a negative number. Components found but none accepted count as 0.
double CoveragePercent(const bizcard_presence_result& result);

// changed / compared in percent for a comparison that compared something; else negative.
double ChangedPercent(const bizcard_compare_result& result);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_DECIDING_FIGURE_H
