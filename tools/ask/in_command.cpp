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

// One InRun lasts for the whole command. Each file adds its trouble, its no and its dump counts to
// `files`, and the box buffer is handed on from file to file so that it need not be allocated for
// each image.
struct InRun {
  FileRun files;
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
    run->files.trouble = true;
    return;
  }
  // This comes before the call so that the library, the answer line and the overlay all see the
  // frame as PrepareLuma left it.
  const LumaNote luma = PrepareLuma(LumaModeOf(options.luma), &frame);
  const DumpPlace place = OpenDumpPlace(options, dumpIndex, false);
  bizcard_presence_result result;
  // `result.boxes` points into `run->boxes`, so the result has to be printed and drawn before the
  // next file's call may resize that buffer.
  AskPresence(frame, DumpTarget(options, place), &run->boxes, &result);
  const bool started = result.outcome != BIZCARD_PRESENCE_NOT_STARTED;
  CloseDumpPlace(place, started, &run->files.tally);
  CountDumps(&run->files.tally, result);
  PrintPresenceAnswer(options, file.path, input, luma, frame, result);
  run->files.trouble = run->files.trouble || result.status != BIZCARD_JUDGED;
  // A no is only remembered here; the exit status is chosen after the last file, where trouble
  // outranks it.
  run->files.anyNo = run->files.anyNo || result.answer == 0;
  if (options.overlay && started && !WriteOverlay(options.overlayPath, frame, result, &reason)) {
    ReportError(options.overlayPath, reason);
    run->files.trouble = true;
  }
}

}  // namespace

// The same `run.files` goes to AnswerEachFile and, by reference, into the lambda, so what
// AnswerFile records is what the exit status is computed from.
int RunIn(const ToolOptions& options) {
  InRun run;
  return AnswerEachFile(options, &run.files, [&](const NamedInput& file, long long dumpIndex) {
    AnswerFile(options, file, dumpIndex, &run);
  });
}

}  // namespace bizcard_tool
