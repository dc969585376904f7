// compare_command.cpp -- `bizcard change` and `bizcard still`: one pair of image files
#include "ask/commands.h"
#include "ask/dump_tally.h"
#include "ask/input_course.h"
#include "ask/library_calls.h"
#include "read/luma_range.h"
#include "show/answer_lines.h"
#include "show/output.h"

namespace bizcard_tool {

// The pair along the course every input takes (input_course.h): read, luma, dump folder,
// asked, refusal, answer, tally.
int RunComparison(const ToolOptions& options, Comparison kind) {
  const std::string& current = options.operands[0];
  const std::string& previous = options.operands[1];
  const std::string command = "\"command\":\"" + options.command + "\"";
  GreyFrame frames[2];
  if (!LoadPair(options, command, frames, FrameRefusal)) {
    return kExitTrouble;
  }
  // One mode for both: images declare no range, so both are expanded or neither.
  const LumaNote luma = PrepareLuma(LumaModeOf(options.luma), &frames[0]);
  PrepareLuma(LumaModeOf(options.luma), &frames[1]);
  const DumpPlace place = OpenDumpPlace(options, kIntoDumpDirectory, true);
  bizcard_compare_result result;
  AskComparison(kind, frames[0], frames[1], DumpTarget(options, place), &result);
  DumpTally tally;
  CloseDumpPlace(place, result.outcome != BIZCARD_COMPARE_NOT_STARTED, &tally);
  const std::string pair =
      command + ",\"current\":" + JsonString(current) + ",\"previous\":" + JsonString(previous);
  PrintComparisonAnswer(options, kind, pair, current + " vs " + previous, luma, frames, result);
  CountDumps(&tally, result);
  if (!place.ready) {
    ReportError(options.dumpsDir, place.reason);
    return kExitTrouble;
  }
  if (!ReportDumps(options, tally) || result.status != BIZCARD_JUDGED) {
    return kExitTrouble;
  }
  return result.answer != 0 ? kExitYes : kExitNo;
}

}  // namespace bizcard_tool
