// commands.cpp -- `bizcard in`, `bizcard change` and `bizcard still`
#include "ask/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "read/frame_source.h"
#include "read/luma_range.h"
#include "read/native_files.h"
#include "read/text_escape.h"
#include "show/deciding_figure.h"
#include "show/overlay.h"

namespace bizcard_tool {
namespace {

// Room for this many component boxes before the first call; a frame with more components
// is analysed a second time with room for all of them.
constexpr size_t kInitialBoxCapacity = 256;

bizcard_frame PackedFrame(const GreyFrame& frame) {
  return bizcard_packed_frame(frame.pixels.data(), frame.width, frame.height);
}

bizcard_options OptionsFor(const char* dumpDirectory) {
  bizcard_options options;
  bizcard_options_init(&options);
  options.dump_directory = dumpDirectory;
  return options;
}

// Whether the library takes `frame` at all, and if not, why ("" when it does).
std::string FrameRefusal(const GreyFrame& frame) {
  const bizcard_frame view = PackedFrame(frame);
  const bizcard_status status = bizcard_check_frame(&view, nullptr);
  return status == BIZCARD_JUDGED ? "" : CannotJudgeAnswer(status, frame.width, frame.height);
}

// The first failed write to standard output, "" while there has been none.
std::string outputProblem;  // one for the process, as standard output is

}  // namespace

void ReportError(const std::string& subject, const std::string& reason) {
  FlushOutput();
  std::fprintf(stderr, "bizcard: %s: %s\n", EscapedText(subject).c_str(),
               EscapedText(reason).c_str());
}

void PrintAnswer(std::FILE* stream, const std::string& line, const std::string& details) {
  std::fputs((EscapedText(line) + "\n" + EscapedLines(details)).c_str(), stream);
}

std::string CannotJudgeAnswer(int status, int width, int height) {
  return "cannot judge: " + CannotJudgeReason(status, width, height);
}

void PrintJsonError(const ToolOptions& options, const std::string& members,
                    const std::string& reason) {
  if (options.json) {
    std::fprintf(AnswerStream(options), "{%s,\"status\":\"error\",\"error\":%s}\n", members.c_str(),
                 JsonString(reason).c_str());
  }
}

std::FILE* AnswerStream(const ToolOptions& options) {
  return options.overlay && options.overlayPath == "-" ? stderr : stdout;
}

bool FlushOutput() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    if (outputProblem.empty()) {
      outputProblem = errno != 0 ? std::strerror(errno) : "write error";
    }
    return false;
  }
  return true;
}

int FinishOutput(int status) {
  if (FlushOutput()) {
    return status;
  }
  std::fprintf(stderr, "bizcard: standard output: cannot write: %s\n", outputProblem.c_str());
  return kExitTrouble;
}

void CountFolder(DumpTally* tally, bool made, const std::string& dir, const std::string& reason) {
  ++tally->folders;
  if (!made) {
    if (tally->foldersFailed++ == 0) {
      tally->firstFolderProblem = dir + ": " + reason;
    }
  }
}

bool ReportDumps(const ToolOptions& options, const DumpTally& tally) {
  if (!options.dumps || (tally.failed == 0 && tally.foldersFailed == 0)) {
    return true;
  }
  std::string message;
  if (tally.foldersFailed > 0) {
    message = std::to_string(tally.foldersFailed) + " of " + std::to_string(tally.folders) +
              " dump folders could not be made (" + tally.firstFolderProblem + ")";
  }
  if (tally.failed > 0) {
    message += (message.empty() ? "" : "; ") + std::to_string(tally.failed) + " of " +
               std::to_string(tally.written + tally.failed) + " bitmaps could not be written";
  }
  ReportError(options.dumpsDir, message);
  return false;
}

bool PrepareDumpDirectory(const std::string& dir, std::string* reason,
                          std::vector<std::string>* made) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> missing;
  const fs::path target = PathFromUtf8(dir);
  for (fs::path p = target; made != nullptr && !p.empty() && !fs::exists(p, ec);
       p = p.parent_path()) {
    missing.push_back(Utf8FromPath(p));
    if (p.parent_path() == p) {
      break;
    }
  }
  fs::create_directories(target, ec);
  if (!fs::is_directory(target)) {
    *reason = "cannot create dump directory" + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  if (made != nullptr) {
    made->insert(made->end(), missing.begin(), missing.end());
  }
  return true;
}

void RemoveMadeDirectories(const std::vector<std::string>& made) {
  for (const std::string& dir : made) {
    std::error_code ec;
    // Fails, harmlessly, on a directory that is not empty.
    std::filesystem::remove(PathFromUtf8(dir), ec);
  }
}

const char* DumpDirectoryFor(const ToolOptions& options, const std::string& dir) {
  return options.dumps ? dir.c_str() : nullptr;
}

bool MakeIndexedDumpFolder(const std::string& root, long long index, DumpFolder* folder,
                           std::string* reason) {
  char name[32];
  std::snprintf(name, sizeof name, "%06lld", index);
  return MakeDumpFolder(root, name, folder, reason);
}

bizcard_status AskPresence(const GreyFrame& frame, const char* dumpDirectory,
                           std::vector<bizcard_box>* boxes, bizcard_presence_result* result) {
  const bizcard_frame view = PackedFrame(frame);
  const bizcard_options options = OptionsFor(dumpDirectory);
  if (boxes->size() < kInitialBoxCapacity) {
    boxes->resize(kInitialBoxCapacity);
  }
  bizcard_status status = BIZCARD_JUDGED;
  // The second pass, when there is one, has room for every component the first one found.
  for (int pass = 0; pass < 2; ++pass) {
    bizcard_presence_result_init(result);
    result->boxes = boxes->data();
    result->box_capacity = boxes->size();
    status = bizcard_presence(&view, &options, result);
    if (result->component_count <= boxes->size()) {
      break;
    }
    boxes->resize(result->component_count);
  }
  return status;
}

bizcard_status AskComparison(Comparison kind, const GreyFrame& current, const GreyFrame& previous,
                             const char* dumpDirectory, bizcard_compare_result* result) {
  const bizcard_frame now = PackedFrame(current);
  const bizcard_frame before = PackedFrame(previous);
  const bizcard_options options = OptionsFor(dumpDirectory);
  bizcard_compare_result_init(result);
  return kind == Comparison::kChange ? bizcard_change(&now, &before, &options, result)
                                     : bizcard_still(&now, &before, &options, result);
}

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
