// watch_report.cpp -- gathering a sequence's answers and writing them as a page
#include "watch_report.h"

#include "deciding_figure.h"
#include "report.h"

namespace bizcard_tool {
namespace {

// Collects what each frame of a sequence was answered in a WatchReport and turns the finished
// report into one HTML page. Frames and gaps are appended in call order, and a frame's position in
// report->frames is its number in the JSON, the flips and the page's script. While frames are
// added, report->last carries each question's latest judged answer from call to call, which is how
// flips are found. Writing the page only reads the report, so it has to come after the last frame.
// Arrays of three are indexed by kCard, kChange and kStill, the order the script's own names
// follow.
constexpr int kCard = 0;
constexpr int kChange = 1;
constexpr int kStill = 2;
constexpr const char* kQuestionNames[] = {"card", "change", "still"};
// Sources named in the report's title; the rest are counted.
constexpr size_t kNamedSources = 3;

// What the page's script does: the figures of the frame under the pointer, or of the one
// clicked (pinned until it is clicked again), in the panel under the plot.
const char kScript[] = R"js(
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("frame-data").textContent);
  var panel = document.getElementById("frame-details");
  var frames = document.querySelector("svg.frame-plot .frames");
  var names = ["card", "change", "still"];
  var pinned = null;
  function show(index) {
    var f = data[index];
    if (!f) { return; }
    var lines = ["frame " + index + "   " + f.label];
    if (f.error) {
      lines.push("no answers: " + f.error);
    } else {
      for (var q = 0; q < 3; q++) {
        var line = (names[q] + ":       ").slice(0, 8) + f.answers[q];
        if (f.why[q]) { line += " \u2014 " + f.why[q]; }
        lines.push(line);
      }
    }
    panel.textContent = lines.join("\n");
    panel.setAttribute("data-frame", String(index));
  }
  function frameOf(event) {
    var g = event.target.closest ? event.target.closest("g.frame") : null;
    return g;
  }
  frames.addEventListener("mouseover", function (event) {
    var g = frameOf(event);
    if (g && pinned === null) { show(Number(g.getAttribute("data-frame"))); }
  });
  frames.addEventListener("click", function (event) {
    var g = frameOf(event);
    if (!g) { return; }
    if (pinned) { pinned.classList.remove("pinned"); }
    if (pinned === g) { pinned = null; return; }
    pinned = g;
    g.classList.add("pinned");
    show(Number(g.getAttribute("data-frame")));
  });
  document.querySelectorAll(".flip[data-frame]").forEach(function (flip) {
    flip.addEventListener("click", function () {
      var g = frames.querySelector('g.frame[data-frame="' + flip.getAttribute("data-frame") + '"]');
      if (g) { g.dispatchEvent(new MouseEvent("click", {bubbles: true})); }
    });
  });
})();
)js";

// The answer counts only under BIZCARD_JUDGED; with another status it is ignored, so a leftover 0
// is not taken for a no.
BandAnswer AnswerOf(int status, int answer) {
  if (status != BIZCARD_JUDGED) {
    return BandAnswer::kCannotJudge;
  }
  return answer != 0 ? BandAnswer::kYes : BandAnswer::kNo;
}

// Both kCannotJudge and kNone fail this test, so neither can begin or end a flip.
bool Judged(BandAnswer answer) {
  return answer == BandAnswer::kYes || answer == BandAnswer::kNo;
}

// Meant for judged answers: anything but kYes comes out as "0", so callers test Judged first.
const char* Digit(BandAnswer answer) {
  return answer == BandAnswer::kYes ? "1" : "0";
}

// FramesJson puts these words between quotes without escaping them, so they must stay free of
// quotes and backslashes.
const char* AnswerWords(int question, BandAnswer answer) {
  switch (answer) {
    case BandAnswer::kYes:
      return question == kCard ? "card present" : question == kChange ? "changed" : "still";
    case BandAnswer::kNo:
      return question == kCard ? "no card" : question == kChange ? "not changed" : "not still";
    case BandAnswer::kCannotJudge:
      return "cannot judge";
    // kNone leaves the switch for the return below; there is no default, so a compiler can warn
    // when a new enumerator is not handled.
    case BandAnswer::kNone:
      break;
  }
  return question == kCard ? "no answer" : "no frame before";
}

// Fills one question's slot from a comparison. A null result leaves the slot at its kNone
// defaults, which the panel words as "no frame before".
void SetComparison(Comparison kind, const bizcard_compare_result* result, const GreyFrame& frame,
                   int question, WatchFrame* f) {
  if (result == nullptr) {
    return;
  }
  f->answers[question] = AnswerOf(result->status, result->answer);
  const double share = ChangedPercent(*result);
  // A negative share is not a measurement. The point then stays kNone, since storing it as 0 would
  // look like a real value on the zero line.
  if (share >= 0) {
    f->kinds[question] = PointKind::kValue;
    f->shares[question] = share;
  }
  // Set whatever the status, so the panel can show figures beside "cannot judge" too.
  f->decisions[question] = ComparisonDecision(kind, *result, frame.width, frame.height);
}

std::string Number(size_t value) {
  return std::to_string(value);
}

// Builds the array the script indexes by frame number. Each frame gets an entry, gaps included;
// leaving one out would shift the details of all frames after it.
std::string FramesJson(const WatchReport& report) {
  std::string json = "[";
  for (size_t i = 0; i < report.frames.size(); ++i) {
    const WatchFrame& f = report.frames[i];
    json += i == 0 ? "{" : ",\n{";
    json += "\"label\":" + JsonString(f.label);
    // A gap carries only its label and error. The script tests f.error before it reads answers or
    // why, so those two may be missing here.
    if (!f.error.empty()) {
      json += ",\"error\":" + JsonString(f.error) + "}";
      continue;
    }
    json += ",\"answers\":[";
    for (int q = 0; q < 3; ++q) {
      json += std::string(q == 0 ? "" : ",") + "\"" + AnswerWords(q, f.answers[q]) + "\"";
    }
    json += "],\"why\":[";
    for (int q = 0; q < 3; ++q) {
      json += q == 0 ? "" : ",";
      json += JsonString(f.decisions[q]);
    }
    json += "]}";
  }
  return json + "]";
}

// Turns the report from one record per frame into one series and one band per question. A gap also
// adds its defaults to each list, so all lists keep frameCount entries and stay aligned.
FramePlot PlotOf(const WatchReport& report) {
  FramePlot plot;
  plot.frameCount = report.frames.size();
  // The rows must stand in the order kCard, kChange, kStill, because q picks both the row here and
  // the slot in each frame's arrays.
  const struct {
    const char* key;
    const char* limitLabel;
    int limit;
  } series[] = {
      {"coverage", "card: 5 %", BIZCARD_PRESENCE_PERCENT},
      {"changed", "change: 7 %", BIZCARD_CHANGE_PERCENT},
      {"differing", "still: 2 %", BIZCARD_STILL_PERCENT},
  };
  // Legend() writes the same three limits into its text, so when this fires, both the labels above
  // and that paragraph need the new number.
  static_assert(
      BIZCARD_PRESENCE_PERCENT == 5 && BIZCARD_CHANGE_PERCENT == 7 && BIZCARD_STILL_PERCENT == 2,
      "the limit labels spell the limits out");
  for (int q = 0; q < 3; ++q) {
    PlotSeries s;
    s.key = series[q].key;
    s.limitLabel = series[q].limitLabel;
    s.limit = series[q].limit;
    AnswerBand band;
    band.key = kQuestionNames[q];
    band.label = kQuestionNames[q];
    for (const WatchFrame& f : report.frames) {
      s.kinds.push_back(f.kinds[q]);
      s.values.push_back(f.shares[q]);
      band.answers.push_back(f.answers[q]);
    }
    plot.series.push_back(std::move(s));
    plot.bands.push_back(std::move(band));
  }
  return plot;
}

// The s- class names end in the series keys set in PlotOf, and the limits are spelled out by hand,
// so changes there have to be repeated here.
std::string Legend() {
  return "<div class=\"legend\">"
         "<span class=\"s-coverage\">coverage of the inner area by accepted boxes</span>"
         "<span class=\"s-changed\">changed places (change test)</span>"
         "<span class=\"s-differing\">differing places, right half (still test)</span>"
         "<span class=\"b-yes\">answer yes</span><span class=\"b-no\">answer no</span>"
         "<span class=\"b-cannot\">cannot judge</span></div>\n"
         "<p class=\"meta\">Dashed lines are the limits: a card needs at least 5 % coverage, a "
         "change at least 7 % changed places, a still picture at most 2 % differing places. A "
         "hollow point on the zero line marks a frame whose presence analysis stopped before "
         "it measured the coverage.</p>\n";
}

}  // namespace

// Call once per frame, in sequence order: flips are judged against report->last, which this call
// then updates. The frame itself is appended last, after the flip has used its figures.
void AddReportFrame(WatchReport* report, const std::string& label, const GreyFrame& frame,
                    const bizcard_presence_result& presence, const bizcard_compare_result* change,
                    const bizcard_compare_result* still) {
  WatchFrame f;
  f.label = label;
  f.answers[kCard] = AnswerOf(presence.status, presence.answer);
  const double coverage = CoveragePercent(presence);
  if (coverage >= 0) {
    f.kinds[kCard] = PointKind::kValue;
    f.shares[kCard] = coverage;
  } else if (presence.outcome >= BIZCARD_PRESENCE_CONTRAST_FAILED) {
    // Depends on the order of the outcome values: those from BIZCARD_PRESENCE_CONTRAST_FAILED
    // upwards without a coverage get the hollow point that Legend() explains, lower ones no point
    // at all.
    f.kinds[kCard] = PointKind::kStopped;
  }
  f.decisions[kCard] = PresenceDecision(presence, frame.width, frame.height);
  SetComparison(Comparison::kChange, change, frame, kChange, &f);
  SetComparison(Comparison::kStill, still, frame, kStill, &f);

  // Taken before the frame is appended, so it is the index the frame will have at the end of this
  // call.
  const size_t index = report->frames.size();
  WatchFlip flip;
  flip.frame = index;
  bool flipped[3] = {};
  for (int q = 0; q < 3; ++q) {
    // An answer that was not judged leaves last alone. Card answers yes, cannot judge, no give one
    // flip at the third frame, "card 1 → 0"; yes, cannot judge, yes give none.
    if (!Judged(f.answers[q])) {
      continue;
    }
    // The first judged answer to a question finds kNone in last and so is no flip.
    if (Judged(report->last[q]) && report->last[q] != f.answers[q]) {
      flipped[q] = true;
      // This string is HTML: the decision is escaped here, and WriteWatchReport puts the whole
      // into the caption as it is. Several flips in one frame share the entry, parted by <br>.
      flip.what += std::string(flip.what.empty() ? "" : "<br>") + kQuestionNames[q] + " " +
                   Digit(report->last[q]) + " &rarr; " + Digit(f.answers[q]) + ": " +
                   HtmlText(f.decisions[q]);
    }
    report->last[q] = f.answers[q];
  }
  if (!flip.what.empty()) {
    std::string reason;
    // The cap is tested first, so no picture is made once it is reached. The flip is kept either
    // way, with hasThumbnail telling whether it has a picture.
    if (report->thumbnails < kMaxReportThumbnails &&
        MakeThumbnail(frame, &flip.thumbnail, &reason)) {
      AddPresenceOverlay(presence, &flip.thumbnail);
      // One comparison window at most is drawn, and change wins when both flipped. A flipped
      // question was judged, so its pointer is not null here; window is null only when the card
      // answer alone flipped.
      const bizcard_compare_result* window = flipped[kChange]  ? change
                                             : flipped[kStill] ? still
                                                               : nullptr;
      if (window != nullptr) {
        AddWindowOverlay(*window, &flip.thumbnail);
      }
      flip.hasThumbnail = true;
      ++report->thumbnails;
    }
    report->flips.push_back(std::move(flip));
  }
  report->frames.push_back(std::move(f));
}

// report->last is not touched, so a flip is still found across a gap: card yes, gap, card no is a
// flip at the third frame.
void AddReportGap(WatchReport* report, const std::string& label, const std::string& reason) {
  WatchFrame f;
  f.label = label;
  f.error = reason;
  report->frames.push_back(std::move(f));
}

bool WriteWatchReport(const WatchReport& report, const std::vector<std::string>& sources,
                      const std::string& path, std::string* reason) {
  // A long list of files is named by its first few.
  std::string names;
  // Five sources a to e become "a b c and 2 more".
  for (size_t i = 0; i < sources.size() && i < kNamedSources; ++i) {
    names += names.empty() ? "" : " ";
    names += sources[i];
  }
  if (sources.size() > kNamedSources) {
    names += " and " + Number(sources.size() - kNamedSources) + " more";
  }
  // Gaps have kNone for each answer, so they add nothing to these counts, though they are part of
  // the total number of frames.
  size_t yes[3] = {};
  size_t gaps = 0;
  for (const WatchFrame& f : report.frames) {
    gaps += f.error.empty() ? 0 : 1;
    for (int q = 0; q < 3; ++q) {
      yes[q] += f.answers[q] == BandAnswer::kYes ? 1 : 0;
    }
  }
  std::string body = "<h1>bizcard watch: " + HtmlText(names) + "</h1>\n";
  body += "<p class=\"meta\">bizcard " + HtmlText(bizcard_version()) + " &middot; " +
          Number(report.frames.size()) + " frames &middot; a card in " + Number(yes[kCard]) +
          " &middot; changed in " + Number(yes[kChange]) + " &middot; still in " +
          Number(yes[kStill]) + (gaps > 0 ? " &middot; " + Number(gaps) + " without answers" : "") +
          " &middot; " + Number(report.flips.size()) + " flips</p>\n";
  body += Legend();
  body += FramePlotSvg(PlotOf(report));
  // The script finds this element by its id and replaces the hint with the figures of a frame.
  body +=
      "<div id=\"frame-details\">Point at a frame for its figures; click it to keep them "
      "here.</div>\n";
  body += "<h2>Where an answer flips</h2>\n";
  if (report.flips.empty()) {
    body += "<p class=\"meta\" id=\"no-flips\">No answer flips in these frames.</p>\n";
  } else {
    body += OverlayLegendHtml() + "\n<div class=\"thumbs\" id=\"flips\">";
    // Flips without a picture are gathered as a list of frame numbers, such as "41, 57", for the
    // note below the thumbnails.
    std::string leftOut;
    size_t leftOutCount = 0;
    for (const WatchFlip& flip : report.flips) {
      if (!flip.hasThumbnail) {
        leftOut += leftOut.empty() ? "" : ", ";
        leftOut += Number(flip.frame);
        ++leftOutCount;
        continue;
      }
      // flip.frame is a valid index, since AddReportFrame appends the frame in the same call as
      // its flip. The label is plain text and is escaped; flip.what is HTML already.
      const std::string caption = "<b>frame " + Number(flip.frame) + "</b> " +
                                  HtmlText(report.frames[flip.frame].label) + "<br>" + flip.what;
      // The script passes a click on this block on to the plot's frame with the same data-frame
      // number, which pins it.
      body += "<div class=\"flip\" data-frame=\"" + Number(flip.frame) + "\">" +
              ThumbnailHtml(flip.thumbnail, caption) + "</div>";
    }
    body += "</div>\n";
    if (leftOutCount > 0) {
      body += "<p class=\"note\" id=\"flips-left-out\">" + Number(leftOutCount) +
              " more flips have no thumbnail, since the report keeps at most " +
              Number(kMaxReportThumbnails) + ": frames " + leftOut + ".</p>\n";
    }
  }
  // The type keeps the browser from running this as code; kScript fetches it by id and parses it.
  body += "<script type=\"application/json\" id=\"frame-data\">" +
          JsonForScript(FramesJson(report)) + "</script>\n";
  return WriteReportFile(path, HtmlDocument("bizcard watch: " + names, body, kScript), reason);
}

// The operands serve as the sources named in the title. A failure is reported here, under the
// report's path, so the caller has only the result to act on.
bool FinishWatchReport(const ToolOptions& options, const WatchReport& report) {
  std::string reason;
  if (WriteWatchReport(report, options.operands, options.reportPath, &reason)) {
    return true;
  }
  ReportError(options.reportPath, reason);
  return false;
}

}  // namespace bizcard_tool
