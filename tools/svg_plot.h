// svg_plot.h -- a plot over the frames of a sequence, as inline SVG
//
// Shares in percent over the frame index, each series with its limit drawn as a dashed
// line, and under the plot one band a question showing its answer frame by frame. Every
// frame is one <g class="frame" data-frame="N"> holding a column that catches the pointer
// and that frame's points, so a page script can show the frame's figures on hover or click
// and a test can count frames and points. The look comes from the page's style sheet:
// series are classed "s-KEY", answer runs "band yes|no|cannot|none".
#ifndef BIZCARD_TOOL_SVG_PLOT_H
#define BIZCARD_TOOL_SVG_PLOT_H

#include <cstdint>
#include <string>
#include <vector>

namespace bizcard_tool {

enum class PointKind : uint8_t {
  kNone,     // no figure for this frame: no point
  kValue,    // a point at the value
  kStopped,  // the analysis stopped before this figure: a hollow point on the zero line
};

struct PlotSeries {
  std::string key;               // CSS class suffix and data-series: "coverage"
  std::string limitLabel;        // written beside the limit line: "5 % needed"
  double limit = 0;              // percent
  std::vector<PointKind> kinds;  // one a frame
  std::vector<double> values;    // one a frame, percent; read where kinds says kValue
};

// Answers of one question, one a frame.
enum class BandAnswer : uint8_t { kNone, kNo, kYes, kCannotJudge };

struct AnswerBand {
  std::string key;    // "card", "change", "still"
  std::string label;  // written at the band's left
  std::vector<BandAnswer> answers;
};

struct FramePlot {
  size_t frameCount = 0;
  std::vector<PlotSeries> series;
  std::vector<AnswerBand> bands;
};

// The <svg class="frame-plot"> element. The y axis reaches past the largest value and
// limit; frame numbers along the x axis.
std::string FramePlotSvg(const FramePlot& plot);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_SVG_PLOT_H
