// locate_scoring.h -- the card locator's answer on a labelled line, judged and counted
//
// A line's label is its cards cell, or without one its card cell (a card there or not). The
// cards found and the cards labelled are paired by their corners: a found card is a
// labelled one when the mean distance of their corners, paired in the order rule
// (card_outline.h), is within kCardMatchPercent of the labelled card's diagonal, the closest
// pairs first. A label agrees when every labelled card is found with its cut and covered
// flags and its corners within kCloseCornerPercent of its diagonal, and no other card is
// found (evaluation.h).
#ifndef BIZCARD_TOOL_LOCATE_SCORING_H
#define BIZCARD_TOOL_LOCATE_SCORING_H

#include "bizcard_analysis.h"
#include "read/labels.h"
#include "show/evaluation.h"
#include "show/tool_options.h"

namespace bizcard_tool {

// Judges `result`, the locator's answer on the image of `item`, against the item's label,
// and names every disagreement; `limits` for the words of a miss. Fills everything in
// `judgement` but `presence`, `figures` and `asked`.
void JudgeLocate(const LabelledItem& item, const bizcard_locate_result& result, int width,
                 int height, const LocateLimits& limits, LocateJudgement* judgement);

// Adds a judged line to the tally.
void CountLocate(const LocateJudgement& judgement, LocateTally* tally);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_LOCATE_SCORING_H
