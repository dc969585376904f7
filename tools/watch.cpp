// watch.cpp -- `bizcard watch`: the host's loop over a sequence of frames
//
// For every frame: presence on the frame, change and stillness against the frame before.
// A frame that cannot be read has no answers, and the frame after it none for the
// comparisons, since there is no frame before it to compare with.
#ifndef _WIN32
#include <signal.h>  // sigaction
#endif

#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bizcard_analysis.h"
#include "commands.h"
#include "frame_source.h"
#include "grey_image.h"
#include "luma_range.h"
#include "native_files.h"
#include "watch_report.h"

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

constexpr int32_t kNoAnswer = -1;

struct FrameAnswers {
  int32_t in = kNoAnswer;
  int32_t change = kNoAnswer;
  int32_t still = kNoAnswer;
};

struct Run {
  long long from;
  long long to;
  long long stillFrom;  // -1 when the picture does not settle within the run
};

// A one-line bar on standard error, redrawn in place; cleared before anything is printed.
struct Progress {
  bool shown = false;
  long long total = 0;
};

void ClearProgress(const Progress& progress) {
  if (progress.shown) {
    std::fputs("\r\033[K", stderr);
  }
}

void DrawProgress(const Progress& progress, long long done) {
  if (!progress.shown) {
    return;
  }
  constexpr int kWidth = 30;
  const long long filled = progress.total > 0 ? done * kWidth / progress.total : 0;
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) {
    bar[i] = i < filled ? '#' : '.';
  }
  bar[kWidth] = '\0';
  std::fprintf(stderr, "\r[%s] %lld/%lld", bar, done, progress.total);
  std::fflush(stderr);
}

const char* AnswerText(int32_t answer) {
  return answer == kNoAnswer ? "-" : answer != 0 ? "1" : "0";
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

void PrintSummary(const std::vector<FrameAnswers>& frames, long long unanswered, bool json) {
  const std::vector<Run> cards = CardRuns(frames);
  const std::vector<Run> changes = YesRuns(frames, &FrameAnswers::change);
  if (json) {
    std::string out = "{\"summary\":{\"frames\":" + std::to_string(frames.size()) +
                      ",\"unanswered\":" + std::to_string(unanswered) + ",\"cardRuns\":[";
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
    std::printf("%s]}}\n", out.c_str());
    return;
  }
  std::printf("summary: %zu frames", frames.size());
  if (unanswered > 0) {
    std::printf(", %lld without answers", unanswered);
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
}

}  // namespace

int RunWatch(const ToolOptions& options) {
  FrameSource source;
  std::string badPath;
  std::string reason;
  if (!OpenFrameSource(options.operands, &source, &badPath, &reason)) {
    ReportError(badPath, reason);
    PrintJsonError(options, "\"command\":\"watch\",\"source\":" + JsonString(badPath), reason);
    return kExitTrouble;
  }
  for (const SourceNote& note : source.notes) {
    ReportError(note.path, note.note);
  }
  if (options.dumps && !PrepareDumpDirectory(options.dumpsDir, &reason)) {
    ReportError(options.dumpsDir, reason);
    return kExitTrouble;
  }
  const LumaMode lumaMode = LumaModeOf(options.luma);
  Follow follow;
  if (options.follow) {
    follow.idleSeconds = options.idleSeconds;
    follow.interrupted = &stopRequested;
    source.follow = &follow;
    source.knownLength = -1;  // a growing file has no length to show progress against
    CatchStopSignals();
  }
  Progress progress;
  progress.shown = source.knownLength > 0 && IsTerminal(stderr);

  bool trouble = false;
  bool anyCard = false;
  long long unanswered = 0;
  std::vector<FrameAnswers> answers;
  GreyFrame previous;
  bool havePrevious = false;
  GreyFrame frame;
  std::string label;
  std::vector<bizcard_box> boxes;
  DumpTally tally;
  WatchReport report;  // filled only with --report
  for (long long index = 0; FlushOutput(); ++index) {
    progress.total = source.knownLength;
    DrawProgress(progress, index);
    reason.clear();
    if (stopRequested != 0) {
      break;
    }
    const SourceStep step = NextFrame(&source, &frame, &label, &reason);
    if (step == SourceStep::kEnd) {
      break;
    }
    ClearProgress(progress);

    std::string dumpDir;
    std::vector<std::string> made;
    bool dumpsReady = true;
    std::string dumpReason;
    if (step == SourceStep::kFrame && options.dumps) {
      dumpDir = IndexedDumpDirectory(options.dumpsDir, index);
      dumpsReady = PrepareDumpDirectory(dumpDir, &dumpReason, &made);
    }
    const char* const target = dumpsReady ? DumpDirectoryFor(options, dumpDir) : nullptr;
    bizcard_presence_result presence{};
    LumaNote luma;
    if (step == SourceStep::kFrame) {
      luma = PrepareLuma(lumaMode, &frame);
      AskPresence(frame, target, &boxes, &presence);
      if (presence.outcome == BIZCARD_PRESENCE_NOT_STARTED) {
        RemoveMadeDirectories(made);
        reason = RefusalReason(presence.status, frame.width, frame.height);
        // Every frame of a stream has the same size: one message for all of them.
        if (source.inStream) {
          SkipRestOfStream(&source);
          label = source.streamPath;
        }
      }
    }
    if (!reason.empty()) {
      ReportError(label, reason);
      PrintJsonError(options,
                     "\"frame\":" + std::to_string(index) + ",\"source\":" + JsonString(label),
                     reason);
      if (options.report) {
        AddReportGap(&report, label, reason);
      }
      reason.clear();
      trouble = true;
      havePrevious = false;
      answers.push_back({});
      ++unanswered;
      continue;
    }
    if (options.dumps) {
      CountFolder(&tally, dumpsReady, dumpDir, dumpReason);
    }

    FrameAnswers now;
    now.in = presence.answer;
    anyCard = anyCard || now.in == 1;
    bizcard_compare_result change{};
    bizcard_compare_result still{};
    bool compared = false;
    if (havePrevious) {
      AskComparison(Comparison::kChange, frame, previous, target, &change);
      if (change.status == BIZCARD_SIZE_MISMATCH) {
        ReportError(label, "frame size " + std::to_string(frame.width) + "x" +
                               std::to_string(frame.height) + " differs from the frame before (" +
                               std::to_string(previous.width) + "x" +
                               std::to_string(previous.height) + ")");
        trouble = true;
      } else {
        AskComparison(Comparison::kStill, frame, previous, target, &still);
        now.change = change.answer;
        now.still = still.answer;
        compared = true;
      }
    }
    answers.push_back(now);
    if (options.report) {
      AddReportFrame(&report, label, frame, presence, compared ? &change : nullptr,
                     compared ? &still : nullptr);
    }

    if (options.json) {
      std::printf(
          "{\"frame\":%lld,\"source\":%s%s,\"in\":{%s},\"change\":%s,\"still\":%s}\n", index,
          JsonString(label).c_str(), LumaJsonMember(luma).c_str(),
          PresenceJsonMembers(presence).c_str(),
          MembersOrNull(compared, ComparisonJsonMembers(Comparison::kChange, change)).c_str(),
          MembersOrNull(compared, ComparisonJsonMembers(Comparison::kStill, still)).c_str());
    } else {
      std::printf("frame %lld  in %s  change %s  still %s  %s\n", index, AnswerText(now.in),
                  AnswerText(now.change), AnswerText(now.still), label.c_str());
      if (options.explain) {
        std::fputs(ExplainLuma(luma, "  ").c_str(), stdout);
        std::printf("  in: %s\n%s", PresenceWord(now.in),
                    ExplainPresence(presence, "    ").c_str());
        if (compared) {
          std::printf("  change: %s\n%s", ComparisonWord(Comparison::kChange, change),
                      ExplainComparison(Comparison::kChange, change, "    ").c_str());
          std::printf("  still: %s\n%s", ComparisonWord(Comparison::kStill, still),
                      ExplainComparison(Comparison::kStill, still, "    ").c_str());
        }
      }
    }
    tally.written += presence.dumps_written + change.dumps_written + still.dumps_written;
    tally.failed += presence.dumps_failed + change.dumps_failed + still.dumps_failed;
    std::swap(previous, frame);
    havePrevious = true;
  }
  ClearProgress(progress);
  CloseFrameSource(&source);
  PrintSummary(answers, unanswered, options.json);
  if (!ReportDumps(options, tally)) {
    trouble = true;
  }
  if (options.report && !FinishWatchReport(options, report)) {
    trouble = true;
  }
  return trouble ? kExitTrouble : anyCard ? kExitYes : kExitNo;
}

}  // namespace bizcard_tool
