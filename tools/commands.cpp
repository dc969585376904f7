// commands.cpp -- `bizcard in`, `bizcard change` and `bizcard still`
#include "commands.h"

#include <cstdio>
#include <filesystem>

#include "grey_image.h"
#include "overlay.h"

namespace bizcard_tool {

// Carries out the single-shot commands: load grey frames, run a bizcard analysis on them, print
// the verdict and turn it into an exit status. RunIn judges its operands one at a time and carries
// on past a bad file, while RunComparison needs two readable frames of equal size and gives up
// otherwise. Both load through LoadFrame and have the dump directory made before any analysis is
// pointed at it. Results go to standard output and failures to standard error; standard output is
// flushed before each failure line, so the two keep their order when they share a terminal.
void ReportError(const std::string& subject, const std::string& reason) {
  std::fflush(stdout);
  std::fprintf(stderr, "bizcard: %s: %s\n", subject.c_str(), reason.c_str());
}

bool PrepareDumpDirectory(const std::string& dir, std::string* reason) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The outcome is judged by whether the directory exists afterwards, not by `ec`, so one that was
  // already there counts as success. `ec` only adds detail to the message.
  if (!std::filesystem::is_directory(dir)) {
    *reason = "cannot create dump directory" + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  return true;
}

bizcard::DumpTarget DumpTargetFor(const ToolOptions& options, const std::string& dir) {
  if (!options.dumps) {
    return bizcard::kDumpsNowhere;
  }
  // The target holds a bare pointer into `dir`, so the caller's string must stay alive and
  // unchanged until the analysis returns. Passing a temporary would leave it dangling.
  return bizcard::DumpTarget{bizcard::DumpMode::kDirectory, dir.c_str()};
}

std::string IndexedDumpDirectory(const std::string& root, long long index) {
  char name[32];
  // Pads to at least six digits so that names sort in index order: 12 gives "000012". Larger
  // numbers simply grow longer, and 32 bytes hold any long long.
  std::snprintf(name, sizeof name, "%06lld", index);
  return (std::filesystem::path(root) / name).string();
}

namespace {

// Loads a frame and checks that the analyses will take its size; reports what went wrong.
bool LoadFrame(const std::string& path, GreyFrame* frame) {
  std::string reason;
  if (!LoadGreyImage(path, frame, &reason)) {
    ReportError(path, reason);
    return false;
  }
  // The size is known only after loading. An empty reason means that the size is accepted.
  reason = RefusedSizeReason(frame->width, frame->height);
  if (!reason.empty()) {
    ReportError(path, reason);
    return false;
  }
  return true;
}

}  // namespace

int RunIn(const ToolOptions& options) {
  bool trouble = false;
  bool anyNo = false;
  // With several files each gets its own dump folder, so none overwrites another's.
  const bool perFileDumps = options.operands.size() > 1;
  if (options.dumps) {
    std::string reason;
    // Without the root directory no file could be dumped, so this ends the whole run, unlike the
    // per-file failures below.
    if (!PrepareDumpDirectory(options.dumpsDir, &reason)) {
      ReportError(options.dumpsDir, reason);
      return kExitTrouble;
    }
  }
  for (size_t i = 0; i < options.operands.size(); ++i) {
    const std::string& path = options.operands[i];
    GreyFrame frame;
    if (!LoadFrame(path, &frame)) {
      trouble = true;
      continue;
    }
    std::string dumpDir = options.dumpsDir;
    if (options.dumps && perFileDumps) {
      // The index is the operand's position, and files that failed to load still use up a number.
      // If the first of three files is unreadable, the others dump into 000001 and 000002.
      dumpDir = IndexedDumpDirectory(options.dumpsDir, static_cast<long long>(i));
      std::string reason;
      if (!PrepareDumpDirectory(dumpDir, &reason)) {
        ReportError(dumpDir, reason);
        trouble = true;
        continue;
      }
    }
    bizcard::PresenceFigures figures{};
    const int32_t verdict = bizcard::AnalyzePresence(frame.pixels.data(), frame.width, frame.height,
                                                     DumpTargetFor(options, dumpDir), &figures);
    // JSON output replaces the text line and also the explanation, so `explain` has no effect
    // here.
    if (options.json) {
      std::printf("{\"command\":\"in\",\"file\":%s,%s}\n", JsonString(path).c_str(),
                  PresenceJsonMembers(figures).c_str());
    } else {
      std::printf("%s: %d (%s)\n", path.c_str(), verdict, PresenceWord(verdict));
      if (options.explain) {
        std::fputs(ExplainPresence(figures, "  ").c_str(), stdout);
      }
    }
    std::fflush(stdout);
    // Noted before the overlay is written, so a failed overlay adds trouble without losing the
    // verdict.
    anyNo = anyNo || verdict == 0;
    if (options.overlay) {
      std::string reason;
      if (!WriteOverlayPng(options.overlayPath, frame, figures, &reason)) {
        ReportError(options.overlayPath, reason);
        trouble = true;
      }
    }
  }
  // Trouble outranks a "no", and a "no" outranks "yes": verdicts 1 and 0 plus one unreadable file
  // give kExitTrouble, without that file kExitNo.
  return trouble ? kExitTrouble : anyNo ? kExitNo : kExitYes;
}

int RunComparison(const ToolOptions& options, Comparison kind) {
  // Both operands are read unchecked, so the caller must have made sure there are at least two.
  const std::string& currentPath = options.operands[0];
  const std::string& previousPath = options.operands[1];
  GreyFrame current;
  GreyFrame previous;
  // Both are read even when the first fails, so every bad file is named at once.
  const bool currentOk = LoadFrame(currentPath, &current);
  const bool previousOk = LoadFrame(previousPath, &previous);
  if (!currentOk || !previousOk) {
    return kExitTrouble;
  }
  // The analyses get one width and height for both pixel buffers, so frames of different sizes
  // must not get past this point.
  if (current.width != previous.width || current.height != previous.height) {
    ReportError(currentPath + ", " + previousPath,
                "sizes of CURRENT and PREVIOUS differ (" + std::to_string(current.width) + "x" +
                    std::to_string(current.height) + " and " + std::to_string(previous.width) +
                    "x" + std::to_string(previous.height) + ")");
    return kExitTrouble;
  }
  // Made only once both frames are accepted, so a refused pair creates no directory.
  if (options.dumps) {
    std::string reason;
    if (!PrepareDumpDirectory(options.dumpsDir, &reason)) {
      ReportError(options.dumpsDir, reason);
      return kExitTrouble;
    }
  }
  bizcard::CompareFigures figures{};
  const bizcard::DumpTarget target = DumpTargetFor(options, options.dumpsDir);
  const int32_t verdict =
      kind == Comparison::kChange
          ? bizcard::AnalyzeChange(current.pixels.data(), previous.pixels.data(), current.width,
                                   current.height, target, &figures)
          : bizcard::AnalyzeStill(current.pixels.data(), previous.pixels.data(), current.width,
                                  current.height, target, &figures);
  if (options.json) {
    std::printf("{\"command\":\"%s\",\"current\":%s,\"previous\":%s,%s}\n", options.command.c_str(),
                JsonString(currentPath).c_str(), JsonString(previousPath).c_str(),
                ComparisonJsonMembers(kind, figures).c_str());
  } else {
    std::printf("%s vs %s: %d (%s)\n", currentPath.c_str(), previousPath.c_str(), verdict,
                ComparisonWord(kind, figures));
    if (options.explain) {
      std::fputs(ExplainComparison(kind, figures, "  ").c_str(), stdout);
    }
  }
  // Any nonzero verdict is a "yes" for both kinds of comparison.
  return verdict != 0 ? kExitYes : kExitNo;
}

}  // namespace bizcard_tool
