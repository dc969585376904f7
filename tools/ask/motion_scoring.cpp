// motion_scoring.cpp -- the measure's verdict on a pair, and the trigger's placements and fires
#include "ask/motion_scoring.h"

#include <cmath>
#include <string>

#include "show/motion_report.h"
#include "show/report.h"

namespace bizcard_tool {
namespace {

// These index the arrays of kMotionQuestionCount entries, so the comparison answers passed in must
// come in the same order.
constexpr int kChange = 0;
constexpr int kStill = 1;

Answer Said(bool yes) {
  return yes ? Answer::kYes : Answer::kNo;
}

// Neither kNotAsked nor kCannotJudge matches anything here, so a caller has to set unasked
// questions aside first.
bool Agreeing(Expected expected, Answer answer) {
  return (expected == Expected::kYes && answer == Answer::kYes) ||
         (expected == Expected::kNo && answer == Answer::kNo);
}

// A frame holds only an index into items, so the vector must be the one the sequence was built on,
// in unchanged order.
const LabelledItem& LabelOf(const SequenceScore& score, const std::vector<JudgedItem>& items,
                            size_t frame) {
  return items[score.frames[frame].item].label;
}

std::string FrameWords(const SequenceScore& score, const std::vector<JudgedItem>& items,
                       size_t frame) {
  return "frame " + std::to_string(frame) + " (" +
         std::to_string(LabelOf(score, items, frame).timeMs) + " ms)";
}

std::string FrameList(const SequenceScore& score, const std::vector<JudgedItem>& items,
                      const std::vector<size_t>& frames) {
  std::string list;
  for (const size_t frame : frames) {
    list += (list.empty() ? "" : ", ") + FrameWords(score, items, frame);
  }
  return list;
}

// Frame numbers are positions in the sequence, counted from zero, and the last one belongs to the
// placement.
std::string PlacementWords(const PlacementScore& p) {
  return "placement " + std::to_string(p.number) + " (frames " + std::to_string(p.first) + "-" +
         std::to_string(p.last) +
         (p.hasTake ? ", take at " + std::to_string(p.take) : std::string(", no take")) + ")";
}

// What the trigger answered over a placement that it missed: its states counted, and the
// frames where the locator found no card.
std::string MissReason(const SequenceScore& score, const PlacementScore& p) {
  size_t counts[BIZCARD_TRIGGER_LEFT + 1] = {};
  size_t notJudged = 0;
  size_t unread = 0;
  size_t cardless = 0;
  for (size_t f = p.first; f <= p.last; ++f) {
    const TriggerFrame& frame = score.frames[f];
    // Each frame falls into exactly one group: not fed, fed but not judged, or judged. State and
    // card count are read only for the last.
    if (!frame.fed) {
      ++unread;
    } else if (frame.status != BIZCARD_JUDGED) {
      ++notJudged;
    } else {
      // A state outside the known range goes to slot 0, which keeps the index within the array.
      ++counts[frame.state >= 0 && frame.state <= BIZCARD_TRIGGER_LEFT ? frame.state : 0];
      cardless += frame.cardCount == 0 ? 1 : 0;
    }
  }
  std::string words;
  for (int state = BIZCARD_TRIGGER_EMPTY; state <= BIZCARD_TRIGGER_LEFT; ++state) {
    if (counts[state] > 0) {
      words += (words.empty() ? "" : ", ") + std::string(TriggerStateName(state)) + " in " +
               std::to_string(counts[state]);
    }
  }
  if (notJudged > 0) {
    words +=
        (words.empty() ? "" : ", ") + std::string("cannot judge in ") + std::to_string(notJudged);
  }
  if (unread > 0) {
    words += (words.empty() ? "" : ", ") + std::string("not read in ") + std::to_string(unread);
  }
  // Both ends are included: frames 4 to 9 are 6 frames.
  const size_t frames = p.last - p.first + 1;
  if (cardless > 0) {
    words += "; the locator found no card in " + std::to_string(cardless) + " of " +
             std::to_string(frames) + " frames";
  }
  return words.empty() ? "no answer" : words;
}

}  // namespace

void JudgeMotion(const LabelledItem& item, const bizcard_motion_result& result,
                 const Answer (&comparison)[kMotionQuestionCount], const MotionLimits& limits,
                 int width, int height, MotionJudgement* j) {
  const bool judged = result.status == BIZCARD_JUDGED;
  j->expected[kChange] = item.expected[static_cast<int>(Question::kChange)];
  j->expected[kStill] = item.expected[static_cast<int>(Question::kStill)];
  // The size of the shift decides, not its direction, so darkening counts like brightening, and a
  // shift exactly at the limit counts as changed.
  const bool changed =
      result.moved != 0 || std::fabs(result.brightness_shift) >= kChangedBrightnessLevels;
  j->answers[kChange] = judged ? Said(changed) : Answer::kCannotJudge;
  // Taken from the measure's own steady flag and not as the opposite of changed, so the two
  // answers are independent.
  j->answers[kStill] = judged ? Said(result.steady != 0) : Answer::kCannotJudge;
  for (int q = 0; q < kMotionQuestionCount; ++q) {
    j->comparison[q] = comparison[q];
  }
  j->decision = MotionDecision(result, limits, width, height);
  // Only the measure's answers are held against the labels; the comparison answers are just
  // carried along. An unasked question cannot break the agreement, while a "cannot judge" on an
  // asked one does.
  j->agrees = true;
  for (int q = 0; q < kMotionQuestionCount; ++q) {
    if (j->expected[q] != Expected::kNotAsked && !Agreeing(j->expected[q], j->answers[q])) {
      j->agrees = false;
    }
  }
}

void CountMotion(const MotionJudgement& j, MotionTally* tally) {
  ++tally->pairs;
  tally->agreed += j.agrees ? 1 : 0;
  for (int q = 0; q < kMotionQuestionCount; ++q) {
    if (j.expected[q] == Expected::kNotAsked) {
      continue;
    }
    const int row = j.expected[q] == Expected::kYes ? 0 : 1;
    ++tally->motion[q][row][static_cast<int>(j.answers[q])];
    // Uses the same question and row as the measure's count above, so the two tables cover the
    // same pairs and can be set side by side.
    ++tally->comparison[q][row][static_cast<int>(j.comparison[q])];
  }
}

// Works in three passes over fed frames: placements are built from the labels, ready frames are
// sorted into them, and then the disagreements are worded. The results are cleared first, so
// scoring again does not double them.
void ScoreSequence(const std::vector<JudgedItem>& items, SequenceScore* score) {
  score->placements.clear();
  score->fires.clear();
  score->problems.clear();
  const size_t count = score->frames.size();
  for (size_t f = 0; f < count; ++f) {
    const LabelledItem& label = LabelOf(*score, items, f);
    if (label.placement == 0) {
      continue;
    }
    // A gap starts a new placement even when the number stays the same: labels 1, 1, 0, 1 give
    // frames 0-1 and 3-3. The empty test must come first, as back() needs an element.
    if (score->placements.empty() || score->placements.back().number != label.placement ||
        score->placements.back().last + 1 != f) {
      PlacementScore p;
      p.number = label.placement;
      p.first = f;
      score->placements.push_back(p);
    }
    PlacementScore& p = score->placements.back();
    p.last = f;
    // If several frames of a placement are marked, the last one stands.
    if (label.take) {
      p.hasTake = true;
      p.take = f;
    }
  }
  size_t placement = 0;  // the placement a fire at frame f may lie in, in order
  for (size_t f = 0; f < count; ++f) {
    const TriggerFrame& frame = score->frames[f];
    const LabelledItem& label = LabelOf(*score, items, f);
    // A frame that was not fed adds no problem here; it is mentioned only if its placement turns
    // out missed.
    if (frame.fed && frame.status != BIZCARD_JUDGED) {
      score->problems.push_back(FrameWords(*score, items, f) +
                                ": the trigger cannot judge the frame (" +
                                StatusName(frame.status) + ")");
    }
    // Every judged ready frame counts as a fire of its own, so two in a row are two fires.
    if (!frame.fed || frame.status != BIZCARD_JUDGED || frame.state != BIZCARD_TRIGGER_READY) {
      continue;
    }
    TriggerFire fire;
    fire.frame = f;
    fire.placement = label.placement;
    if (label.placement == 0) {
      fire.kind = FireKind::kOutsidePlacement;
    } else if (label.expected[static_cast<int>(Question::kChange)] == Expected::kYes) {
      // Such a fire is not added to its placement's list, so a placement with a take and no other
      // fire is reported as missed as well.
      fire.kind = FireKind::kWhileChanging;
    } else {
      // Frames come in rising order, so the index only moves forward. With placements 0-3 and 6-9,
      // a fire at frame 7 steps past the first, since 3 < 7, and stops at the second. The first
      // pass has put every frame with a placement number into one, so a match exists.
      while (placement + 1 < score->placements.size() && score->placements[placement].last < f) {
        ++placement;
      }
      score->placements[placement].fires.push_back(f);
    }
    score->fires.push_back(fire);
  }
  // A placement without a take that never fired is as it should be and adds nothing.
  for (const PlacementScore& p : score->placements) {
    if (p.hasTake && p.fires.empty()) {
      score->problems.push_back(PlacementWords(p) + " missed: " + MissReason(*score, p));
    } else if (p.hasTake && p.fires.size() > 1) {
      score->problems.push_back(PlacementWords(p) + " fired " + std::to_string(p.fires.size()) +
                                " times, once expected: " + FrameList(*score, items, p.fires));
    } else if (!p.hasTake && !p.fires.empty()) {
      score->problems.push_back(PlacementWords(p) + " fired at " +
                                FrameList(*score, items, p.fires) +
                                ", though it lies settled too short for a picture");
    }
  }
  for (const TriggerFire& fire : score->fires) {
    if (fire.kind == FireKind::kOutsidePlacement) {
      score->problems.push_back("fired at " + FrameWords(*score, items, fire.frame) +
                                " outside every placement");
    } else if (fire.kind == FireKind::kWhileChanging) {
      score->problems.push_back("fired at " + FrameWords(*score, items, fire.frame) +
                                " in placement " + std::to_string(fire.placement) +
                                ", on a pair labelled changed");
    }
  }
}

void CountSequence(const SequenceScore& score, const std::vector<JudgedItem>& items,
                   TriggerTally* tally) {
  ++tally->sequences;
  tally->frames += static_cast<int64_t>(score.frames.size());
  for (const TriggerFrame& frame : score.frames) {
    tally->unread += frame.fed ? 0 : 1;
    tally->cannotJudge += frame.fed && frame.status != BIZCARD_JUDGED ? 1 : 0;
  }
  for (const PlacementScore& p : score.placements) {
    const auto fires = static_cast<int64_t>(p.fires.size());
    if (!p.hasTake) {
      // All its fires are extra, and it stays out of the placements count, so missed and firedOnce
      // refer only to placements with a take.
      tally->extraFires += fires;
      continue;
    }
    ++tally->placements;
    tally->missed += fires == 0 ? 1 : 0;
    // The first fire is the expected one, so three fires add two. Such a placement is neither
    // missed nor fired once, and gives no settling time.
    tally->extraFires += fires > 1 ? fires - 1 : 0;
    if (fires == 1) {
      ++tally->firedOnce;
      const size_t fire = p.fires[0];
      // Measured from the placement's first frame: first frame 10 and a fire at 14 give 4. The
      // milliseconds come from the labels' times of the same two frames.
      tally->settleFrames.push_back(static_cast<int64_t>(fire - p.first));
      tally->settleMs.push_back(LabelOf(score, items, fire).timeMs -
                                LabelOf(score, items, p.first).timeMs);
    }
  }
  for (const TriggerFire& fire : score.fires) {
    // These fires are in no placement's list, so they are not counted among the extra fires too.
    tally->movingFires += fire.kind == FireKind::kPlacement ? 0 : 1;
  }
}

}  // namespace bizcard_tool
