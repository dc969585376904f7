// svg_plot.cpp -- laying out the frame plot: axes, limit lines, series, answer bands, frames
#include "svg_plot.h"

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
constexpr int kMaxXTicks = 12;

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string Attr(const char* name, double value) {
  return std::string(" ") + name + "=\"" + Fixed(value) + "\"";
}

// The top of the y axis: a round figure just above the largest value and limit.
double AxisTop(const FramePlot& plot) {
  double top = 0;
  for (const PlotSeries& s : plot.series) {
    top = std::max(top, s.limit);
    for (size_t i = 0; i < s.values.size() && i < s.kinds.size(); ++i) {
      if (s.kinds[i] == PointKind::kValue) {
        top = std::max(top, s.values[i]);
      }
    }
  }
  for (const double round : {5.0, 10.0, 15.0, 20.0, 25.0, 30.0, 40.0, 50.0, 60.0, 80.0}) {
    if (top * 1.05 <= round) {
      return round;
    }
  }
  return 100.0;
}

// Frame numbers on the x axis every 1, 2, 5, 10, 20, 50, ... frames.
long long TickSpacing(size_t frames) {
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
    case BandAnswer::kNone:
      break;
  }
  return "none";
}

}  // namespace

std::string FramePlotSvg(const FramePlot& plot) {
  const size_t n = std::max<size_t>(plot.frameCount, 1);
  const double plotWidth = kWidth - kLeft - kRight;
  const double step = plotWidth / static_cast<double>(n);
  const double yTop = AxisTop(plot);
  const double bandsTop = kTop + kPlotHeight + kBandGap;
  const double bandsHeight = static_cast<double>(plot.bands.size()) * (kBandHeight + kBandSpacing);
  const double height = bandsTop + bandsHeight + kAxisHeight;
  const auto xOf = [&](size_t frame) { return kLeft + (static_cast<double>(frame) + 0.5) * step; };
  const auto yOf = [&](double percent) {
    return kTop + kPlotHeight * (1.0 - std::clamp(percent, 0.0, yTop) / yTop);
  };

  std::string svg = "<svg class=\"frame-plot\" viewBox=\"0 0 " + Fixed(kWidth) + " " +
                    Fixed(height) + "\" data-frames=\"" + std::to_string(plot.frameCount) +
                    "\" role=\"img\">\n";

  // Grid and y labels.
  svg += "<g class=\"axes\">";
  for (int k = 0; k <= kYGridLines; ++k) {
    const double value = yTop * k / kYGridLines;
    const double y = yOf(value);
    svg += "<line class=\"" + std::string(k == 0 ? "axis" : "grid") + "\"" + Attr("x1", kLeft) +
           Attr("x2", kLeft + plotWidth) + Attr("y1", y) + Attr("y2", y) + "/>";
    char label[32];
    std::snprintf(label, sizeof label, "%g %%", value);
    svg += "<text text-anchor=\"end\"" + Attr("x", kLeft - 6) + Attr("y", y + 4) + ">" + label +
           "</text>";
  }
  const long long spacing = TickSpacing(plot.frameCount);
  const double axisY = bandsTop + bandsHeight;
  for (long long f = 0; f < static_cast<long long>(plot.frameCount); f += spacing) {
    const double x = xOf(static_cast<size_t>(f));
    svg += "<line class=\"axis\"" + Attr("x1", x) + Attr("x2", x) + Attr("y1", axisY) +
           Attr("y2", axisY + 4) + "/><text text-anchor=\"middle\"" + Attr("x", x) +
           Attr("y", axisY + 15) + ">" + std::to_string(f) + "</text>";
  }
  svg += "<text text-anchor=\"middle\"" + Attr("x", kLeft + plotWidth / 2) + Attr("y", axisY + 28) +
         ">frame</text></g>\n";

  // Limit lines, their labels pushed apart where limits lie close together.
  std::vector<std::pair<double, const PlotSeries*>> labels;
  svg += "<g class=\"limits\">";
  for (const PlotSeries& s : plot.series) {
    const double y = yOf(s.limit);
    svg += "<line class=\"limit s-" + s.key + "\" data-series=\"" + s.key + "\" data-limit=\"" +
           Fixed(s.limit) + "\"" + Attr("x1", kLeft) + Attr("x2", kLeft + plotWidth) +
           Attr("y1", y) + Attr("y2", y) + "/>";
    labels.emplace_back(y, &s);
  }
  std::sort(labels.begin(), labels.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 1; i < labels.size(); ++i) {
    labels[i].first = std::max(labels[i].first, labels[i - 1].first + kLabelSpacing);
  }
  for (const auto& [y, s] : labels) {
    svg += "<text class=\"limit-label s-" + s->key + "\"" + Attr("x", kLeft + plotWidth + 6) +
           Attr("y", y + 4) + ">" + s->limitLabel + "</text>";
  }
  svg += "</g>\n";

  // The series as lines through the frames that have the figure, broken where one has not.
  svg += "<g class=\"series\">";
  for (const PlotSeries& s : plot.series) {
    std::string points;
    const auto flush = [&]() {
      if (!points.empty()) {
        svg += "<polyline class=\"line s-" + s.key + "\" points=\"" + points + "\"/>";
        points.clear();
      }
    };
    for (size_t i = 0; i < plot.frameCount; ++i) {
      if (i < s.kinds.size() && s.kinds[i] == PointKind::kValue) {
        points += points.empty() ? "" : " ";
        points += Fixed(xOf(i)) + "," + Fixed(yOf(s.values[i]));
      } else {
        flush();
      }
    }
    flush();
  }
  svg += "</g>\n";

  // The answer bands: one rectangle a run of equal answers.
  svg += "<g class=\"bands\">";
  for (size_t b = 0; b < plot.bands.size(); ++b) {
    const AnswerBand& band = plot.bands[b];
    const double y = bandsTop + static_cast<double>(b) * (kBandHeight + kBandSpacing);
    svg += "<text text-anchor=\"end\"" + Attr("x", kLeft - 6) + Attr("y", y + kBandHeight - 3) +
           ">" + band.label + "</text>";
    for (size_t i = 0; i < plot.frameCount;) {
      const BandAnswer answer = i < band.answers.size() ? band.answers[i] : BandAnswer::kNone;
      size_t end = i + 1;
      while (end < plot.frameCount &&
             (end < band.answers.size() ? band.answers[end] : BandAnswer::kNone) == answer) {
        ++end;
      }
      svg += "<rect class=\"band " + std::string(BandClass(answer)) + "\" data-band=\"" + band.key +
             "\"" + Attr("x", kLeft + static_cast<double>(i) * step) + Attr("y", y) +
             Attr("width", static_cast<double>(end - i) * step) + Attr("height", kBandHeight) +
             "/>";
      i = end;
    }
  }
  svg += "</g>\n";

  // The frames: a column over plot and bands for the pointer, and the frame's points.
  const double radius = std::clamp(step * 0.35, 1.5, 4.0);
  svg += "<g class=\"frames\">";
  for (size_t i = 0; i < plot.frameCount; ++i) {
    svg += "<g class=\"frame\" data-frame=\"" + std::to_string(i) + "\"><rect class=\"hit\"" +
           Attr("x", kLeft + static_cast<double>(i) * step) + Attr("y", kTop) +
           Attr("width", step) + Attr("height", bandsTop + bandsHeight - kTop) + "/>";
    for (const PlotSeries& s : plot.series) {
      const PointKind kind = i < s.kinds.size() ? s.kinds[i] : PointKind::kNone;
      if (kind == PointKind::kNone) {
        continue;
      }
      const double y = kind == PointKind::kValue ? yOf(s.values[i]) : yOf(0);
      svg += "<circle class=\"point" + std::string(kind == PointKind::kStopped ? " stopped" : "") +
             " s-" + s.key + "\"" + Attr("cx", xOf(i)) + Attr("cy", y) + Attr("r", radius) + "/>";
    }
    svg += "</g>";
  }
  return svg + "</g>\n</svg>\n";
}

}  // namespace bizcard_tool
