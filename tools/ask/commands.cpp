// commands.cpp -- `bizcard in`, `bizcard change` and `bizcard still`
#include "ask/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ask/dump_tally.h"
#include "ask/library_calls.h"
#include "read/frame_source.h"
#include "read/grey_image.h"
#include "read/luma_range.h"
#include "read/native_files.h"
#include "show/deciding_figure.h"
#include "show/output.h"
#include "show/overlay.h"

namespace bizcard_tool {
// A file of `in`, and whether it was found in a directory rather than named.
struct InFile {
  std::string path;
  bool listed;
};

// The files of `in`: each operand, a directory's image files in its place. A directory
// that cannot be listed or holds no image is reported, as a file that cannot be read is.
std::vector<InFile> InFiles(const ToolOptions& options, bool* trouble) {
  std::vector<InFile> files;
  for (const std::string& operand : options.operands) {
    std::error_code ec;
    if (operand == "-" || !std::filesystem::is_directory(PathFromUtf8(operand), ec)) {
      files.push_back({operand, false});
      continue;
    }
    std::vector<std::string> images;
    std::vector<std::string> skipped;
    std::string reason;
    if (ListImageDirectory(operand, &images, &skipped, &reason)) {
      if (!skipped.empty()) {
        ReportError(operand, SkippedNote(skipped));
      }
      for (std::string& image : images) {
        files.push_back({std::move(image), true});
      }
      if (!images.empty()) {
        continue;
      }
      reason = "no image files in the directory";
    }
    ReportError(operand, reason);
    PrintJsonError(options, "\"command\":\"in\",\"file\":" + JsonString(operand), reason);
    *trouble = true;
  }
  return files;
}

namespace {

// An answer of `in` on the answer stream: "FILE: 1 (card present)" or "FILE: cannot judge:
// REASON", with --explain its figures; with --json one object.
void PrintPresenceAnswer(const ToolOptions& options, const std::string& path,
                         const std::string& input, const LumaNote& luma, const GreyFrame& frame,
                         const bizcard_presence_result& result) {
  std::FILE* const answers = AnswerStream(options);
  if (options.json) {
    std::fprintf(answers, "{%s%s,%s}\n", input.c_str(), LumaJsonMember(luma).c_str(),
                 PresenceJsonMembers(result).c_str());
    return;
  }
  const std::string answer =
      result.status == BIZCARD_JUDGED
          ? std::to_string(result.answer) + " (" + PresenceWord(result.answer) + ")"
          : CannotJudgeAnswer(result.status, frame.width, frame.height);
  PrintAnswer(answers, path + ": " + answer,
              options.explain ? ExplainLuma(luma, "  ") + ExplainPresence(result, "  ") : "");
}

struct InRun {
  bool trouble = false;
  bool anyNo = false;
  DumpTally tally;
  std::vector<bizcard_box> boxes;
};

// One file of `in`: read, asked, answered.
void AnswerFile(const ToolOptions& options, const InFile& file, bool perFileDumps, size_t index,
                InRun* run) {
  const std::string& path = file.path;
  const std::string input = "\"command\":\"in\",\"file\":" + JsonString(path);
  GreyFrame frame;
  std::string reason;
  const bool loaded =
      file.listed ? LoadRegularImage(path, &frame, &reason) : LoadGreyImage(path, &frame, &reason);
  if (!loaded) {
    ReportError(path, reason);
    PrintJsonError(options, input, reason);
    run->trouble = true;
    return;
  }
  const LumaNote luma = PrepareLuma(LumaModeOf(options.luma), &frame);
  DumpFolder folder{options.dumpsDir, false};
  bool dumpsReady = true;
  std::string dumpReason;
  if (options.dumps && perFileDumps) {
    dumpsReady = MakeIndexedDumpFolder(options.dumpsDir, static_cast<long long>(index), &folder,
                                       &dumpReason);
  }
  // Asked even without its dump folder: a frame the library refuses is named as such.
  bizcard_presence_result result;
  AskPresence(frame, dumpsReady ? DumpDirectoryFor(options, folder.path) : nullptr, &run->boxes,
              &result);
  const bool started = result.outcome != BIZCARD_PRESENCE_NOT_STARTED;
  if (!started) {
    RemoveDumpFolder(folder);  // a refused frame leaves no folder behind
  } else if (options.dumps && perFileDumps) {
    CountFolder(&run->tally, dumpsReady, folder.path, dumpReason);
  }
  CountDumps(&run->tally, result);
  PrintPresenceAnswer(options, path, input, luma, frame, result);
  run->trouble = run->trouble || result.status != BIZCARD_JUDGED;
  run->anyNo = run->anyNo || result.answer == 0;
  if (options.overlay && started && !WriteOverlay(options.overlayPath, frame, result, &reason)) {
    ReportError(options.overlayPath, reason);
    run->trouble = true;
  }
}

}  // namespace

int RunIn(const ToolOptions& options) {
  InRun run;
  const std::vector<InFile> files = InFiles(options, &run.trouble);
  if (options.overlay && files.size() > 1) {
    ReportError(options.operands[0],
                "--overlay takes one image; the directory holds " + std::to_string(files.size()));
    return kExitTrouble;
  }
  if (options.dumps) {
    std::string reason;
    if (!PrepareDumpDirectory(options.dumpsDir, &reason)) {
      ReportError(options.dumpsDir, reason);
      return kExitTrouble;
    }
  }
  // With several files each gets its own dump folder, so none overwrites another's.
  const bool perFileDumps = files.size() > 1;
  for (size_t i = 0; i < files.size() && FlushOutput(); ++i) {
    AnswerFile(options, files[i], perFileDumps, i, &run);
  }
  if (!ReportDumps(options, run.tally)) {
    run.trouble = true;
  }
  return run.trouble ? kExitTrouble : run.anyNo ? kExitNo : kExitYes;
}

namespace {

// The answer of `change` or `still` on standard output, as `in` prints its own.
void PrintComparisonAnswer(const ToolOptions& options, Comparison kind, const std::string& pair,
                           const std::string& subject, const LumaNote& luma,
                           const GreyFrame (&frames)[2], const bizcard_compare_result& result) {
  if (options.json) {
    std::printf("{%s%s,%s}\n", pair.c_str(), LumaJsonMember(luma).c_str(),
                ComparisonJsonMembers(kind, result).c_str());
    return;
  }
  std::string answer;
  if (result.status == BIZCARD_JUDGED) {
    answer = std::to_string(result.answer) + " (" + ComparisonWord(kind, result) + ")";
  } else if (result.status == BIZCARD_SIZE_MISMATCH) {
    answer = "cannot judge: sizes of CURRENT and PREVIOUS differ (" +
             std::to_string(frames[0].width) + "x" + std::to_string(frames[0].height) + " and " +
             std::to_string(frames[1].width) + "x" + std::to_string(frames[1].height) + ")";
  } else {
    answer = CannotJudgeAnswer(result.status, frames[0].width, frames[0].height);
  }
  PrintAnswer(
      stdout, subject + ": " + answer,
      options.explain ? ExplainLuma(luma, "  ") + ExplainComparison(kind, result, "  ") : "");
}

}  // namespace

int RunComparison(const ToolOptions& options, Comparison kind) {
  const std::string* const paths[] = {&options.operands[0], &options.operands[1]};
  const std::string command = "\"command\":\"" + options.command + "\"";
  const std::string pair =
      command + ",\"current\":" + JsonString(*paths[0]) + ",\"previous\":" + JsonString(*paths[1]);
  GreyFrame frames[2];
  std::string reasons[2];
  // Both are read even when the first fails, so every bad file is named at once. A
  // directory holds frames in an order, not a pair.
  const auto load = [&](int i) {
    std::error_code ec;
    if (*paths[i] != "-" && std::filesystem::is_directory(PathFromUtf8(*paths[i]), ec)) {
      reasons[i] = "is a directory; '" + options.command + "' compares two image files";
      return false;
    }
    return LoadGreyImage(*paths[i], &frames[i], &reasons[i]);
  };
  const bool loaded[] = {load(0), load(1)};
  if (!loaded[0] || !loaded[1]) {
    // No pair to ask about: each bad file on standard error and, with --json, as an object
    // of its own; a frame the library would not take is named with it.
    for (int i = 0; i < 2; ++i) {
      const std::string reason = loaded[i] ? FrameRefusal(frames[i]) : reasons[i];
      if (!reason.empty()) {
        ReportError(*paths[i], reason);
        PrintJsonError(options, command + ",\"file\":" + JsonString(*paths[i]), reason);
      }
    }
    return kExitTrouble;
  }
  // One mode for both: images declare no range, so both are expanded or neither.
  const LumaNote luma = PrepareLuma(LumaModeOf(options.luma), &frames[0]);
  PrepareLuma(LumaModeOf(options.luma), &frames[1]);
  std::vector<std::string> made;
  std::string dumpReason;
  const bool dumpsReady =
      !options.dumps || PrepareDumpDirectory(options.dumpsDir, &dumpReason, &made);
  bizcard_compare_result result;
  AskComparison(kind, frames[0], frames[1],
                dumpsReady ? DumpDirectoryFor(options, options.dumpsDir) : nullptr, &result);
  if (result.outcome == BIZCARD_COMPARE_NOT_STARTED) {
    RemoveMadeDirectories(made);  // a refused pair leaves no folder behind
  }
  PrintComparisonAnswer(options, kind, pair, *paths[0] + " vs " + *paths[1], luma, frames, result);
  DumpTally tally;
  CountDumps(&tally, result);
  if (!dumpsReady) {
    ReportError(options.dumpsDir, dumpReason);
    return kExitTrouble;
  }
  if (!ReportDumps(options, tally) || result.status != BIZCARD_JUDGED) {
    return kExitTrouble;
  }
  return result.answer != 0 ? kExitYes : kExitNo;
}

}  // namespace bizcard_tool
