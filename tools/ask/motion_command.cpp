// motion_command.cpp -- `bizcard motion`: what moved between two image files?
#include <cstdio>
#include <string>
#include <vector>

#include "ask/commands.h"
#include "ask/dump_tally.h"
#include "ask/input_course.h"
#include "ask/library_calls.h"
#include "read/luma_range.h"
#include "show/motion_overlay.h"
#include "show/motion_report.h"
#include "show/output.h"
#include "show/report.h"

namespace bizcard_tool {
namespace {

// Whether the call got past its checks and looked at the pixels: only then are there
// bitmaps, a folder worth keeping and an overlay to draw.
bool Started(const bizcard_motion_result& result) {
  return result.status == BIZCARD_JUDGED || result.status == BIZCARD_NO_MEMORY;
}

void PrintMotionAnswer(const ToolOptions& options, const std::string& pair,
                       const std::string& subject, const LumaNote& luma,
                       const GreyFrame (&frames)[2], const bizcard_motion_result& result) {
  std::FILE* const answers = AnswerStream(options);
  const GreyFrame& current = frames[0];
  if (options.json) {
    std::fprintf(answers, "{%s%s,%s,\"width\":%d,\"height\":%d}\n", pair.c_str(),
                 LumaJsonMember(luma).c_str(), MotionJsonMembers(result).c_str(), current.width,
                 current.height);
    return;
  }
  std::string answer;
  if (result.status == BIZCARD_SIZE_MISMATCH) {
    answer = "cannot judge: sizes of CURRENT and PREVIOUS differ (" +
             std::to_string(frames[0].width) + "x" + std::to_string(frames[0].height) + " and " +
             std::to_string(frames[1].width) + "x" + std::to_string(frames[1].height) + ")";
  } else {
    answer = MotionAnswer(result, options.motionLimits, current.width, current.height);
  }
  std::string details = RegionLines(result, "  ");
  if (options.explain) {
    details += ExplainLuma(luma, "  ") +
               ExplainMotion(result, options.motionLimits, current.width, current.height, "  ");
  }
  PrintAnswer(answers, subject + ": " + answer, details);
}

}  // namespace

// The pair along the course every input takes (input_course.h): read, luma, dump folder,
// asked, refusal, answer, tally; then its overlay.
int RunMotion(const ToolOptions& options) {
  const std::string& current = options.operands[0];
  const std::string& previous = options.operands[1];
  const std::string command = "\"command\":\"motion\"";
  GreyFrame frames[2];
  if (!LoadPair(options, command, frames, LocatorSizeRefusal)) {
    return kExitTrouble;
  }
  // One mode for both: images declare no range, so both are expanded or neither.
  const LumaNote luma = PrepareLuma(LumaModeOf(options.luma), &frames[0]);
  PrepareLuma(LumaModeOf(options.luma), &frames[1]);
  const DumpPlace place = OpenDumpPlace(options, kIntoDumpDirectory, true);
  std::vector<bizcard_rect> regions;
  bizcard_motion_result result;
  AskMotion(frames[0], frames[1], DumpTarget(options, place), options.motionLimits, &regions,
            &result);
  DumpTally tally;
  const bool started = Started(result);
  CloseDumpPlace(place, started, &tally);
  const std::string pair =
      command + ",\"current\":" + JsonString(current) + ",\"previous\":" + JsonString(previous);
  PrintMotionAnswer(options, pair, current + " vs " + previous, luma, frames, result);
  CountDumps(&tally, result);
  bool trouble = false;
  std::string reason;
  if (options.overlay && started &&
      !WriteMotionOverlay(options.overlayPath, frames[0], result, options.motionLimits, &reason)) {
    ReportError(options.overlayPath, reason);
    trouble = true;
  }
  if (!place.ready) {
    ReportError(options.dumpsDir, place.reason);
    return kExitTrouble;
  }
  if (!ReportDumps(options, tally) || trouble || result.status != BIZCARD_JUDGED) {
    return kExitTrouble;
  }
  return MotionAnswerOf(result) != 0 ? kExitYes : kExitNo;
}

}  // namespace bizcard_tool
