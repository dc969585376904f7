// motion_evaluation.h -- the motion measure's and the capture trigger's part of `bizcard
// evaluate`, as text and JSON
//
// It follows the rest of the output (the locator's part included), which stays as it is
// without it: the text after the old verdict lines, the JSON members after the old ones.
#ifndef BIZCARD_TOOL_MOTION_EVALUATION_H
#define BIZCARD_TOOL_MOTION_EVALUATION_H

#include <string>

#include "show/evaluation.h"

namespace bizcard_tool {

// The measure's tables beside the scan band's comparisons', what each caught, missed and
// raised falsely, every disagreement; then the trigger's counts, its settling frames, every
// disagreement; and both verdicts. Lines ending in '\n', names not yet escaped.
std::string MotionEvaluationText(const Evaluation& evaluation);

// The document's members ",\"motion\":{...},\"trigger\":{...}", or "" without them.
std::string MotionEvaluationJson(const Evaluation& evaluation);

// A line's members ",\"motion\":{...}" (null for a line with no pair labelled) and, in a
// labels file of sequences, ",\"trigger\":{...}" (null for a frame not fed), or "" without
// them.
std::string MotionItemJson(const JudgedItem& item, const Evaluation& evaluation);

// Whether the measure and the trigger agree with every label they were scored on.
bool MotionAgrees(const Evaluation& evaluation);

// The measure's disagreements over all pairs, and the trigger's over all sequences.
int64_t MotionDisagreements(const Evaluation& evaluation);
int64_t TriggerDisagreements(const Evaluation& evaluation);

// The counts of the measure (caught, missed, false, beside the scan band's comparison's) and
// of the trigger, as lines starting with two spaces: for the report.
std::string MotionCountLines(const Evaluation& evaluation);
std::string TriggerCountLines(const TriggerTally& tally);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_MOTION_EVALUATION_H
