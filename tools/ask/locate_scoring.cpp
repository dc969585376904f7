// locate_scoring.cpp -- pairing the cards found with the cards labelled, and the verdict
#include "ask/locate_scoring.h"

#include <algorithm>
#include <string>
#include <vector>

#include "read/card_outline.h"
#include "show/locate_report.h"

namespace bizcard_tool {
namespace {

// A labelled card and a found one close enough to be the same card.
struct Pairing {
  // Both indices count from zero in the vectors given to PairCards; the messages add one to them.
  size_t truth;
  size_t found;
  double error;  // mean corner distance over the labelled card's diagonal
};

// Takes a fraction, not a percentage: a share of 0.05 is printed as 5 percent.
std::string Percent(double share) {
  return FixedDecimals(share * 100, kTextDecimals) + " %";
}

// The two labelled flags go into an otherwise zeroed bizcard_card, so that CardFlags words them
// just as it words the found card's and the two halves of a message can be compared.
std::string LabelledFlags(const LabelledCard& card) {
  bizcard_card flags{};
  flags.cut = card.cut ? 1 : 0;
  flags.covered = card.covered ? 1 : 0;
  return CardFlags(flags);
}

// The found card's corners in the order rule, as the labelled ones are.
void FoundCorners(const bizcard_card& card, Corners& corners) {
  for (size_t k = 0; k < 4; ++k) {
    corners[k] = {card.corners[k].x, card.corners[k].y};
  }
  PutInOrderRule(corners);  // a card that is no convex outline is compared as it came
}

// Every labelled card with every found card within the match limit, the closest first; each
// card goes to its closest partner still free.
std::vector<Pairing> PairCards(const std::vector<TrueCard>& truth,
                               const std::vector<bizcard_card>& found) {
  std::vector<Pairing> candidates;
  for (size_t t = 0; t < truth.size(); ++t) {
    const double diagonal = Diagonal(truth[t].card.corners);
    for (size_t f = 0; f < found.size(); ++f) {
      Corners corners;
      FoundCorners(found[f], corners);
      const double distance = MeanCornerDistance(truth[t].card.corners, corners);
      // A labelled card with a zero diagonal gets no candidates, which also keeps the division
      // below from dividing by zero. With a distance of 12 and a diagonal of 400 the test is 1200
      // <= kCardMatchPercent * 400, so it passes from a limit of 3 percent upwards, and the error
      // kept is 0.03.
      if (diagonal > 0 && distance * 100 <= kCardMatchPercent * diagonal) {
        candidates.push_back({t, f, distance / diagonal});
      }
    }
  }
  // Stable, so that equal errors keep the order they were pushed in, lower truth index first and
  // then lower found index, and the same input gives the same pairs.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Pairing& a, const Pairing& b) { return a.error < b.error; });
  std::vector<Pairing> pairs;
  std::vector<bool> truthTaken(truth.size());
  std::vector<bool> foundTaken(found.size());
  for (const Pairing& p : candidates) {
    // Greedy, not the best overall match. With errors 0.01 for (0,0), 0.02 for (0,1) and 0.03 for
    // (1,0), the first pair takes both cards 0 and the other two candidates fall away, leaving
    // labelled card 1 and found card 1 without a partner.
    if (!truthTaken[p.truth] && !foundTaken[p.found]) {
      truthTaken[p.truth] = foundTaken[p.found] = true;
      pairs.push_back(p);
    }
  }
  return pairs;
}

// The problems of a line with a cards cell: each labelled card missed, misflagged or off in
// its corners, each card found that is none of them.
void JudgeCards(const LocateJudgement& j, const std::string& decision,
                std::vector<std::string>* problems) {
  for (size_t t = 0; t < j.truth.size(); ++t) {
    const TrueCard& truth = j.truth[t];
    const std::string name = "card " + std::to_string(t + 1);
    if (!truth.found) {
      // The decision explains a miss only when nothing was found at all. The other wording also
      // covers a labelled card whose near candidate went to a closer partner.
      problems->push_back(name +
                          " missed: " + (j.found.empty() ? decision : "no card found lies on it"));
      // Without a partner foundIndex points at nothing, so the checks below must not run.
      continue;
    }
    const bizcard_card& found = j.found[truth.foundIndex];
    if (!truth.flagsAgree) {
      problems->push_back(name + " found " + CardFlags(found) + ", labelled " +
                          LabelledFlags(truth.card));
    }
    // The error is a fraction and the limit a percentage; an error exactly at the limit still
    // passes. This check does not depend on the flags, so one card can add two problems.
    if (truth.error * 100 > kCloseCornerPercent) {
      problems->push_back(name + " found with its corners " + Percent(truth.error) +
                          " of its diagonal off (" + std::to_string(kCloseCornerPercent) +
                          " % allowed)");
    }
  }
  for (const size_t f : j.extras) {
    const std::string score = FixedDecimals(j.found[f].score, kTextDecimals);
    problems->push_back(j.truth.empty() ? "false alarm: card " + std::to_string(f + 1) +
                                              " found, score " + score
                                        : "card " + std::to_string(f + 1) + " found (score " +
                                              score + ") is none of the labelled cards");
  }
}

}  // namespace

// Appends to truth, extras and problems without clearing them, so each call needs a fresh
// judgement.
void JudgeLocate(const LabelledItem& item, const bizcard_locate_result& result, int width,
                 int height, const LocateLimits& limits, LocateJudgement* j) {
  j->withCards = item.cardsAsked;
  // With a cards cell, an empty list means that no card is expected. Without one, any label but
  // yes on the card question counts the same way.
  j->expectedCard = item.cardsAsked
                        ? !item.cards.empty()
                        : item.expected[static_cast<int>(Question::kCard)] == Expected::kYes;
  const bool judged = result.status == BIZCARD_JUDGED;
  j->answer = !judged ? Answer::kCannotJudge : result.answer != 0 ? Answer::kYes : Answer::kNo;
  j->decision = LocateDecision(result, limits, width, height);
  // A null array gives an empty range, whatever cards_written says.
  j->found.assign(result.cards,
                  result.cards + (result.cards == nullptr ? 0 : result.cards_written));
  for (const LabelledCard& card : item.cards) {
    j->truth.push_back({card});
  }
  // An unjudged result adds this one problem and pairs nothing, so CountLocate later counts its
  // labelled cards without counting them as found.
  if (!judged) {
    j->problems.push_back("cannot judge: " + j->decision);
  } else if (!j->withCards) {
    if ((j->answer == Answer::kYes) != j->expectedCard) {
      j->problems.push_back(j->expectedCard ? "no card found, expected one: " + j->decision
                                            : "false alarm: " + j->decision);
    }
  } else {
    // Indexed like j->found; what is still false after the pairing becomes an extra.
    std::vector<bool> paired(j->found.size());
    for (const Pairing& p : PairCards(j->truth, j->found)) {
      TrueCard& truth = j->truth[p.truth];
      const bizcard_card& found = j->found[p.found];
      truth.found = true;
      truth.foundIndex = p.found;
      truth.error = p.error;
      // The library's flags are integers, so any value but zero counts as set.
      truth.flagsAgree =
          (found.cut != 0) == truth.card.cut && (found.covered != 0) == truth.card.covered;
      paired[p.found] = true;
    }
    for (size_t f = 0; f < j->found.size(); ++f) {
      if (!paired[f]) {
        j->extras.push_back(f);
      }
    }
    // Has to follow both loops, since it reads the pairings and the extras they fill in.
    JudgeCards(*j, j->decision, &j->problems);
  }
  j->agrees = j->problems.empty();
}

void CountLocate(const LocateJudgement& j, LocateTally* tally) {
  ++tally->labels;
  tally->agreed += j.agrees ? 1 : 0;
  tally->cannotJudge += j.answer == Answer::kCannotJudge ? 1 : 0;
  // Row 0 holds the lines where a card is expected, row 1 the others; the columns are the enum
  // values of the answer. JudgeLocate leaves presence unset, so the caller must fill it before
  // counting.
  const int row = j.expectedCard ? 0 : 1;
  ++tally->located[row][static_cast<int>(j.answer)];
  ++tally->present[row][static_cast<int>(j.presence)];
  if (!j.expectedCard) {
    ++tally->cardFree;
    // Counted per line, not per card: three cards found on a card-free line make one false alarm
    // and no extra cards.
    tally->falseAlarms += j.answer == Answer::kYes ? 1 : 0;
  } else {
    tally->extraCards += static_cast<int64_t>(j.extras.size());
  }
  for (const TrueCard& truth : j.truth) {
    const bool whole = !truth.card.cut && !truth.card.covered;
    ++(whole ? tally->wholeCards : tally->markedCards);
    if (truth.found) {
      ++(whole ? tally->wholeFound : tally->markedFound);
      (whole ? tally->wholeFlagged : tally->markedFlagged) += truth.flagsAgree ? 1 : 0;
      // Only found cards add an error, so a missed card shows in the counts and not in these
      // lists.
      tally->cornerErrors.push_back(truth.error);
      if (whole) {
        tally->wholeCornerErrors.push_back(truth.error);
      }
    }
  }
}

}  // namespace bizcard_tool
