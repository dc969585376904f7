// svg_plot.h -- a plot over the frames of a sequence, as inline SVG
//
// Shares in percent over the frame index, each series with its limit drawn as a dashed
// line, and under the plot one band a question showing its answer frame by frame. Every
// frame is one <g class="frame" data-frame="N"> holding a column that catches the pointer
// and that frame's points, so a page script can show the frame's figures on hover or click
// and a test can count frames and points. The look comes from the page's style sheet:
// series are classed "s-KEY", answer runs "band yes|no|cannot|mixed|none".
//
// A long sequence is drawn thinned: each column of the plot then stands for a run of frames
// (FramePlot::columnFirst), its <g class="frame"> carries the run's first and last frame
// (data-frame, data-last), each series the run's lowest and highest share, and a band the
// run's answer where every frame of it agrees.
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
  std::vector<PointKind> kinds;  // one a column
  std::vector<double> values;    // one a column, percent; read where kinds says kValue
  // The lowest share of each column when the plot is thinned (`values` is the highest);
  // empty when every column is one frame.
  std::vector<double> lows;
};

// Answers of one question.
// kMixed: a run of frames whose answers differ.
enum class BandAnswer : uint8_t { kNone, kNo, kYes, kCannotJudge, kMixed };

struct AnswerBand {
  std::string key;                  // "card", "change", "still"
  std::string label;                // written at the band's left
  std::vector<BandAnswer> answers;  // one a column
  // A band of more than yes and no (the trigger's states): the class of each column's run,
  // in place of the answers' "yes", "no", ..., when not empty.
  std::vector<std::string> classes;
};

struct FramePlot {
  size_t frameCount = 0;
  // The first frame of each column, in order, when the plot is thinned; empty when there
  // is one column a frame.
  std::vector<size_t> columnFirst;
  std::vector<PlotSeries> series;
  std::vector<AnswerBand> bands;
};

// The <svg class="frame-plot"> element. The y axis reaches past the largest value and
// limit; frame numbers along the x axis.
std::string FramePlotSvg(const FramePlot& plot);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_SVG_PLOT_H
