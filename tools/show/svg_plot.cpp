// svg_plot.cpp -- laying out the frame plot: axes, limit lines, series, answer bands, frames
#include "show/svg_plot.h"

#include <algorithm>
#include <cstdio>

namespace bizcard_tool {
namespace {

// The drawing in SVG user units; the page scales it to its width.
constexpr double kWidth = 960;
constexpr double kLeft = 64;   // room for the y labels and the band names
constexpr double kRight = 92;  // room for the limit labels
constexpr double kTop = 12;
constexpr double kPlotHeight = 260;
constexpr double kBandGap = 14;  // between the plot and the first band
constexpr double kBandHeight = 14;
constexpr double kBandSpacing = 4;
constexpr double kAxisHeight = 30;    // frame numbers and the axis name
constexpr double kLabelSpacing = 12;  // limit labels closer than this are pushed apart
constexpr int kYGridLines = 5;
// TickSpacing keeps frames / step below this with integer division, so the ticks, which start at
// frame 0, number at most twelve: 119 frames at a step of 10 give 0 to 110.
constexpr int kMaxXTicks = 12;

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The leading space lets calls be chained straight after an element's name or another attribute.
std::string Attr(const char* name, double value) {
  return std::string(" ") + name + "=\"" + Fixed(value) + "\"";
}

// The top of the y axis: a round figure just above the largest value and limit.
double AxisTop(const FramePlot& plot) {
  // Starting from 0 means a plot with no series still gets an axis of 5, so Layout::Y never
  // divides by zero.
  double top = 0;
  for (const PlotSeries& s : plot.series) {
    top = std::max(top, s.limit);
    // Stopped and missing points are passed over, since their values carry no figure. The lows
    // need no look, being the lower end of each run.
    for (size_t i = 0; i < s.values.size() && i < s.kinds.size(); ++i) {
      if (s.kinds[i] == PointKind::kValue) {
        top = std::max(top, s.values[i]);
      }
    }
  }
  // The factor leaves 5 % of headroom: a top of 19 needs 19.95 and gets 20, while 19.5 needs
  // 20.475 and gets 25. Above about 76 the axis goes to the full 100.
  for (const double round : {5.0, 10.0, 15.0, 20.0, 25.0, 30.0, 40.0, 50.0, 60.0, 80.0}) {
    if (top * 1.05 <= round) {
      return round;
    }
  }
  return 100.0;
}

// Frame numbers on the x axis every 1, 2, 5, 10, 20, 50, ... frames.
long long TickSpacing(size_t frames) {
  // Tries 1, 2, 5, 10, 20, 50 and so on until few enough ticks remain. 300 frames fail at 20 (300
  // / 20 = 15) and settle on 50 (6); no frames at all settle on 1.
  for (long long unit = 1;; unit *= 10) {
    for (const long long step : {unit, 2 * unit, 5 * unit}) {
      if (static_cast<long long>(frames) / step < kMaxXTicks) {
        return step;
      }
    }
  }
}

const char* BandClass(BandAnswer answer) {
  switch (answer) {
    case BandAnswer::kYes:
      return "yes";
    case BandAnswer::kNo:
      return "no";
    case BandAnswer::kCannotJudge:
      return "cannot";
    case BandAnswer::kMixed:
      return "mixed";
    case BandAnswer::kNone:
      break;
  }
  return "none";
}

// Where everything goes: frames along x, percent up y, one column a frame or a run.
struct Layout {
  // Members are initialised in the order they are declared, not as listed here: step needs
  // plotWidth, so plotWidth must stay declared above it. Counting at least one frame avoids a
  // division by zero. The plot is held by reference and must outlive the Layout.
  explicit Layout(const FramePlot& drawn)
      : plot(drawn),
        columns(drawn.columnFirst.empty() ? drawn.frameCount : drawn.columnFirst.size()),
        step(plotWidth / static_cast<double>(std::max<size_t>(drawn.frameCount, 1))),
        yTop(AxisTop(drawn)),
        bandsHeight(static_cast<double>(drawn.bands.size()) * (kBandHeight + kBandSpacing)) {}
  const FramePlot& plot;
  const size_t columns;
  const double plotWidth = kWidth - kLeft - kRight;
  const double step;  // one frame's width
  const double yTop;
  const double bandsTop = kTop + kPlotHeight + kBandGap;
  const double bandsHeight;
  // Unthinned, a column's index is its frame number.
  size_t First(size_t column) const {
    return plot.columnFirst.empty() ? column : plot.columnFirst[column];
  }
  // One past the column's last frame. With columnFirst {0, 4, 8} and 10 frames, column 1 ends at 8
  // and the last column at 10, so it is only two frames wide.
  size_t End(size_t column) const {
    return column + 1 < columns ? First(column + 1) : plot.frameCount;
  }
  // Placed by frame number rather than column index, so thinned runs of unequal length still line
  // up with the x axis.
  double Left(size_t column) const { return kLeft + static_cast<double>(First(column)) * step; }
  double Width(size_t column) const {
    return static_cast<double>(End(column) - First(column)) * step;
  }
  double Centre(size_t column) const { return Left(column) + Width(column) / 2; }
  // SVG's y grows downwards, so the share is flipped: 0 lands at 272, the plot's bottom, and yTop
  // at 12. Clamping keeps a larger share on the top edge instead of outside the plot.
  double Y(double percent) const {
    return kTop + kPlotHeight * (1.0 - std::clamp(percent, 0.0, yTop) / yTop);
  }
};

std::string AxesSvg(const Layout& at) {
  std::string svg = "<g class=\"axes\">";
  // Both ends are included, giving one line more than kYGridLines; the one at zero is drawn as the
  // axis.
  for (int k = 0; k <= kYGridLines; ++k) {
    const double value = at.yTop * k / kYGridLines;
    const double y = at.Y(value);
    svg += "<line class=\"" + std::string(k == 0 ? "axis" : "grid") + "\"" + Attr("x1", kLeft) +
           Attr("x2", kLeft + at.plotWidth) + Attr("y1", y) + Attr("y2", y) + "/>";
    char label[32];
    std::snprintf(label, sizeof label, "%g %%", value);
    svg += "<text text-anchor=\"end\"" + Attr("x", kLeft - 6) + Attr("y", y + 4) + ">" + label +
           "</text>";
  }
  const long long spacing = TickSpacing(at.plot.frameCount);
  const double axisY = at.bandsTop + at.bandsHeight;
  for (long long f = 0; f < static_cast<long long>(at.plot.frameCount); f += spacing) {
    // Half a step further puts the tick at the middle of its frame's slot, where an unthinned
    // column has its point.
    const double x = kLeft + (static_cast<double>(f) + 0.5) * at.step;
    svg += "<line class=\"axis\"" + Attr("x1", x) + Attr("x2", x) + Attr("y1", axisY) +
           Attr("y2", axisY + 4) + "/><text text-anchor=\"middle\"" + Attr("x", x) +
           Attr("y", axisY + 15) + ">" + std::to_string(f) + "</text>";
  }
  return svg + "<text text-anchor=\"middle\"" + Attr("x", kLeft + at.plotWidth / 2) +
         Attr("y", axisY + 28) + ">frame</text></g>\n";
}

// Limit lines, their labels pushed apart where limits lie close together.
std::string LimitsSvg(const Layout& at) {
  std::vector<std::pair<double, const PlotSeries*>> labels;
  std::string svg = "<g class=\"limits\">";
  for (const PlotSeries& s : at.plot.series) {
    const double y = at.Y(s.limit);
    svg += "<line class=\"limit s-" + s.key + "\" data-series=\"" + s.key + "\" data-limit=\"" +
           Fixed(s.limit) + "\"" + Attr("x1", kLeft) + Attr("x2", kLeft + at.plotWidth) +
           Attr("y1", y) + Attr("y2", y) + "/>";
    labels.emplace_back(y, &s);
  }
  // The pass below compares each label only with the one before it, so it needs them ordered from
  // top to bottom.
  std::sort(labels.begin(), labels.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Labels only move down, and a push carries on to the next: 100, 104, 106 become 100, 112, 124.
  // The limit lines keep their true heights.
  for (size_t i = 1; i < labels.size(); ++i) {
    labels[i].first = std::max(labels[i].first, labels[i - 1].first + kLabelSpacing);
  }
  for (const auto& [y, s] : labels) {
    svg += "<text class=\"limit-label s-" + s->key + "\"" + Attr("x", kLeft + at.plotWidth + 6) +
           Attr("y", y + 4) + ">" + s->limitLabel + "</text>";
  }
  return svg + "</g>\n";
}

// One series as lines through the columns that have the figure, broken where one has not;
// thinned, a second line through the runs' lowest shares.
std::string SeriesLines(const Layout& at, const PlotSeries& s, const std::vector<double>& values,
                        const char* kind) {
  std::string svg;
  std::string points;
  // Ends the current line and starts afresh. With nothing collected it writes nothing, so several
  // gaps in a row leave no empty polylines.
  const auto flush = [&]() {
    if (!points.empty()) {
      svg += "<polyline class=\"" + std::string(kind) + " s-" + s.key + "\" points=\"" + points +
             "\"/>";
      points.clear();
    }
  };
  for (size_t i = 0; i < at.columns; ++i) {
    // A stopped point breaks the line just as a missing one does: value, value, stopped, value
    // gives two polylines.
    if (i < s.kinds.size() && i < values.size() && s.kinds[i] == PointKind::kValue) {
      points += points.empty() ? "" : " ";
      points += Fixed(at.Centre(i)) + "," + Fixed(at.Y(values[i]));
    } else {
      flush();
    }
  }
  // Without this last call a series whose final column has a value would lose its last stretch.
  flush();
  return svg;
}

// The answer bands: one rectangle a run of equal answers.
std::string BandsSvg(const Layout& at) {
  std::string svg = "<g class=\"bands\">";
  for (size_t b = 0; b < at.plot.bands.size(); ++b) {
    const AnswerBand& band = at.plot.bands[b];
    // Classes, when given, replace the answers for the whole band; columns past the end of either
    // list count as "none".
    const auto classOf = [&](size_t i) -> std::string {
      if (!band.classes.empty()) {
        return i < band.classes.size() ? band.classes[i] : "none";
      }
      return BandClass(i < band.answers.size() ? band.answers[i] : BandAnswer::kNone);
    };
    const double y = at.bandsTop + static_cast<double>(b) * (kBandHeight + kBandSpacing);
    svg += "<text text-anchor=\"end\"" + Attr("x", kLeft - 6) + Attr("y", y + kBandHeight - 3) +
           ">" + band.label + "</text>";
    // The loop has no increment of its own: i jumps to the end of each run, which is always at
    // least one column on. Answers yes, yes, no give two rectangles, over columns 0 to 1 and
    // column 2.
    for (size_t i = 0; i < at.columns;) {
      const std::string kind = classOf(i);
      size_t end = i + 1;
      while (end < at.columns && classOf(end) == kind) {
        ++end;
      }
      // The width runs to the right edge of the run's last column, as thinned columns may differ
      // in width.
      svg += "<rect class=\"band " + kind + "\" data-band=\"" + band.key + "\"" +
             Attr("x", at.Left(i)) + Attr("y", y) +
             Attr("width", at.Left(end - 1) + at.Width(end - 1) - at.Left(i)) +
             Attr("height", kBandHeight) + "/>";
      i = end;
    }
  }
  return svg + "</g>\n";
}

// A column over plot and bands for the pointer, and its points; thinned, a line from each
// run's lowest to its highest share.
std::string ColumnSvg(const Layout& at, size_t i, double radius) {
  const bool run = !at.plot.columnFirst.empty();
  std::string svg = "<g class=\"frame\" data-frame=\"" + std::to_string(at.First(i)) + "\"";
  if (run) {
    // End is exclusive, while data-last names a frame inside the run.
    svg += " data-last=\"" + std::to_string(at.End(i) - 1) + "\"";
  }
  svg += "><rect class=\"hit\"" + Attr("x", at.Left(i)) + Attr("y", kTop) +
         Attr("width", at.Width(i)) + Attr("height", at.bandsTop + at.bandsHeight - kTop) + "/>";
  for (const PlotSeries& s : at.plot.series) {
    const PointKind kind = i < s.kinds.size() ? s.kinds[i] : PointKind::kNone;
    if (kind == PointKind::kNone) {
      continue;
    }
    // A stopped point sits on the zero line, and its value is not read.
    const double y = kind == PointKind::kValue ? at.Y(s.values[i]) : at.Y(0);
    // A run whose shares are all equal gets no range line, only its circle.
    if (kind == PointKind::kValue && i < s.lows.size() && s.lows[i] < s.values[i]) {
      svg += "<line class=\"range s-" + s.key + "\"" + Attr("x1", at.Centre(i)) +
             Attr("x2", at.Centre(i)) + Attr("y1", at.Y(s.lows[i])) + Attr("y2", y) + "/>";
    }
    svg += "<circle class=\"point" + std::string(kind == PointKind::kStopped ? " stopped" : "") +
           " s-" + s.key + "\"" + Attr("cx", at.Centre(i)) + Attr("cy", y) + Attr("r", radius) +
           "/>";
  }
  return svg + "</g>";
}

}  // namespace

std::string FramePlotSvg(const FramePlot& plot) {
  const Layout at(plot);
  const double height = at.bandsTop + at.bandsHeight + kAxisHeight;
  std::string svg = "<svg class=\"frame-plot\" viewBox=\"0 0 " + Fixed(kWidth) + " " +
                    Fixed(height) + "\" data-frames=\"" + std::to_string(plot.frameCount) +
                    "\" role=\"img\">\n";
  // Later elements paint over earlier ones, so the frame columns come last: their points lie on
  // top of the lines and their hit rectangles lie above everything else for the pointer.
  svg += AxesSvg(at) + LimitsSvg(at);
  svg += "<g class=\"series\">";
  for (const PlotSeries& s : plot.series) {
    svg += SeriesLines(at, s, s.values, "line");
    if (!s.lows.empty()) {
      svg += SeriesLines(at, s, s.lows, "line low");
    }
  }
  svg += "</g>\n" + BandsSvg(at);
  // An average, since thinned columns can be uneven; it only sets the radius shared by all points.
  // 100 columns are 8.04 wide and give about 2.8, while 300 would give 0.9 and are held at 1.5.
  const double columnWidth = at.plotWidth / static_cast<double>(std::max<size_t>(at.columns, 1));
  const double radius = std::clamp(columnWidth * 0.35, 1.5, 4.0);
  svg += "<g class=\"frames\">";
  for (size_t i = 0; i < at.columns; ++i) {
    svg += ColumnSvg(at, i, radius);
  }
  return svg + "</g>\n</svg>\n";
}

}  // namespace bizcard_tool
