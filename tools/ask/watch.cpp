// watch.cpp -- `bizcard watch`: the host's loop over a sequence of frames
//
// For every frame: presence on the frame, change and stillness against the frame before.
// A frame that cannot be read has no answers, and the frame after it none for the
// comparisons, since there is no frame before it to compare with. With --locate the locator
// answers too; with --trigger the capture trigger is fed every frame at its time
// (frame_clock.h), and keeps its memory across the frames in a work buffer of the run.
#ifndef _WIN32
#include <signal.h>  // sigaction
#endif

#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ask/commands.h"
#include "ask/dump_tally.h"
#include "ask/input_course.h"
#include "ask/library_calls.h"
#include "bizcard_analysis.h"
#include "read/frame_clock.h"
#include "read/frame_source.h"
#include "read/grey_image.h"
#include "read/luma_range.h"
#include "read/native_files.h"
#include "show/deciding_figure.h"
#include "show/interlace_note.h"
#include "show/locate_report.h"
#include "show/motion_report.h"
#include "show/output.h"
#include "show/progress_bar.h"
#include "show/watch_report.h"

namespace bizcard_tool {
namespace {

// Set by SIGINT or SIGTERM while following: the run ends at the next chance, with its
// summary. The handler is taken back at once, so a second signal ends the tool outright.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void RequestStop(int /*signal*/) {
  stopRequested = 1;
}

#ifdef _WIN32
// Ctrl-C and Ctrl-Break in a console arrive as SIGINT and SIGBREAK; the C library resets the
// handler before it calls it, as SA_RESETHAND does.
void CatchStopSignals() {
  for (const int signal : {SIGINT, SIGBREAK}) {
    std::signal(signal, RequestStop);
  }
}
#else
void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM}) {
    // An ignored signal stays ignored: a shell starts background jobs so, for Ctrl-C to
    // leave them alone.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
      sigaction(signal, &action, nullptr);
    }
  }
}
#endif

constexpr int32_t kNoAnswer = -1;     // not asked: no frame before it to compare with
constexpr int32_t kCannotJudge = -2;  // asked, and the status was not BIZCARD_JUDGED

struct FrameAnswers {
  int32_t in = kNoAnswer;
  int32_t change = kNoAnswer;
  int32_t still = kNoAnswer;
  int32_t locate = kNoAnswer;   // with --locate only
  size_t cards = 0;             // cards the locator found
  int32_t trigger = kNoAnswer;  // with --trigger: the state, or kCannotJudge
};

// A frame at which the trigger answered ready.
struct Fire {
  long long frame;
  int64_t timeMs;
};

struct Run {
  long long from;
  long long to;
  long long stillFrom;  // -1 when the picture does not settle within the run
};

const char* AnswerText(int32_t answer) {
  return answer == kNoAnswer ? "-" : answer == kCannotJudge ? "?" : answer != 0 ? "1" : "0";
}

template <class Result>
int32_t AnswerOf(const Result& result) {
  return result.status == BIZCARD_JUDGED ? result.answer : kCannotJudge;
}

std::string MembersOrNull(bool present, const std::string& members) {
  return present ? "{" + members + "}" : "null";
}

// Runs of consecutive frames whose `answer` is yes, none yet marked still.
std::vector<Run> YesRuns(const std::vector<FrameAnswers>& frames, int32_t FrameAnswers::*answer) {
  std::vector<Run> runs;
  const auto count = static_cast<long long>(frames.size());
  for (long long i = 0; i < count;) {
    if (frames[i].*answer != 1) {
      ++i;
      continue;
    }
    long long end = i;
    while (end + 1 < count && frames[end + 1].*answer == 1) {
      ++end;
    }
    runs.push_back({i, end, -1});
    i = end + 1;
  }
  return runs;
}

// Runs of frames with a card, each with the frame from which the picture stays still to
// the run's end.
std::vector<Run> CardRuns(const std::vector<FrameAnswers>& frames) {
  std::vector<Run> runs = YesRuns(frames, &FrameAnswers::in);
  for (Run& run : runs) {
    for (long long k = run.to; k >= run.from && frames[k].still == 1; --k) {
      run.stillFrom = k;
    }
  }
  return runs;
}

std::string FrameSpan(const Run& run) {
  return run.from == run.to ? std::to_string(run.from)
                            : std::to_string(run.from) + "-" + std::to_string(run.to);
}

// Frames with an answer that could not be judged.
long long CannotJudgeCount(const std::vector<FrameAnswers>& frames) {
  long long count = 0;
  for (const FrameAnswers& f : frames) {
    count += f.in == kCannotJudge || f.change == kCannotJudge || f.still == kCannotJudge ||
                     f.locate == kCannotJudge || f.trigger == kCannotJudge
                 ? 1
                 : 0;
  }
  return count;
}

// With --locate: the runs of frames where the locator found a card, in JSON or as a line.
std::string LocateSummary(const std::vector<FrameAnswers>& frames, bool json) {
  const std::vector<Run> runs = YesRuns(frames, &FrameAnswers::locate);
  std::string out = json ? ",\"locateRuns\":[" : "";
  std::string spans;
  for (size_t i = 0; i < runs.size(); ++i) {
    out += json ? std::string(i > 0 ? "," : "") + "{\"from\":" + std::to_string(runs[i].from) +
                      ",\"to\":" + std::to_string(runs[i].to) + "}"
                : "";
    spans += spans.empty() ? "" : ", ";
    spans += FrameSpan(runs[i]);
  }
  if (json) {
    return out + "]";
  }
  if (runs.empty()) {
    return "  the locator found no card in any frame\n";
  }
  return std::string("  the locator found cards in frame") +
         (runs.size() == 1 && runs[0].from == runs[0].to ? " " : "s ") + spans + "\n";
}

// With --trigger: the frames it fired at, with their times, in JSON or as a line.
std::string TriggerSummary(const std::vector<Fire>& fires, bool json) {
  std::string out = json ? ",\"triggerFires\":[" : "";
  std::string spans;
  for (size_t i = 0; i < fires.size(); ++i) {
    const std::string frame = std::to_string(fires[i].frame);
    const std::string ms = std::to_string(fires[i].timeMs);
    if (json) {
      out += i > 0 ? ",{\"frame\":" : "{\"frame\":";
      out += frame;
      out += ",\"timeMs\":";
      out += ms;
      out += "}";
    }
    spans += spans.empty() ? "" : ", ";
    spans += frame;
    spans += " (";
    spans += ms;
    spans += " ms)";
  }
  if (json) {
    return out + "]";
  }
  if (fires.empty()) {
    return "  the trigger never fired\n";
  }
  return std::string("  the trigger fired at frame") + (fires.size() == 1 ? " " : "s ") + spans +
         "\n";
}

void PrintSummary(const std::vector<FrameAnswers>& frames, long long unanswered, bool json,
                  bool locate, const std::vector<Fire>* fires) {
  const std::vector<Run> cards = CardRuns(frames);
  const std::vector<Run> changes = YesRuns(frames, &FrameAnswers::change);
  const long long cannotJudge = CannotJudgeCount(frames);
  const std::string located = (locate ? LocateSummary(frames, json) : "") +
                              (fires != nullptr ? TriggerSummary(*fires, json) : "");
  if (json) {
    std::string out = "{\"summary\":{\"frames\":" + std::to_string(frames.size()) +
                      ",\"unanswered\":" + std::to_string(unanswered) +
                      ",\"cannotJudge\":" + std::to_string(cannotJudge) + ",\"cardRuns\":[";
    for (size_t i = 0; i < cards.size(); ++i) {
      out += i > 0 ? "," : "";
      out += "{\"from\":" + std::to_string(cards[i].from) +
             ",\"to\":" + std::to_string(cards[i].to) + ",\"stillFrom\":" +
             (cards[i].stillFrom < 0 ? "null" : std::to_string(cards[i].stillFrom)) + "}";
    }
    out += "],\"changeRuns\":[";
    for (size_t i = 0; i < changes.size(); ++i) {
      out += i > 0 ? "," : "";
      out += "{\"from\":" + std::to_string(changes[i].from) +
             ",\"to\":" + std::to_string(changes[i].to) + "}";
    }
    std::printf("%s]%s}}\n", out.c_str(), located.c_str());
    return;
  }
  std::printf("summary: %zu frames", frames.size());
  if (unanswered > 0) {
    std::printf(", %lld without answers", unanswered);
  }
  if (cannotJudge > 0) {
    std::printf(", %lld with answers that cannot be judged", cannotJudge);
  }
  std::printf("\n");
  if (cards.empty()) {
    std::printf("  no card in any frame\n");
  }
  for (const Run& run : cards) {
    if (run.from == run.to) {
      std::printf("  card present in frame %lld", run.from);
    } else {
      std::printf("  card present from frame %lld to %lld", run.from, run.to);
    }
    if (run.stillFrom >= 0) {
      std::printf(", still from %lld\n", run.stillFrom);
    } else {
      std::printf(", not still\n");
    }
  }
  if (changes.empty()) {
    std::printf("  the picture never changed\n");
  } else {
    std::string spans;
    for (const Run& run : changes) {
      spans += spans.empty() ? "" : ", ";
      spans += FrameSpan(run);
    }
    std::printf("  picture changed at frame%s %s\n",
                changes.size() == 1 && changes[0].from == changes[0].to ? "" : "s", spans.c_str());
  }
  std::fputs(located.c_str(), stdout);
}

// One frame's analyses, for its line and its JSON object.
struct FrameResults {
  long long index = 0;
  std::string label;
  LumaNote luma;
  Interlace interlace = Interlace::kUndeclared;
  int width = 0;
  int height = 0;
  bizcard_presence_result presence{};
  bizcard_compare_result change{};
  bizcard_compare_result still{};
  bool compared = false;
  bizcard_locate_result locate{};  // with --locate
  bool located = false;
  bizcard_trigger_result trigger{};  // with --trigger
  bool triggered = false;
  int64_t timeMs = 0;  // the frame's time, with --trigger
  FrameAnswers answers;
};

// "  in: no card" or "  in: cannot judge: REASON", then with --explain the figures.
template <class Result>
std::string AnswerBlock(const char* name, const char* word, const Result& result,
                        const FrameResults& f, const std::string& figures, bool explain) {
  const bool judged = result.status == BIZCARD_JUDGED;
  if (judged && !explain) {
    return "";
  }
  return std::string("  ") + name + ": " +
         (judged ? word : CannotJudgeAnswer(result.status, f.width, f.height)) + "\n" +
         (explain ? figures : "");
}

// The locator's column: "  locate 1 (2)" with the cards found, "  locate 0", "  locate ?".
std::string LocateColumn(const FrameResults& f) {
  if (!f.located) {
    return "";
  }
  const int32_t answer = f.answers.locate;
  return std::string("  locate ") + AnswerText(answer) +
         (answer == 1 ? " (" + std::to_string(f.answers.cards) + ")" : "");
}

void PrintFrame(const ToolOptions& options, const FrameResults& f) {
  const bool compared = f.compared;
  if (options.json) {
    const std::string locate =
        (f.located ? ",\"locate\":{" + LocateJsonMembers(f.locate) + "}" : "") +
        (f.triggered ? ",\"trigger\":{" + TriggerJsonMembers(f.trigger, f.timeMs) + "}" : "");
    std::printf(
        "{\"frame\":%lld,\"source\":%s%s%s,\"in\":{%s},\"change\":%s,\"still\":%s%s}\n", f.index,
        JsonString(f.label).c_str(), LumaJsonMember(f.luma).c_str(),
        InterlaceJsonMember(f.interlace).c_str(), PresenceJsonMembers(f.presence).c_str(),
        MembersOrNull(compared, ComparisonJsonMembers(Comparison::kChange, f.change)).c_str(),
        MembersOrNull(compared, ComparisonJsonMembers(Comparison::kStill, f.still)).c_str(),
        locate.c_str());
    return;
  }
  const FrameAnswers& now = f.answers;
  const std::string line = "frame " + std::to_string(f.index) + "  in " + AnswerText(now.in) +
                           "  change " + AnswerText(now.change) + "  still " +
                           AnswerText(now.still) + LocateColumn(f) +
                           (f.triggered ? TriggerColumn(f.trigger, f.timeMs) : "") + "  " + f.label;
  const bool explain = options.explain;
  std::string text = explain ? ExplainLuma(f.luma, "  ") + ExplainInterlace(f.interlace, "  ") : "";
  text += AnswerBlock("in", PresenceWord(f.presence.answer), f.presence, f,
                      ExplainPresence(f.presence, "    "), explain);
  if (compared) {
    text += AnswerBlock("change", ComparisonWord(Comparison::kChange, f.change), f.change, f,
                        ExplainComparison(Comparison::kChange, f.change, "    "), explain);
    text += AnswerBlock("still", ComparisonWord(Comparison::kStill, f.still), f.still, f,
                        ExplainComparison(Comparison::kStill, f.still, "    "), explain);
  }
  if (f.located) {
    const std::string word = f.locate.answer != 0 ? CardCount(f.locate.card_count) : "no card";
    text += AnswerBlock(
        "locate", word.c_str(), f.locate, f,
        CardLines(f.locate, "    ") + ExplainLocate(f.locate, options.limits, "    "), explain);
  }
  if (f.triggered) {
    const std::string word =
        std::string(TriggerStateName(f.trigger.state)) + " at " + std::to_string(f.timeMs) + " ms";
    text += AnswerBlock("trigger", word.c_str(), f.trigger, f, ExplainTrigger(f.trigger, "    "),
                        explain);
  }
  PrintAnswer(stdout, line, text);
}

// Change and stillness against the frame before; false when the sizes differ, which is
// trouble of its own (named on standard error) rather than an answer.
bool Compare(const GreyFrame& frame, const GreyFrame& previous, const char* target,
             FrameResults* f) {
  AskComparison(Comparison::kChange, frame, previous, target, &f->change);
  if (f->change.status == BIZCARD_SIZE_MISMATCH) {
    ReportError(f->label, "frame size " + std::to_string(frame.width) + "x" +
                              std::to_string(frame.height) + " differs from the frame before (" +
                              std::to_string(previous.width) + "x" +
                              std::to_string(previous.height) + ")");
    return false;
  }
  AskComparison(Comparison::kStill, frame, previous, target, &f->still);
  f->answers.change = AnswerOf(f->change);
  f->answers.still = AnswerOf(f->still);
  f->compared = true;
  return true;
}

struct WatchState {
  bool trouble = false;   // a source, a frame, a bitmap or the output failed
  bool unjudged = false;  // some answer could not be judged
  bool stop = false;      // the run cannot go on (a frame without a time for the trigger)
  bool anyCard = false;
  long long unanswered = 0;
  std::vector<FrameAnswers> answers;
  GreyFrame previous;
  bool havePrevious = false;
  std::vector<bizcard_box> boxes;
  std::vector<bizcard_card> cards;  // with --locate
  TriggerRun trigger;               // with --trigger, and its clock and fires
  FrameClock clock;
  std::vector<Fire> fires;
  DumpTally tally;
  WatchReport report;  // filled only with --report
};

// A frame or source that could not be read: named, and with --json an object of its own.
// `isFrame` when it stands for a frame of the sequence, which then has no answers.
void RecordTrouble(const ToolOptions& options, const std::string& label, const std::string& reason,
                   bool isFrame, WatchState* state) {
  const std::string frame =
      isFrame ? "\"frame\":" + std::to_string(state->answers.size()) + "," : "";
  ReportInputTrouble(options, label, frame + "\"source\":" + JsonString(label), reason);
  if (options.report && isFrame) {
    AddReportGap(&state->report, label, reason);
  }
  state->trouble = true;
  state->havePrevious = false;
  if (isFrame) {
    state->answers.push_back({});
    ++state->unanswered;
  }
}

// The frame's time: its index under --fps or its stream's rate. False, with the reason
// named, when it has none: the trigger's answers would be for another clock than the one
// asked about, so the run ends there.
bool TimeOf(const ToolOptions& options, const std::string& label, const GreyFrame& frame,
            long long index, WatchState* state, int64_t* timeMs) {
  const bool given = IsDeclared(options.fpsRate);
  const FrameRate rate = given ? options.fpsRate : frame.rate;
  std::string problem;
  if (!IsDeclared(rate)) {
    problem =
        "no frame rate for the trigger's clock: the frame's source declares none (a "
        "stream's F tag); give --fps";
  } else if (!given && !RateProblem(rate).empty()) {
    problem = "the stream's frame rate F" + std::to_string(rate.numerator) + ":" +
              std::to_string(rate.denominator) + " gives no frame times (" + RateProblem(rate) +
              "); give --fps";
  } else if (!FrameTimeMs(&state->clock, rate, index, timeMs)) {
    problem = "the frame's time passes what the trigger's clock can hold";
  }
  if (problem.empty()) {
    return true;
  }
  ReportInputTrouble(options, label,
                     "\"frame\":" + std::to_string(index) + ",\"source\":" + JsonString(label),
                     problem);
  state->trouble = true;
  state->stop = true;
  return false;
}

// The capture trigger fed the frame at its time (TimeOf).
void AskTrigger(const ToolOptions& options, const GreyFrame& frame, FrameResults* f,
                WatchState* state) {
  FeedTrigger(&state->trigger, frame, f->timeMs, options.limits, options.motionLimits, &f->trigger);
  f->triggered = true;
  const bool judged = f->trigger.status == BIZCARD_JUDGED;
  f->answers.trigger = judged ? f->trigger.state : kCannotJudge;
  if (judged && f->trigger.state == BIZCARD_TRIGGER_READY) {
    state->fires.push_back({f->index, f->timeMs});
  }
}

// Presence, change and stillness for one frame read from the source, along the course
// every input takes (input_course.h): luma, dump folder, asked, refusal, answer, tally.
void AnswerFrame(const ToolOptions& options, LumaMode lumaMode, const std::string& label,
                 GreyFrame* frame, WatchState* state) {
  FrameResults f;
  f.index = static_cast<long long>(state->answers.size());
  f.label = label;
  if (options.trigger && !TimeOf(options, label, *frame, f.index, state, &f.timeMs)) {
    return;
  }
  f.luma = PrepareLuma(lumaMode, frame);
  f.interlace = frame->interlace;
  f.width = frame->width;
  f.height = frame->height;
  const DumpPlace place = OpenDumpPlace(options, f.index, false);
  const char* const target = DumpTarget(options, place);
  AskPresence(*frame, target, &state->boxes, &f.presence);
  bool started = f.presence.outcome != BIZCARD_PRESENCE_NOT_STARTED;
  if (options.locate) {
    AskLocate(*frame, target, options.limits, &state->cards, &f.locate);
    f.located = true;
    f.answers.locate = AnswerOf(f.locate);
    f.answers.cards = f.locate.card_count;
    started = started || f.locate.status == BIZCARD_JUDGED || f.locate.status == BIZCARD_NO_MEMORY;
  }
  CloseDumpPlace(place, started, &state->tally);
  f.answers.in = AnswerOf(f.presence);
  if (state->havePrevious && !Compare(*frame, state->previous, target, &f)) {
    state->trouble = true;
  }
  if (options.trigger) {
    AskTrigger(options, *frame, &f, state);
  }
  const FrameAnswers& now = f.answers;
  state->anyCard = state->anyCard || now.in == 1 || now.locate == 1;
  state->unjudged = state->unjudged || now.in == kCannotJudge || now.change == kCannotJudge ||
                    now.still == kCannotJudge || now.locate == kCannotJudge ||
                    now.trigger == kCannotJudge;
  state->answers.push_back(now);
  if (options.report) {
    AddReportFrame(&state->report, label, *frame, f.presence, f.compared ? &f.change : nullptr,
                   f.compared ? &f.still : nullptr, f.located ? &f.locate : nullptr, options.limits,
                   f.triggered ? &f.trigger : nullptr, f.timeMs);
  }
  PrintFrame(options, f);
  CountDumps(&state->tally, f.presence);
  CountDumps(&state->tally, f.change);
  CountDumps(&state->tally, f.still);
  CountDumps(&state->tally, f.locate);
  // A frame the library would not take is no frame before for the next one.
  state->havePrevious = f.presence.outcome != BIZCARD_PRESENCE_NOT_STARTED;
  if (state->havePrevious) {
    std::swap(state->previous, *frame);
  }
}

// The end of `watch --report`: the page written to options.reportPath, or the failure
// named on standard error (and false).
bool FinishWatchReport(const ToolOptions& options, const WatchReport& report) {
  std::string reason;
  if (WriteWatchReport(report, options.operands, options.reportPath, &reason)) {
    return true;
  }
  ReportError(options.reportPath, reason);
  return false;
}

// Opens the sources (naming what they pass over) and the dump directory, and with --follow
// sets the last source up to wait for more. False, with the trouble named, when the run
// cannot start.
bool StartWatch(const ToolOptions& options, FrameSource* source, Follow* follow) {
  std::string badPath;
  std::string reason;
  if (!OpenFrameSource(options.operands, source, &badPath, &reason)) {
    ReportInputTrouble(options, badPath, "\"command\":\"watch\",\"source\":" + JsonString(badPath),
                       reason);
    return false;
  }
  for (const SourceNote& note : source->notes) {
    ReportError(note.path, note.note);
  }
  // A directory's images declare no rate: without --fps no frame of it would have a time.
  if (options.trigger && !IsDeclared(options.fpsRate)) {
    for (const std::string& operand : options.operands) {
      FileFacts facts;
      if (operand != "-" && StatName(operand, &facts) && facts.directory) {
        ReportInputTrouble(options, operand,
                           "\"command\":\"watch\",\"source\":" + JsonString(operand),
                           "--trigger needs --fps for a directory of images: they declare no "
                           "frame rate");
        return false;
      }
    }
  }
  if (options.dumps && !PrepareDumpDirectory(options.dumpsDir, &reason)) {
    ReportError(options.dumpsDir, reason);
    return false;
  }
  if (options.follow) {
    follow->idleSeconds = options.idleSeconds;
    follow->interrupted = &stopRequested;
    source->follow = follow;
    source->knownLength = -1;  // a growing file has no length to show progress against
    CatchStopSignals();
  }
  return true;
}

// Every frame of the sources, each answered or named as trouble, until they end, the
// output fails or the run is interrupted.
void AnswerFrames(const ToolOptions& options, FrameSource* source, WatchState* state) {
  const LumaMode lumaMode = LumaModeOf(options.luma);
  ProgressBar progress;
  progress.shown = source->knownLength > 0 && IsTerminal(stderr);
  GreyFrame frame;
  std::string label;
  std::string reason;
  while (FlushOutput() && stopRequested == 0 && !state->stop) {
    progress.total = source->knownLength;
    DrawProgress(progress, static_cast<long long>(state->answers.size()));
    reason.clear();
    const SourceStep step = NextFrame(source, &frame, &label, &reason);
    if (step == SourceStep::kEnd) {
      break;
    }
    ClearProgress(progress);
    if (step == SourceStep::kTrouble) {
      RecordTrouble(options, label, reason, !source->troubleWithoutFrame, state);
    } else {
      AnswerFrame(options, lumaMode, label, &frame, state);
    }
  }
  ClearProgress(progress);
}

}  // namespace

int RunWatch(const ToolOptions& options) {
  FrameSource source;
  Follow follow;
  if (!StartWatch(options, &source, &follow)) {
    return kExitTrouble;
  }
  WatchState state;
  AnswerFrames(options, &source, &state);
  CloseFrameSource(&source);
  PrintSummary(state.answers, state.unanswered, options.json, options.locate,
               options.trigger ? &state.fires : nullptr);
  if (!ReportDumps(options, state.tally)) {
    state.trouble = true;
  }
  if (options.report && !FinishWatchReport(options, state.report)) {
    state.trouble = true;
  }
  // A fire is the answer a trigger run is for, whatever the band-based analyses could judge.
  if (state.trouble) {
    return kExitTrouble;
  }
  if (!state.fires.empty()) {
    return kExitYes;
  }
  return state.unjudged ? kExitTrouble : state.anyCard ? kExitYes : kExitNo;
}

}  // namespace bizcard_tool
