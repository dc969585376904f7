// answer_lines.cpp -- one input's answer line, its --explain figures or its JSON object
#include "show/answer_lines.h"

#include <cstdio>

#include "show/deciding_figure.h"
#include "show/interlace_note.h"
#include "show/locate_report.h"
#include "show/output.h"

namespace bizcard_tool {

// Prints either one JSON object or the text answer, never both. The frame serves only for its
// size, which goes into the message when no judgement was possible.
void PrintPresenceAnswer(const ToolOptions& options, const std::string& path,
                         const std::string& input, const LumaNote& luma, const GreyFrame& frame,
                         const bizcard_presence_result& result) {
  std::FILE* const answers = AnswerStream(options);
  if (options.json) {
    // No comma stands between the input's members and the luma member, so the latter must bring
    // its own. The object is written whatever the status, its outcome member telling how the
    // analysis ended.
    std::fprintf(answers, "{%s%s,%s}\n", input.c_str(), LumaJsonMember(luma).c_str(),
                 PresenceJsonMembers(result).c_str());
    return;
  }
  // The answer figure is used only when the status says it was judged; otherwise a reason takes
  // its place.
  const std::string answer =
      result.status == BIZCARD_JUDGED
          ? std::to_string(result.answer) + " (" + PresenceWord(result.answer) + ")"
          : CannotJudgeAnswer(result.status, frame.width, frame.height);
  PrintAnswer(answers, path + ": " + answer,
              options.explain ? ExplainLuma(luma, "  ") + ExplainPresence(result, "  ") : "");
}

// Differs from the presence answer in that the size is part of the JSON object and the interlacing
// is reported too.
void PrintLocateAnswer(const ToolOptions& options, const std::string& path,
                       const std::string& input, const LumaNote& luma, const GreyFrame& frame,
                       const bizcard_locate_result& result) {
  std::FILE* const answers = AnswerStream(options);
  if (options.json) {
    std::fprintf(answers, "{%s%s%s,%s,\"width\":%d,\"height\":%d}\n", input.c_str(),
                 LumaJsonMember(luma).c_str(), InterlaceJsonMember(frame.interlace).c_str(),
                 LocateJsonMembers(result).c_str(), frame.width, frame.height);
    return;
  }
  // The card lines belong to the plain answer; --explain only adds its figures below them.
  std::string details = CardLines(result, "  ");
  if (options.explain) {
    details += ExplainLuma(luma, "  ") + ExplainInterlace(frame.interlace, "  ") +
               ExplainLocate(result, options.limits, "  ");
  }
  PrintAnswer(answers, path + ": " + LocateAnswer(result, frame.width, frame.height), details);
}

// Writes to standard output directly instead of asking AnswerStream, unlike the two functions
// above.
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
    // Both sizes are named because neither frame alone shows the trouble; index 0 is CURRENT and
    // index 1 PREVIOUS.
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

}  // namespace bizcard_tool
