// watch_report.h -- the HTML report of `bizcard watch`
//
// While `watch` runs, each frame leaves its three answers, the shares they were judged on
// and their deciding figures here; a frame where an answer flips (differs from that
// question's previous answer) also leaves a thumbnail, up to kMaxReportThumbnails. At the
// end the page is written: the plot of the shares against their limits with the answers as
// bands (svg_plot.h), the figures of any frame on hover or click, and the flips.
#ifndef BIZCARD_TOOL_WATCH_REPORT_H
#define BIZCARD_TOOL_WATCH_REPORT_H

#include <string>
#include <vector>

#include "bizcard_analysis.h"
#include "commands.h"
#include "grey_image.h"
#include "html_report.h"
#include "svg_plot.h"

namespace bizcard_tool {

struct WatchFrame {
  std::string label;  // where the frame came from, as `watch` prints it
  std::string error;  // why it has no answers; "" when it has them
  BandAnswer answers[3] = {BandAnswer::kNone, BandAnswer::kNone, BandAnswer::kNone};
  PointKind kinds[3] = {PointKind::kNone, PointKind::kNone, PointKind::kNone};
  double shares[3] = {0, 0, 0};  // coverage, changed, differing places, in percent
  std::string decisions[3];      // the deciding figures
};

struct WatchFlip {
  size_t frame = 0;
  std::string what;  // "card 0 → 1; change 1 → 0", as HTML
  bool hasThumbnail = false;
  Thumbnail thumbnail;
};

struct WatchReport {
  std::vector<WatchFrame> frames;
  std::vector<WatchFlip> flips;
  BandAnswer last[3] = {BandAnswer::kNone, BandAnswer::kNone, BandAnswer::kNone};
  size_t thumbnails = 0;
};

// A frame with its answers: `change` and `still` are NULL when there was no frame before.
void AddReportFrame(WatchReport* report, const std::string& label, const GreyFrame& frame,
                    const bizcard_presence_result& presence, const bizcard_compare_result* change,
                    const bizcard_compare_result* still);

// A frame that has no answers (it could not be read or was refused).
void AddReportGap(WatchReport* report, const std::string& label, const std::string& reason);

// Writes the page for the sources `sources` to `path`; false with `reason` when it cannot.
bool WriteWatchReport(const WatchReport& report, const std::vector<std::string>& sources,
                      const std::string& path, std::string* reason);

// The end of `watch --report`: the page written to options.reportPath, or the failure
// named on standard error (and false).
bool FinishWatchReport(const ToolOptions& options, const WatchReport& report);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_WATCH_REPORT_H
