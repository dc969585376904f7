// in_command.cpp -- `bizcard in`: is a card lying in each image?
#include <cstdio>

#include "ask/commands.h"
#include "ask/dump_tally.h"
#include "ask/input_course.h"
#include "ask/library_calls.h"
#include "read/luma_range.h"
#include "show/answer_lines.h"
#include "show/output.h"
#include "show/overlay.h"

namespace bizcard_tool {
namespace {

struct InRun {
  bool trouble = false;
  bool anyNo = false;
  DumpTally tally;
  std::vector<bizcard_box> boxes;
};

// One file of `in`, along the course every input takes (input_course.h): read, luma,
// dump folder, asked, refusal, tally, answer; then its overlay.
void AnswerFile(const ToolOptions& options, const NamedInput& file, long long dumpIndex,
                InRun* run) {
  const std::string input = "\"command\":\"in\",\"file\":" + JsonString(file.path);
  GreyFrame frame;
  std::string reason;
  if (!LoadInput(file.path, file.listed, &frame, &reason)) {
    ReportInputTrouble(options, file.path, input, reason);
    run->trouble = true;
    return;
  }
  const LumaNote luma = PrepareLuma(LumaModeOf(options.luma), &frame);
  const DumpPlace place = OpenDumpPlace(options, dumpIndex, false);
  bizcard_presence_result result;
  AskPresence(frame, DumpTarget(options, place), &run->boxes, &result);
  const bool started = result.outcome != BIZCARD_PRESENCE_NOT_STARTED;
  CloseDumpPlace(place, started, &run->tally);
  CountDumps(&run->tally, result);
  PrintPresenceAnswer(options, file.path, input, luma, frame, result);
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
  const std::vector<NamedInput> files = ExpandInputs(options, &run.trouble);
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
    AnswerFile(options, files[i], perFileDumps ? static_cast<long long>(i) : kIntoDumpDirectory,
               &run);
  }
  if (!ReportDumps(options, run.tally)) {
    run.trouble = true;
  }
  return run.trouble ? kExitTrouble : run.anyNo ? kExitNo : kExitYes;
}

}  // namespace bizcard_tool
