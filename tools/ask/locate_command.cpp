// locate_command.cpp -- `bizcard locate`: where do the cards lie in each image?
#include <string>
#include <vector>

#include "ask/commands.h"
#include "ask/dump_tally.h"
#include "ask/input_course.h"
#include "ask/library_calls.h"
#include "read/luma_range.h"
#include "show/answer_lines.h"
#include "show/card_overlay.h"
#include "show/output.h"
#include "show/report.h"

namespace bizcard_tool {
namespace {

// As `in` counts its answers: trouble, or a file without a card.
struct LocateRun {
  FileRun files;
  std::vector<bizcard_card> cards;
};

// Whether the call got past its checks and looked at the pixels: only then are there
// bitmaps, a folder worth keeping and an overlay to draw.
bool Started(const bizcard_locate_result& result) {
  return result.status == BIZCARD_JUDGED || result.status == BIZCARD_NO_MEMORY;
}

// One file of `locate`, along the course every input takes (input_course.h): read, luma,
// dump folder, asked, refusal, tally, answer; then its overlay.
void LocateFile(const ToolOptions& options, const NamedInput& file, long long dumpIndex,
                LocateRun* run) {
  const std::string input = "\"command\":\"locate\",\"file\":" + JsonString(file.path);
  GreyFrame frame;
  std::string reason;
  if (!LoadFirstFrame(file.path, file.listed, &frame, &reason)) {
    ReportInputTrouble(options, file.path, input, reason);
    run->files.trouble = true;
    return;
  }
  const LumaNote luma = PrepareLuma(LumaModeOf(options.luma), &frame);
  const DumpPlace place = OpenDumpPlace(options, dumpIndex, false);
  bizcard_locate_result result;
  AskLocate(frame, DumpTarget(options, place), options.limits, &run->cards, &result);
  const bool started = Started(result);
  CloseDumpPlace(place, started, &run->files.tally);
  CountDumps(&run->files.tally, result);
  PrintLocateAnswer(options, file.path, input, luma, frame, result);
  run->files.trouble = run->files.trouble || result.status != BIZCARD_JUDGED;
  run->files.anyNo = run->files.anyNo || result.answer == 0;
  if (options.overlay && started &&
      !WriteCardOverlay(options.overlayPath, frame, result, options.limits, &reason)) {
    ReportError(options.overlayPath, reason);
    run->files.trouble = true;
  }
}

}  // namespace

int RunLocate(const ToolOptions& options) {
  LocateRun run;
  return AnswerEachFile(options, &run.files, [&](const NamedInput& file, long long dumpIndex) {
    LocateFile(options, file, dumpIndex, &run);
  });
}

}  // namespace bizcard_tool
