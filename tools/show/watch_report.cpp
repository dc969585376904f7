// watch_report.cpp -- gathering a sequence's answers and writing them as a page
#include "show/watch_report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "show/card_overlay.h"
#include "show/deciding_figure.h"
#include "show/locate_report.h"
#include "show/motion_report.h"
#include "show/report.h"

namespace bizcard_tool {
namespace {

// These values index answers, tally, decisions, yes and last alike, so they must keep step with
// kQuestionNames. The first three also index kinds, lows and shares, which hold only
// kPlottedShares entries, and match the order of the series in PlotOf and of the names in kScript.
constexpr int kCard = 0;
constexpr int kChange = 1;
constexpr int kStill = 2;
constexpr int kLocate = 3;
constexpr const char* kQuestionNames[kReportAnswers] = {"card", "change", "still", "locate"};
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
  var columns = Array.prototype.slice.call(frames.querySelectorAll("g.frame"));
  var firsts = columns.map(function (g) { return Number(g.getAttribute("data-frame")); });
  var index = new Map();
  columns.forEach(function (g, i) { index.set(g, i); });
  var names = ["card", "change", "still"];
  var pinned = null;
  function show(g) {
    var f = data[index.get(g)];
    if (!f) { return; }
    var first = g.getAttribute("data-frame");
    var last = g.getAttribute("data-last");
    var lines = [(last ? "frames " + first + "-" + last : "frame " + first) + "   " + f.label];
    if (f.error) {
      lines.push("no answers: " + f.error);
    } else {
      for (var q = 0; q < 3; q++) {
        var line = (names[q] + ":       ").slice(0, 8) + f.answers[q];
        if (f.why[q]) { line += " \u2014 " + f.why[q]; }
        lines.push(line);
      }
      if (f.note) { lines.push(f.note); }
    }
    panel.textContent = lines.join("\n");
    panel.setAttribute("data-frame", first);
  }
  // The column that holds a frame: the last one starting at or before it.
  function columnOf(frame) {
    var lo = 0, hi = firsts.length - 1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (firsts[mid] <= frame) { lo = mid; } else { hi = mid - 1; }
    }
    return columns[lo];
  }
  function frameOf(event) {
    var g = event.target.closest ? event.target.closest("g.frame") : null;
    return g;
  }
  frames.addEventListener("mouseover", function (event) {
    var g = frameOf(event);
    if (g && pinned === null) { show(g); }
  });
  frames.addEventListener("click", function (event) {
    var g = frameOf(event);
    if (!g) { return; }
    if (pinned) { pinned.classList.remove("pinned"); }
    if (pinned === g) { pinned = null; return; }
    pinned = g;
    g.classList.add("pinned");
    show(g);
  });
  document.querySelectorAll(".flip[data-frame]").forEach(function (flip) {
    flip.addEventListener("click", function () {
      var g = columnOf(Number(flip.getAttribute("data-frame")));
      if (g) { g.dispatchEvent(new MouseEvent("click", {bubbles: true})); }
    });
  });
})();
)js";

// The script of a report with the locator's answers or the trigger's states: their names
// too, and every answer shown.
std::string ScriptFor(const WatchReport& report) {
  // With neither extra, ColumnJson writes exactly three answers for a column, which is what the
  // script's fixed names and loop expect.
  if (!report.locate && !report.trigger) {
    return kScript;
  }
  std::string script = kScript;
  // The order follows ColumnJson: the locator's answer, if kept, comes fourth and the trigger's
  // state goes last. With the trigger alone, the state is therefore the fourth entry and takes the
  // fourth name.
  const std::string names = std::string("var names = [\"card\", \"change\", \"still\"") +
                            (report.locate ? ", \"locate\"" : "") +
                            (report.trigger ? ", \"trigger\"" : "") + "];";
  // Each first string must occur in kScript character for character. If the script is edited and
  // one no longer matches, find returns npos and replace throws std::out_of_range, so change both
  // together.
  const std::pair<std::string, std::string> changes[] = {
      {"var names = [\"card\", \"change\", \"still\"];", names},
      {"for (var q = 0; q < 3; q++) {", "for (var q = 0; q < f.answers.length; q++) {"},
  };
  for (const auto& [from, to] : changes) {
    script.replace(script.find(from), from.size(), to);
  }
  return script;
}

// The class of a trigger state's band and legend: its name, as JSON has it.
std::string StateClass(int state) {
  // The three special values are negative and are the column's own, so they get their classes here
  // and only the remaining states are looked up by name.
  switch (state) {
    case kNoState:
      return "none";
    case kMixedStates:
      return "mixed";
    case kStateNotJudged:
      return "cannot";
    default:
      return std::string("t-") + TriggerStateName(state);
  }
}

// The state counts only when the status is judged; any other status becomes kStateNotJudged,
// whatever the state field holds.
int StateOf(const bizcard_trigger_result& r) {
  return r.status == BIZCARD_JUDGED ? r.state : kStateNotJudged;
}

// A missing state gives way to the other one: none with ready gives ready. Two different states
// give kMixedStates, which then stays mixed whatever is merged in later. kStateNotJudged counts as
// a state here, so ready with not judged is mixed too.
int CombinedState(int a, int b) {
  return a == b || b == kNoState ? a : a == kNoState ? b : kMixedStates;
}

// The states array has one entry more than there are states. Anything outside 0 to kTriggerStates
// - 1, such as the negative kStateNotJudged, lands in that last entry instead of indexing out of
// bounds.
size_t TallyIndex(int state) {
  return state >= 0 && state < kTriggerStates ? static_cast<size_t>(state) : kTriggerStates;
}

// A run's states in words, as counts: "ready in 1, holding in 30".
std::string RunStates(const WatchColumn& c) {
  std::string words;
  // Counting starts at 1, so frames tallied under state 0 are left out of the words, and a run
  // with nothing else reads "no state". The last turn of the loop reads the entry for frames that
  // could not be judged.
  for (int s = 1; s <= kTriggerStates; ++s) {
    const size_t count = c.states[s == kTriggerStates ? kTriggerStates : s];
    if (count > 0) {
      words += (words.empty() ? "" : ", ") +
               std::string(s == kTriggerStates ? "cannot judge" : TriggerStateName(s)) + " in " +
               std::to_string(count);
    }
  }
  return words.empty() ? "no state" : words;
}

// The answer is looked at only when the status is judged, and any nonzero value then means yes.
BandAnswer AnswerOf(int status, int answer) {
  if (status != BIZCARD_JUDGED) {
    return BandAnswer::kCannotJudge;
  }
  return answer != 0 ? BandAnswer::kYes : BandAnswer::kNo;
}

// Flips uses this to pass over frames that could not be judged or have no answer, so that only yes
// and no are compared.
bool Judged(BandAnswer answer) {
  return answer == BandAnswer::kYes || answer == BandAnswer::kNo;
}

// Everything but kYes comes out as "0", so callers must check Judged first, as Flips does.
const char* Digit(BandAnswer answer) {
  return answer == BandAnswer::kYes ? "1" : "0";
}

const char* AnswerWords(int question, BandAnswer answer) {
  switch (answer) {
    case BandAnswer::kYes:
      return question == kCard     ? "card present"
             : question == kChange ? "changed"
             : question == kStill  ? "still"
                                   : "cards found";
    case BandAnswer::kNo:
      return question == kCard     ? "no card"
             : question == kChange ? "not changed"
             : question == kStill  ? "not still"
                                   : "no card found";
    case BandAnswer::kCannotJudge:
      return "cannot judge";
    case BandAnswer::kMixed:
      return "answers differ";
    case BandAnswer::kNone:
      break;
  }
  // Change and still are comparisons and have no result when there is no earlier frame, hence
  // their own wording. Card and locate look at one frame alone.
  return question == kCard || question == kLocate ? "no answer" : "no frame before";
}

// The answers a report keeps: the three, and the locator's when it was asked.
int AnswerCount(const WatchReport& report) {
  // Cutting the count to kPlottedShares drops just the locator, because kLocate is the last index.
  return report.locate ? kReportAnswers : kPlottedShares;
}

void SetComparison(Comparison kind, const bizcard_compare_result* result, const GreyFrame& frame,
                   int question, WatchColumn* f) {
  // Without a result the column keeps its defaults: no answer, no point in the plot and an empty
  // deciding figure.
  if (result == nullptr) {
    return;
  }
  f->answers[question] = AnswerOf(result->status, result->answer);
  const double share = ChangedPercent(*result);
  // A negative share means there is no figure to plot, so the point stays kNone while the answer
  // and its deciding figure are still recorded. A single frame has the same lowest and highest
  // share; they part only when Absorb merges columns.
  if (share >= 0) {
    f->kinds[question] = PointKind::kValue;
    f->shares[question] = share;
    f->lows[question] = share;
  }
  f->decisions[question] = ComparisonDecision(kind, *result, frame.width, frame.height);
}

std::string Number(size_t value) {
  return std::to_string(value);
}

std::string Percent(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The answer of a run: the one its frames share, frames without an answer left out.
BandAnswer Combined(BandAnswer a, BandAnswer b) {
  // Yes with none gives yes, and yes with no gives mixed. Once mixed, a run stays mixed. A frame
  // that could not be judged does count as differing, so yes with cannot judge is mixed as well.
  return a == b || b == BandAnswer::kNone ? a : a == BandAnswer::kNone ? b : BandAnswer::kMixed;
}

// `next`, the column after `into`, taken into it.
void Absorb(WatchColumn* into, const WatchColumn& next) {
  // A column of one frame has an empty lastLabel, so its own label marks the end of the run.
  into->lastLabel = next.count > 1 ? next.lastLabel : next.label;
  into->count += next.count;
  into->gaps += next.gaps;
  // The earliest error in the run is kept; later ones show up only in the gap count.
  if (into->error.empty()) {
    into->error = next.error;
  }
  for (int q = 0; q < kReportAnswers; ++q) {
    into->answers[q] = Combined(into->answers[q], next.answers[q]);
    for (int a = 0; a < 4; ++a) {
      into->tally[q][a] += next.tally[q][a];
    }
    // These figures describe one frame and would mislead for a run. ColumnJson shows the range of
    // shares in their place, or nothing where no share was measured.
    into->decisions[q].clear();
  }
  into->trigger = CombinedState(into->trigger, next.trigger);
  into->fired = into->fired || next.fired;
  for (size_t k = 0; k <= kTriggerStates; ++k) {
    into->states[k] += next.states[k];
  }
  into->triggerWords.clear();
  for (int q = 0; q < kPlottedShares; ++q) {
    // A measured value outranks a stopped analysis, and that outranks nothing at all. Two values
    // widen the range: 3 to 8 with 5 to 12 gives 3 to 12. When only one side is measured its
    // numbers are taken unchanged, so the zeros of an unmeasured side cannot pull the low down.
    if (next.kinds[q] == PointKind::kValue && into->kinds[q] == PointKind::kValue) {
      into->lows[q] = std::min(into->lows[q], next.lows[q]);
      into->shares[q] = std::max(into->shares[q], next.shares[q]);
    } else if (next.kinds[q] == PointKind::kValue || into->kinds[q] == PointKind::kNone) {
      into->kinds[q] = next.kinds[q];
      into->lows[q] = next.lows[q];
      into->shares[q] = next.shares[q];
    }
  }
}

// A frame's column into the plot: into the last column while that is short of a run, else
// a column of its own, the columns first merged in pairs when they are all taken.
void Append(WatchReport* report, WatchColumn&& column) {
  std::vector<WatchColumn>& columns = report->columns;
  // While the run is 1 this does not apply, since every column holds at least one frame. Later it
  // fills the last column first, so all columns but the last stand for exactly `run` frames.
  if (!columns.empty() && columns.back().count < report->run) {
    Absorb(&columns.back(), column);
    return;
  }
  // This point is reached only when the last column is full, so each merged pair holds exactly
  // twice the run. The 10001st frame leaves 5000 columns of 2 and starts another; the 20001st
  // raises the run to 4, and 25000 frames end as 6250 columns. The maximum must be even, or the
  // resize would drop the unpaired last column.
  if (columns.size() == kMaxPlotColumns) {
    for (size_t i = 0; i < columns.size() / 2; ++i) {
      WatchColumn pair = std::move(columns[2 * i]);
      Absorb(&pair, columns[2 * i + 1]);
      // Merging in place works because slot i is never beyond 2 * i, so it has already been read
      // when it is overwritten.
      columns[i] = std::move(pair);
    }
    columns.resize(columns.size() / 2);
    report->run *= 2;
  }
  columns.push_back(std::move(column));
}

// A run's answers in words, as counts: "card present in 30, no card in 10".
std::string RunAnswers(const WatchColumn& c, int q) {
  std::string words;
  // Frames without an answer are not listed, so the counts can add up to less than the frames in
  // the run.
  for (const BandAnswer a : {BandAnswer::kYes, BandAnswer::kNo, BandAnswer::kCannotJudge}) {
    const size_t count = c.tally[q][static_cast<int>(a)];
    if (count > 0) {
      words +=
          (words.empty() ? "" : ", ") + std::string(AnswerWords(q, a)) + " in " + Number(count);
    }
  }
  return words.empty() ? AnswerWords(q, BandAnswer::kNone) : words;
}

std::string ColumnJson(const WatchColumn& c, int answerCount, bool trigger) {
  std::string label = c.count > 1 ? c.label + " \u2026 " + c.lastLabel : c.label;
  std::string json = "{\"label\":" + JsonString(label);
  // When every frame of the column is a gap, the entry carries only the error. The script tests
  // for it before it touches the answers, so leaving them out is fine here.
  if (c.gaps == c.count) {
    return json + ",\"error\":" +
           JsonString(c.count > 1 ? "all " + Number(c.count) + " frames: " + c.error : c.error) +
           "}";
  }
  json += ",\"answers\":[";
  for (int q = 0; q < answerCount; ++q) {
    json += std::string(q == 0 ? "" : ",") +
            JsonString(c.count > 1 ? RunAnswers(c, q) : AnswerWords(q, c.answers[q]));
  }
  // kNoState is negative too, so it has to be tested before the general check for negative values,
  // which in a single frame catches kStateNotJudged.
  const std::string state = c.count > 1             ? RunStates(c)
                            : c.trigger == kNoState ? std::string("no state")
                            : c.trigger < 0         ? std::string("cannot judge")
                                                    : TriggerStateName(c.trigger);
  json += trigger ? "," + JsonString(state) : "";
  json += "],\"why\":[";
  for (int q = 0; q < answerCount; ++q) {
    // Only a run with measured shares gets a range, such as "3.0-12.0 %". A single frame shows its
    // deciding figure. The locator has no share, so its entry for a run is the empty string, and
    // the script then leaves out the dash.
    const bool range = c.count > 1 && q < kPlottedShares && c.kinds[q] == PointKind::kValue;
    json += q == 0 ? "" : ",";
    json +=
        JsonString(range ? Percent(c.lows[q]) + "-" + Percent(c.shares[q]) + " %" : c.decisions[q]);
  }
  // This must be added under the same condition as the state above, since the script pairs answers
  // and reasons by position.
  json += trigger ? "," + JsonString(c.triggerWords) : "";
  json += "]";
  // Only a partly failed run gets this far with gaps; a column made up entirely of gaps has
  // already returned.
  if (c.gaps > 0) {
    json +=
        ",\"note\":" + JsonString(Number(c.gaps) + " of these frames without answers: " + c.error);
  }
  return json + "}";
}

// The script finds a column's entry by the position of its group in the plot, so there must be one
// entry per column, in the same order as PlotOf passes them on. Whether the locator and trigger
// appear is decided for the whole report, not per column.
std::string FramesJson(const WatchReport& report) {
  std::string json = "[";
  for (size_t i = 0; i < report.columns.size(); ++i) {
    json += i == 0 ? "" : ",\n";
    json += ColumnJson(report.columns[i], AnswerCount(report), report.trigger);
  }
  return json + "]";
}

FramePlot PlotOf(const WatchReport& report) {
  FramePlot plot;
  plot.frameCount = report.frames;
  const bool thinned = report.run > 1;
  // The first frames and the lows are filled in only for a thinned plot. Without thinning each
  // column is one frame, so its position is its frame number and its low equals its high.
  if (thinned) {
    for (const WatchColumn& c : report.columns) {
      plot.columnFirst.push_back(c.first);
    }
  }
  const struct {
    const char* key;
    const char* limitLabel;
    int limit;
  } series[] = {
      {"coverage", "card: 5 %", BIZCARD_PRESENCE_PERCENT},
      {"changed", "change: 7 %", BIZCARD_CHANGE_PERCENT},
      {"differing", "still: 2 %", BIZCARD_STILL_PERCENT},
  };
  // The text of Legend repeats the same three limits in words, so whoever changes a limit and
  // meets this assertion has to update that text as well.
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
    for (const WatchColumn& c : report.columns) {
      s.kinds.push_back(c.kinds[q]);
      // The point is drawn at the highest share of the run; the lows supply the other end of its
      // line.
      s.values.push_back(c.shares[q]);
      if (thinned) {
        s.lows.push_back(c.lows[q]);
      }
      band.answers.push_back(c.answers[q]);
    }
    plot.series.push_back(std::move(s));
    plot.bands.push_back(std::move(band));
  }
  // The locator gets a band but no series, because no share is kept for it.
  if (report.locate) {
    AnswerBand band;
    band.key = kQuestionNames[kLocate];
    band.label = kQuestionNames[kLocate];
    for (const WatchColumn& c : report.columns) {
      band.answers.push_back(c.answers[kLocate]);
    }
    plot.bands.push_back(std::move(band));
  }
  if (report.trigger) {
    // A run where the trigger fired shows ready: the moment the band is there to show.
    AnswerBand band;
    band.key = "trigger";
    band.label = "trigger";
    for (const WatchColumn& c : report.columns) {
      band.classes.push_back(StateClass(c.fired ? BIZCARD_TRIGGER_READY : c.trigger));
    }
    plot.bands.push_back(std::move(band));
  }
  return plot;
}

// The trigger's band in words: its colours, and what a thinned run shows.
std::string TriggerLegend(bool thinned) {
  std::string html = "<div class=\"legend\" id=\"trigger-legend\">";
  // The loop relies on the states from empty to left being consecutive numbers. StateClass
  // supplies the same class names as the trigger band in PlotOf, which ties the legend's colours
  // to the band's.
  for (int state = BIZCARD_TRIGGER_EMPTY; state <= BIZCARD_TRIGGER_LEFT; ++state) {
    html +=
        "<span class=\"" + StateClass(state) + "\">trigger " + TriggerStateName(state) + "</span>";
  }
  html += "<span class=\"b-cannot\">cannot judge</span>";
  if (thinned) {
    html +=
        "<span class=\"b-mixed\">states differ within the run (a run with a fire shows "
        "ready)</span>";
  }
  return html + "</div>\n";
}

std::string Legend(bool thinned) {
  return std::string(
             "<div class=\"legend\">"
             "<span class=\"s-coverage\">coverage of the inner area by accepted boxes</span>"
             "<span class=\"s-changed\">changed places (change test)</span>"
             "<span class=\"s-differing\">differing places, right half (still test)</span>"
             "<span class=\"b-yes\">answer yes</span><span class=\"b-no\">answer no</span>"
             "<span class=\"b-cannot\">cannot judge</span>") +
         (thinned ? "<span class=\"b-mixed\">answers differ within the run</span>" : "") +
         "</div>\n"
         "<p class=\"meta\">Dashed lines are the limits: a card needs at least 5 % coverage, a "
         "change at least 7 % changed places, a still picture at most 2 % differing places. A "
         "hollow point on the zero line marks a frame whose presence analysis stopped before "
         "it measured the coverage.</p>\n";
}

// What a thinned plot shows, said under it.
std::string ThinnedNote(const WatchReport& report) {
  if (report.run == 1) {
    return "";
  }
  return "<p class=\"note\" id=\"plot-thinned\">The plot shows these " + Number(report.frames) +
         " frames in " + Number(report.columns.size()) + " points, each standing for a run of " +
         Number(report.run) +
         " frames (the last one may be shorter), since a report plots at most " +
         Number(kMaxPlotColumns) +
         ": a point is the run's highest share, its line reaches down to the lowest, a band "
         "shows the run's answer where all its frames agree, and pointing at a run counts "
         "its answers.</p>\n";
}

// The note under the thumbnails for the `leftOut` fires or flips ("fires", "flips") that have
// none, naming the frames of the first of them (`listed`).
std::string LeftOutNote(const std::string& what, size_t leftOut,
                        const std::vector<size_t>& listed) {
  std::string frames;
  for (const size_t frame : listed) {
    frames += (frames.empty() ? "" : ", ") + Number(frame);
  }
  // With 1200 left out and 1000 listed, the note names the 1000 frames and ends in "and 200 more".
  if (leftOut > listed.size()) {
    frames += " and " + Number(leftOut - listed.size()) + " more";
  }
  return "<p class=\"note\" id=\"" + what + "-left-out\">" + Number(leftOut) + " more " + what +
         " have no thumbnail, since the report keeps at most " + Number(kMaxReportThumbnails) +
         ": frames " + frames + ".</p>\n";
}

std::string FiresHtml(const WatchReport& report) {
  std::string html = "<h2>Where the trigger fired</h2>\n";
  if (report.fireCount == 0) {
    return html + "<p class=\"meta\" id=\"no-fires\">The trigger never fired.</p>\n";
  }
  html += CardLegendHtml(false) + "\n<div class=\"thumbs\" id=\"fires\">";
  for (const WatchFire& fire : report.fires) {
    // The label is plain text and is escaped here, while `what` was built as HTML by AddTrigger
    // and must not be escaped again.
    const std::string caption =
        "<b>frame " + Number(fire.frame) + "</b> " + HtmlText(fire.label) + "<br>" + fire.what;
    // The flip class and the data-frame attribute are what the script looks for to make the
    // thumbnail clickable. In a thinned plot it picks the column holding the frame: with runs of
    // 4, frame 10 leads to the column that starts at 8.
    html += "<div class=\"flip fire\" data-frame=\"" + Number(fire.frame) + "\">" +
            ThumbnailHtml(fire.thumbnail, caption) + "</div>";
  }
  html += "</div>\n";
  const size_t leftOut = report.fireCount - report.fires.size();
  if (leftOut > 0) {
    html += LeftOutNote("fires", leftOut, report.firesListed);
  }
  return html;
}

std::string FlipsHtml(const WatchReport& report) {
  std::string html = "<h2>Where an answer flips</h2>\n";
  if (report.flipCount == 0) {
    return html + "<p class=\"meta\" id=\"no-flips\">No answer flips in these frames.</p>\n";
  }
  // The legend for cards is added only with the locator, since flip thumbnails carry card outlines
  // only then.
  html += OverlayLegendHtml() + (report.locate ? CardLegendHtml(false) : "") +
          "\n<div class=\"thumbs\" id=\"flips\">";
  for (const WatchFlip& flip : report.flips) {
    const std::string caption =
        "<b>frame " + Number(flip.frame) + "</b> " + HtmlText(flip.label) + "<br>" + flip.what;
    html += "<div class=\"flip\" data-frame=\"" + Number(flip.frame) + "\">" +
            ThumbnailHtml(flip.thumbnail, caption) + "</div>";
  }
  html += "</div>\n";
  const size_t leftOut = report.flipCount - report.flips.size();
  if (leftOut > 0) {
    html += LeftOutNote("flips", leftOut, report.flipsListed);
  }
  return html;
}

}  // namespace

namespace {

// The answers that flipped against each question's answer before, in words ("card 0 → 1:
// ..."), counted into the report; `flipped` by question.
std::string Flips(WatchReport* report, WatchColumn* f, bool (&flipped)[kReportAnswers]) {
  std::string what;
  for (int q = 0; q < AnswerCount(*report); ++q) {
    // The tally has no slot for kMixed. That holds because this runs on a single frame's column,
    // before any merging, and a single frame is never mixed.
    ++f->tally[q][static_cast<int>(f->answers[q])];
    report->yes[q] += f->answers[q] == BandAnswer::kYes ? 1 : 0;
    // A frame that could not be judged leaves the previous answer in place. Card yes, cannot
    // judge, no therefore counts as one flip, at the third frame.
    if (!Judged(f->answers[q])) {
      continue;
    }
    // The first judged answer to a question has nothing to differ from, so it is remembered but is
    // no flip.
    if (Judged(report->last[q]) && report->last[q] != f->answers[q]) {
      flipped[q] = true;
      what += std::string(what.empty() ? "" : "<br>") + kQuestionNames[q] + " " +
              Digit(report->last[q]) + " &rarr; " + Digit(f->answers[q]) + ": " +
              HtmlText(f->decisions[q]);
    }
    report->last[q] = f->answers[q];
  }
  return what;
}

}  // namespace

namespace {

// The thumbnails flips and fires still have room for.
bool ThumbnailRoom(const WatchReport& report) {
  // Flips and fires draw on one allowance. AddReportFrame handles the flip first, so when one
  // place is left and a frame has both, the flip takes it. Such a frame can also use two places.
  return report.flips.size() + report.fires.size() < kMaxReportThumbnails;
}

// The trigger's state of a frame into its column, and where it fired, its thumbnail.
void AddTrigger(WatchReport* report, const std::string& label, const GreyFrame& frame,
                const bizcard_trigger_result& trigger, int64_t timeMs, WatchColumn* f) {
  report->trigger = true;
  f->trigger = StateOf(trigger);
  ++f->states[TallyIndex(f->trigger)];
  const std::string at = " at " + std::to_string(timeMs) + " ms";
  // Without a judgement the other trigger fields are not read; the status text stands in for the
  // state, and the frame cannot count as a fire.
  if (trigger.status != BIZCARD_JUDGED) {
    f->triggerWords = std::string(bizcard_status_text(trigger.status)) + at;
    return;
  }
  f->triggerWords = std::string(bizcard_trigger_state_text(trigger.state)) + at + "; steady for " +
                    std::to_string(trigger.steady_ms) + " ms, " +
                    std::to_string(trigger.card_count) + " cards located";
  if (trigger.state != BIZCARD_TRIGGER_READY) {
    return;
  }
  f->fired = true;
  ++report->fireCount;
  WatchFire fire;
  // The frame counter is raised only after this call, so here it is still the zero-based number of
  // the current frame.
  fire.frame = report->frames;
  fire.label = label;
  std::string reason;
  // Room is checked first, so no thumbnail is made once the allowance is used up. A fire that gets
  // none, for lack of room or because making it failed, is still counted and goes to the list
  // while that has space.
  if (ThumbnailRoom(*report) && MakeThumbnail(frame, &fire.thumbnail, &reason)) {
    bizcard_card fired = trigger.card;
    // AddCardOverlay takes a locator result, so the trigger's one card is wrapped in one. The
    // pointer refers to a local copy, valid just for this call, and a count of 0 keeps the card
    // out when the trigger has none.
    bizcard_locate_result card{};
    card.cards = &fired;
    card.cards_written = trigger.has_card != 0 ? 1 : 0;
    AddCardOverlay(card, &fire.thumbnail);
    fire.what = "ready" + HtmlText(at) + ": " +
                HtmlText(trigger.has_card != 0
                             ? "card score " + FixedDecimals(trigger.card.score, kTextDecimals) +
                                   ", " + CardFlags(trigger.card)
                             : "no card");
    report->fires.push_back(std::move(fire));
  } else if (report->firesListed.size() < kMaxListedFlips) {
    report->firesListed.push_back(fire.frame);
  }
}

}  // namespace

void AddReportFrame(WatchReport* report, const std::string& label, const GreyFrame& frame,
                    const bizcard_presence_result& presence, const bizcard_compare_result* change,
                    const bizcard_compare_result* still, const bizcard_locate_result* locate,
                    const LocateLimits& limits, const bizcard_trigger_result* trigger,
                    int64_t timeMs) {
  WatchColumn f;
  f.first = report->frames;
  f.label = label;
  f.answers[kCard] = AnswerOf(presence.status, presence.answer);
  const double coverage = CoveragePercent(presence);
  if (coverage >= 0) {
    f.kinds[kCard] = PointKind::kValue;
    f.shares[kCard] = coverage;
    f.lows[kCard] = coverage;
  } else if (presence.outcome >= BIZCARD_PRESENCE_CONTRAST_FAILED) {
    f.kinds[kCard] = PointKind::kStopped;
  }
  f.decisions[kCard] = PresenceDecision(presence, frame.width, frame.height);
  SetComparison(Comparison::kChange, change, frame, kChange, &f);
  SetComparison(Comparison::kStill, still, frame, kStill, &f);
  if (locate != nullptr) {
    report->locate = true;
    f.answers[kLocate] = AnswerOf(locate->status, locate->answer);
    f.decisions[kLocate] = LocateDecision(*locate, limits, frame.width, frame.height);
  }

  WatchFlip flip;
  flip.frame = report->frames;
  bool flipped[kReportAnswers] = {};
  // All answers and deciding figures must be in the column by now, because this call compares the
  // answers, counts them and copies the figures into the flip's text.
  flip.what = Flips(report, &f, flipped);
  if (!flip.what.empty()) {
    ++report->flipCount;
    std::string reason;
    if (ThumbnailRoom(*report) && MakeThumbnail(frame, &flip.thumbnail, &reason)) {
      AddPresenceOverlay(presence, &flip.thumbnail);
      // One comparison window is drawn at most, and a flipped change goes before a flipped still.
      // If only the card or the locator flipped, no window is drawn.
      const bizcard_compare_result* window = flipped[kChange]  ? change
                                             : flipped[kStill] ? still
                                                               : nullptr;
      if (window != nullptr) {
        AddWindowOverlay(*window, &flip.thumbnail);
      }
      if (locate != nullptr) {
        AddCardOverlay(*locate, &flip.thumbnail);
      }
      flip.label = label;
      report->flips.push_back(std::move(flip));
    } else if (report->flipsListed.size() < kMaxListedFlips) {
      report->flipsListed.push_back(flip.frame);
    }
  }
  if (trigger != nullptr) {
    AddTrigger(report, label, frame, *trigger, timeMs, &f);
  }
  // The counter rises only after the flip and the trigger have used it as this frame's number.
  // Append comes last, since it may merge the column into a run and clear its single-frame texts.
  ++report->frames;
  Append(report, std::move(f));
}

// A gap takes a frame number and a place in the plot like any other frame, but leaves the previous
// answers alone, so an answer that differs across the gap still counts as a flip.
void AddReportGap(WatchReport* report, const std::string& label, const std::string& reason) {
  WatchColumn f;
  f.first = report->frames;
  f.label = label;
  f.error = reason;
  f.gaps = 1;
  for (int q = 0; q < kReportAnswers; ++q) {
    ++f.tally[q][static_cast<int>(BandAnswer::kNone)];
  }
  f.triggerWords = reason;
  ++report->gaps;
  ++report->frames;
  Append(report, std::move(f));
}

bool WriteWatchReport(const WatchReport& report, const std::vector<std::string>& sources,
                      const std::string& path, std::string* reason) {
  // A long list of files is named by its first few.
  std::string names;
  // Five sources give the first three names followed by "and 2 more".
  for (size_t i = 0; i < sources.size() && i < kNamedSources; ++i) {
    names += names.empty() ? "" : " ";
    names += sources[i];
  }
  if (sources.size() > kNamedSources) {
    names += " and " + Number(sources.size() - kNamedSources) + " more";
  }
  const size_t gaps = report.gaps;
  std::string body = "<h1>bizcard watch: " + HtmlText(names) + "</h1>\n";
  body +=
      "<p class=\"meta\">bizcard " + HtmlText(bizcard_version()) + " &middot; " +
      Number(report.frames) + " frames &middot; a card in " + Number(report.yes[kCard]) +
      " &middot; changed in " + Number(report.yes[kChange]) + " &middot; still in " +
      Number(report.yes[kStill]) +
      (report.locate ? " &middot; the locator found cards in " + Number(report.yes[kLocate]) : "") +
      (report.trigger ? " &middot; the trigger fired " + Number(report.fireCount) +
                            (report.fireCount == 1 ? " time" : " times")
                      : "") +
      (gaps > 0 ? " &middot; " + Number(gaps) + " without answers" : "") + " &middot; " +
      Number(report.flipCount) + " flips</p>\n";
  body += Legend(report.run > 1);
  body += report.trigger ? TriggerLegend(report.run > 1) : "";
  body += FramePlotSvg(PlotOf(report));
  body += ThinnedNote(report);
  body +=
      "<div id=\"frame-details\">Point at a frame for its figures; click it to keep them "
      "here.</div>\n";
  body += FlipsHtml(report);
  body += report.trigger ? FiresHtml(report) : "";
  // The JSON sits inside a script element, where a closing script tag within a label or error
  // would end the element early, so it goes through JsonForScript instead of being inserted as it
  // is.
  body += "<script type=\"application/json\" id=\"frame-data\">" +
          JsonForScript(FramesJson(report)) + "</script>\n";
  return WriteReportFile(path,
                         HtmlDocument("bizcard watch: " + names, body, ScriptFor(report),
                                      report.locate || report.trigger),
                         reason);
}

}  // namespace bizcard_tool
