// watch_report.h -- the HTML report of `bizcard watch`
//
// While `watch` runs, each frame leaves its three answers, the shares they were judged on
// and their deciding figures here; a frame where an answer flips (differs from that
// question's previous answer) also leaves a thumbnail, up to kMaxReportThumbnails. At the
// end the page is written: the plot of the shares against their limits with the answers as
// bands (svg_plot.h), the figures of any frame on hover or click, and the flips.
//
// With the capture trigger, its state is a band of its own, and each frame where it fired
// leaves a thumbnail with the card it fired on; flips and fires share the thumbnails.
//
// What is kept stays bounded however long the sequence: past kMaxPlotColumns frames
// neighbouring columns are merged in pairs, again whenever the columns fill up, so that
// each stands for a run of frames with its lowest and highest shares and its answers
// counted; and flips past the thumbnails are named by their frame up to kMaxListedFlips.
#ifndef BIZCARD_TOOL_WATCH_REPORT_H
#define BIZCARD_TOOL_WATCH_REPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bizcard_analysis.h"
#include "read/grey_image.h"
#include "show/html_report.h"
#include "show/svg_plot.h"
#include "show/tool_options.h"

namespace bizcard_tool {

// The answers a report keeps for a frame: card, change, still, and with --locate the
// locator's; the first three have a share plotted.
inline constexpr int kReportAnswers = 4;
inline constexpr int kPlottedShares = 3;

// The plot has at most this many columns; past this many frames it is thinned.
inline constexpr size_t kMaxPlotColumns = 10000;
// Flips without a thumbnail are named by their frames up to this many, then counted.
inline constexpr size_t kMaxListedFlips = 1000;

// The trigger's states as a column keeps them: the six of the header and none, and two of
// the column's own.
inline constexpr int kTriggerStates = BIZCARD_TRIGGER_LEFT + 1;
inline constexpr int kNoState = -1;
inline constexpr int kMixedStates = -2;
inline constexpr int kStateNotJudged = -3;

// One column of the plot: a frame, or, thinned, a run of frames. (The check flags the
// copy of its array members, which it names __i0, as if this file had declared them.)
struct WatchColumn {      // NOLINT(bugprone-reserved-identifier)
  size_t first = 0;       // the first frame
  size_t count = 1;       // frames in the column
  std::string label;      // the first frame's, as `watch` prints it
  std::string lastLabel;  // the last frame's, when there are several
  std::string error;      // why its first frame without answers has none; "" for none
  size_t gaps = 0;        // frames without answers (not read, or refused)
  // The answer of every frame in the column, kMixed where they differ (frames without an
  // answer left out), and the answers counted, by BandAnswer.
  BandAnswer answers[kReportAnswers] = {BandAnswer::kNone, BandAnswer::kNone, BandAnswer::kNone,
                                        BandAnswer::kNone};
  size_t tally[kReportAnswers][4] = {};
  PointKind kinds[kPlottedShares] = {PointKind::kNone, PointKind::kNone, PointKind::kNone};
  double lows[kPlottedShares] = {0, 0, 0};    // coverage, changed, differing places, percent:
  double shares[kPlottedShares] = {0, 0, 0};  // lowest and highest of the column
  std::string decisions[kReportAnswers];      // a single frame's deciding figures
  // The trigger's state of every frame in the column (a bizcard_trigger_state), kMixedStates
  // where they differ, kNoState without one; whether it fired in the column; the states
  // counted (the last entry: frames it could not judge); a single frame's words.
  int trigger = kNoState;
  bool fired = false;
  size_t states[kTriggerStates + 1] = {};
  std::string triggerWords;
};

struct WatchFlip {
  size_t frame = 0;
  std::string label;
  std::string what;  // "card 0 → 1; change 1 → 0", as HTML
  Thumbnail thumbnail;
};

// A frame where the trigger fired, with the card it fired on.
struct WatchFire {
  size_t frame = 0;
  std::string label;
  std::string what;  // "ready at 1200 ms: ...", as HTML
  Thumbnail thumbnail;
};

struct WatchReport {
  std::vector<WatchColumn> columns;
  size_t frames = 0;
  size_t run = 1;                   // frames a full column stands for
  bool locate = false;              // the frames carry the locator's answers
  bool trigger = false;             // and the trigger's states
  std::vector<WatchFire> fires;     // the fires with a thumbnail
  std::vector<size_t> firesListed;  // the frames of the first fires without one
  size_t fireCount = 0;
  size_t yes[kReportAnswers] = {};
  size_t gaps = 0;
  std::vector<WatchFlip> flips;     // the flips with a thumbnail
  std::vector<size_t> flipsListed;  // the frames of the first flips without one
  size_t flipCount = 0;
  BandAnswer last[kReportAnswers] = {BandAnswer::kNone, BandAnswer::kNone, BandAnswer::kNone,
                                     BandAnswer::kNone};
};

// A frame with its answers: `change` and `still` are NULL when there was no frame before,
// `locate` without --locate (then `limits` go unread), `trigger` without --trigger (then
// `timeMs` goes unread).
void AddReportFrame(WatchReport* report, const std::string& label, const GreyFrame& frame,
                    const bizcard_presence_result& presence, const bizcard_compare_result* change,
                    const bizcard_compare_result* still, const bizcard_locate_result* locate,
                    const LocateLimits& limits, const bizcard_trigger_result* trigger,
                    int64_t timeMs);

// A frame that has no answers (it could not be read or was refused).
void AddReportGap(WatchReport* report, const std::string& label, const std::string& reason);

// Writes the page for the sources `sources` to `path`; false with `reason` when it cannot.
bool WriteWatchReport(const WatchReport& report, const std::vector<std::string>& sources,
                      const std::string& path, std::string* reason);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_WATCH_REPORT_H
