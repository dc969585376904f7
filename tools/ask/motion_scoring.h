// motion_scoring.h -- the motion measure's answers on labelled pairs and the capture
// trigger's on labelled sequences, judged and counted
//
// A pair's change label agrees with the measure when it says changed (something moved, or
// the brightness shifted by kChangedBrightnessLevels or more) for yes and not for no; its
// still label when the measure says steady for yes and not for no. "Cannot judge" never
// agrees.
//
// A sequence's trigger agrees when every placement with a take fired exactly once within its
// frames and nothing else fired: a fire outside every placement, or on a frame whose pair is
// labelled changed, fired while something moved, and counts for no placement; a second fire
// within a placement, or a fire within one too short to be taken (no take), is an extra
// fire. Every placement fired once adds the frames (and milliseconds) from its first frame to
// its fire, which the median and the worst are taken of.
#ifndef BIZCARD_TOOL_MOTION_SCORING_H
#define BIZCARD_TOOL_MOTION_SCORING_H

#include <vector>

#include "bizcard_analysis.h"
#include "read/labels.h"
#include "show/evaluation.h"
#include "show/tool_options.h"

namespace bizcard_tool {

// Judges `result`, the measure's answer on the pair of `item`, against the item's change and
// still labels; `comparison` are bizcard_change's and bizcard_still's answers on the same pair
// (by kMotionQuestions). Fills everything in `judgement` but `figures` and `asked`.
void JudgeMotion(const LabelledItem& item, const bizcard_motion_result& result,
                 const Answer (&comparison)[kMotionQuestionCount], const MotionLimits& limits,
                 int width, int height, MotionJudgement* judgement);

// Adds a judged pair to the tally.
void CountMotion(const MotionJudgement& judgement, MotionTally* tally);

// Once a sequence's frames have been fed: its placements from the labels of `items`, the
// fires sorted into them, and every disagreement in words.
void ScoreSequence(const std::vector<JudgedItem>& items, SequenceScore* score);

// Adds a scored sequence to the tally.
void CountSequence(const SequenceScore& score, const std::vector<JudgedItem>& items,
                   TriggerTally* tally);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_MOTION_SCORING_H
