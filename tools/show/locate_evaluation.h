// locate_evaluation.h -- the card locator's part of `bizcard evaluate`, as text and JSON
//
// It follows the rest of the output, which stays as it is without the locator: the text
// after the old verdict line, the JSON members after the old ones.
#ifndef BIZCARD_TOOL_LOCATE_EVALUATION_H
#define BIZCARD_TOOL_LOCATE_EVALUATION_H

#include <string>

#include "show/evaluation.h"

namespace bizcard_tool {

// The locator's tables beside the presence test's, the card counts, the corner error,
// every disagreement and the verdict, as lines ending in '\n' (names not yet escaped).
std::string LocateEvaluationText(const Evaluation& evaluation);

// The document's member ",\"locate\":{...}", or "" without the locator.
std::string LocateEvaluationJson(const Evaluation& evaluation);

// A line's member ",\"locate\":{...}" (null for a line with no locate label), or "" without
// the locator.
std::string LocateItemJson(const JudgedItem& item, const Evaluation& evaluation);

// "card 1 missed: ...; false alarm: ..." for a line that disagrees, `separator` between.
std::string LocateProblems(const LocateJudgement& judgement, const char* separator);

// The counts of cards found, missed and flagged, card-free frames, false alarms and the
// corner error, as lines starting with two spaces.
std::string LocateCountLines(const LocateTally& tally);

// "3 of 4".
std::string OfCount(int64_t part, int64_t whole);

// A table in evaluate's text layout: the heading line of the answers, then the two rows of
// each analysis under its name ("locate, expected yes", ...). The motion part's tables too.
std::string AnswerTableHeading();
std::string AnswerTableRows(const char* name, const AnswerTable& table);

// {"expectedYes":{"yes":N,"no":N,"cannotJudge":N},"expectedNo":{...}}
std::string AnswerTableJson(const AnswerTable& table);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_LOCATE_EVALUATION_H
