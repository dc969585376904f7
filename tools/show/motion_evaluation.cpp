// motion_evaluation.cpp -- the measure's and the trigger's tables, counts and disagreements in
// words and JSON
#include "show/motion_evaluation.h"

#include "show/locate_evaluation.h"
#include "show/report.h"

namespace bizcard_tool {
namespace {

std::string Count(int64_t value) {
  return std::to_string(value);
}

// "1 sequence", "3 sequences".
std::string Counted(int64_t count, const char* word) {
  return Count(count) + " " + word + (count == 1 ? "" : "s");
}

const char* MotionQuestionWords(int q) {
  return q == 0 ? "change: changed from previous to image (moved, or the brightness shifted by "
                  "10 levels or more)?"
                : "still: does the picture stand still (steady)?";
}

// The comparison comparison beside the measure, as the other tables name it.
const char* ComparisonName(int q) {
  return q == 0 ? "change" : "still";
}

int64_t At(const AnswerTable& table, int row, Answer answer) {
  return table[row][static_cast<int>(answer)];
}

// "caught 40 of 42, missed 2, 1 false": a missed one answered no, a false one yes where no
// was expected; "cannot judge" where it answered that.
std::string Catches(const char* name, const AnswerTable& table) {
  const int64_t expectedYes =
      At(table, 0, Answer::kYes) + At(table, 0, Answer::kNo) + At(table, 0, Answer::kCannotJudge);
  const int64_t cannot = At(table, 0, Answer::kCannotJudge) + At(table, 1, Answer::kCannotJudge);
  return std::string(name) + " caught " + OfCount(At(table, 0, Answer::kYes), expectedYes) +
         ", missed " + Count(At(table, 0, Answer::kNo)) + ", " + Count(At(table, 1, Answer::kYes)) +
         " false" + (cannot > 0 ? ", " + Count(cannot) + " cannot judge" : "");
}

std::string ExpectedWord(Expected expected) {
  return expected == Expected::kYes ? "yes" : "no";
}

// The measure's answer in the words evaluate uses for the question.
const char* MotionWords(int q, Answer answer) {
  return AnswerWords(kMotionQuestions[q], answer);
}

std::string MedianAndWorst(const std::vector<int64_t>& frames, const std::vector<int64_t>& ms) {
  return "median " + Count(MedianOf(frames)) + " (" + Count(MedianOf(ms)) + " ms), worst " +
         Count(LargestOf(frames)) + " (" + Count(LargestOf(ms)) + " ms)";
}

const char* FireKindName(FireKind kind) {
  switch (kind) {
    case FireKind::kPlacement:
      return "placement";
    case FireKind::kOutsidePlacement:
      return "outsidePlacement";
    case FireKind::kWhileChanging:
      return "whileChanging";
  }
  return "unknown";
}

std::string SequenceJson(const SequenceScore& score, const std::vector<JudgedItem>& items) {
  std::string json = "{\"name\":" + JsonString(score.name) +
                     ",\"frames\":" + Count(static_cast<int64_t>(score.frames.size())) +
                     ",\"agree\":" + (score.problems.empty() ? "true" : "false") +
                     ",\"placements\":[";
  for (size_t i = 0; i < score.placements.size(); ++i) {
    const PlacementScore& p = score.placements[i];
    json += std::string(i == 0 ? "" : ",") + "{\"number\":" + Count(p.number) +
            ",\"first\":" + Count(static_cast<int64_t>(p.first)) +
            ",\"last\":" + Count(static_cast<int64_t>(p.last)) +
            ",\"take\":" + (p.hasTake ? Count(static_cast<int64_t>(p.take)) : "null") +
            ",\"fires\":[";
    for (size_t k = 0; k < p.fires.size(); ++k) {
      json += std::string(k == 0 ? "" : ",") + Count(static_cast<int64_t>(p.fires[k]));
    }
    json += "]}";
  }
  json += "],\"fires\":[";
  for (size_t i = 0; i < score.fires.size(); ++i) {
    const TriggerFire& fire = score.fires[i];
    json += std::string(i == 0 ? "" : ",") +
            "{\"frame\":" + Count(static_cast<int64_t>(fire.frame)) +
            ",\"timeMs\":" + Count(items[score.frames[fire.frame].item].label.timeMs) +
            ",\"kind\":\"" + FireKindName(fire.kind) + "\"}";
  }
  json += "],\"problems\":[";
  for (size_t i = 0; i < score.problems.size(); ++i) {
    json += std::string(i == 0 ? "" : ",") + JsonString(score.problems[i]);
  }
  return json + "]}";
}

}  // namespace

int64_t MotionDisagreements(const Evaluation& ev) {
  return ev.moved.pairs - ev.moved.agreed;
}

int64_t TriggerDisagreements(const Evaluation& ev) {
  int64_t count = 0;
  for (const SequenceScore& score : ev.sequences) {
    count += static_cast<int64_t>(score.problems.size());
  }
  return count;
}

bool MotionAgrees(const Evaluation& ev) {
  return !ev.motion || (MotionDisagreements(ev) == 0 && TriggerDisagreements(ev) == 0);
}

std::string MotionCountLines(const Evaluation& ev) {
  std::string text;
  for (int q = 0; q < kMotionQuestionCount; ++q) {
    text += std::string("  ") + ComparisonName(q) + ": " + Catches("motion", ev.moved.motion[q]) +
            "; " + Catches(ComparisonName(q), ev.moved.comparison[q]) + "\n";
  }
  return text;
}

std::string TriggerCountLines(const TriggerTally& t) {
  std::string text = "  " + Counted(t.sequences, "sequence") + ", " + Counted(t.frames, "frame") +
                     ", " + Counted(t.placements, "placement") + " with a take\n";
  text += "  fired once: " + OfCount(t.firedOnce, t.placements) + ", missed " + Count(t.missed) +
          ", extra fires " + Count(t.extraFires) + ", fires while moving " + Count(t.movingFires) +
          "\n";
  if (t.cannotJudge > 0 || t.unread > 0) {
    text += "  frames the trigger cannot judge: " + Count(t.cannotJudge) +
            "; not read: " + Count(t.unread) + "\n";
  }
  if (t.settleFrames.empty()) {
    return text + "  frames from a placement's first to its fire: none fired once\n";
  }
  return text + "  frames from a placement's first to its fire: " +
         MedianAndWorst(t.settleFrames, t.settleMs) + "\n";
}

std::string MotionEvaluationText(const Evaluation& ev) {
  if (!ev.motion) {
    return "";
  }
  const MotionTally& m = ev.moved;
  std::string text = "\nmotion: what moved from previous to image, beyond noise and light?\n";
  if (m.pairs == 0) {
    text += "  no pair labelled\n";
  } else {
    text += "  " + Count(m.pairs) + " pairs labelled, " + Count(m.agreed) + " agree\n";
    for (int q = 0; q < kMotionQuestionCount; ++q) {
      text += std::string("  ") + MotionQuestionWords(q) + "\n" + AnswerTableHeading() +
              AnswerTableRows("motion", m.motion[q]) +
              AnswerTableRows(ComparisonName(q), m.comparison[q]);
    }
    text += MotionCountLines(ev);
  }
  const int64_t disagreed = MotionDisagreements(ev);
  if (disagreed > 0) {
    text += "\n" + Count(disagreed) + " motion disagreement" + (disagreed == 1 ? "" : "s") + ":\n";
    for (const JudgedItem& item : ev.items) {
      const MotionJudgement& j = item.motion;
      if (!j.asked || j.agrees) {
        continue;
      }
      std::string said;
      for (int q = 0; q < kMotionQuestionCount; ++q) {
        if (j.expected[q] == Expected::kNotAsked) {
          continue;
        }
        const bool agrees = (j.expected[q] == Expected::kYes && j.answers[q] == Answer::kYes) ||
                            (j.expected[q] == Expected::kNo && j.answers[q] == Answer::kNo);
        if (!agrees) {
          said += (said.empty() ? "" : "; ") + std::string(MotionWords(q, j.answers[q])) +
                  ", expected " + ExpectedWord(j.expected[q]);
        }
      }
      text += "  " + Subject(item.label) + ": " + said + ": " + j.decision + "\n";
    }
  }

  const TriggerTally& t = ev.triggered;
  text += "\ntrigger: when to take the picture?\n";
  if (t.sequences == 0) {
    text += "  no sequence labelled\n";
  } else {
    text += TriggerCountLines(t);
  }
  const int64_t problems = TriggerDisagreements(ev);
  if (problems > 0) {
    text += "\n" + Count(problems) + " trigger disagreement" + (problems == 1 ? "" : "s") + ":\n";
    for (const SequenceScore& score : ev.sequences) {
      for (const std::string& problem : score.problems) {
        text += "  " + score.name + ": " + problem + "\n";
      }
    }
  }
  text += "\n";
  text += disagreed == 0
              ? "the motion measure agrees with all " + Counted(m.pairs, "pair") + "\n"
              : "the motion measure disagrees with " + OfCount(disagreed, m.pairs) + " pairs\n";
  int64_t disagreeing = 0;
  for (const SequenceScore& score : ev.sequences) {
    disagreeing += score.problems.empty() ? 0 : 1;
  }
  text += problems == 0
              ? "the trigger agrees with all " + Counted(t.sequences, "sequence") + "\n"
              : "the trigger disagrees with " + OfCount(disagreeing, t.sequences) + " sequences\n";
  return text;
}

std::string MotionEvaluationJson(const Evaluation& ev) {
  if (!ev.motion) {
    return "";
  }
  const MotionTally& m = ev.moved;
  std::string json =
      ",\"motion\":{\"agree\":" + std::string(MotionDisagreements(ev) == 0 ? "true" : "false") +
      ",\"pairs\":" + Count(m.pairs) + ",\"agreed\":" + Count(m.agreed);
  for (int q = 0; q < kMotionQuestionCount; ++q) {
    json += std::string(",\"") + ComparisonName(q) +
            "\":{\"motion\":" + AnswerTableJson(m.motion[q]) +
            ",\"comparison\":" + AnswerTableJson(m.comparison[q]) + "}";
  }
  json += ",\"disagreements\":[";
  bool first = true;
  for (const JudgedItem& item : ev.items) {
    const MotionJudgement& j = item.motion;
    if (!j.asked || j.agrees) {
      continue;
    }
    json += std::string(first ? "" : ",") + "{\"line\":" + Count(item.label.line) +
            ",\"subject\":" + JsonString(Subject(item.label)) +
            ",\"decidedBy\":" + JsonString(j.decision) + "}";
    first = false;
  }
  const TriggerTally& t = ev.triggered;
  json +=
      "]},\"trigger\":{\"agree\":" + std::string(TriggerDisagreements(ev) == 0 ? "true" : "false") +
      ",\"sequences\":" + Count(t.sequences) + ",\"frames\":" + Count(t.frames) +
      ",\"placements\":" + Count(t.placements) + ",\"firedOnce\":" + Count(t.firedOnce) +
      ",\"missed\":" + Count(t.missed) + ",\"extraFires\":" + Count(t.extraFires) +
      ",\"movingFires\":" + Count(t.movingFires) + ",\"cannotJudge\":" + Count(t.cannotJudge) +
      ",\"unread\":" + Count(t.unread);
  const bool settled = !t.settleFrames.empty();
  json +=
      ",\"settleFrames\":" + (settled ? "{\"median\":" + Count(MedianOf(t.settleFrames)) +
                                            ",\"worst\":" + Count(LargestOf(t.settleFrames)) + "}"
                                      : std::string("null"));
  json += ",\"settleMs\":" + (settled ? "{\"median\":" + Count(MedianOf(t.settleMs)) +
                                            ",\"worst\":" + Count(LargestOf(t.settleMs)) + "}"
                                      : std::string("null"));
  json += ",\"sequenceScores\":[";
  for (size_t i = 0; i < ev.sequences.size(); ++i) {
    json += std::string(i == 0 ? "" : ",") + SequenceJson(ev.sequences[i], ev.items);
  }
  return json + "]}";
}

std::string MotionItemJson(const JudgedItem& item, const Evaluation& ev) {
  if (!ev.motion) {
    return "";
  }
  const MotionJudgement& j = item.motion;
  std::string json = ",\"motion\":";
  if (!j.asked) {
    json += "null";
  } else {
    json += "{\"agrees\":" + std::string(j.agrees ? "true" : "false");
    for (int q = 0; q < kMotionQuestionCount; ++q) {
      json += std::string(",\"") + ComparisonName(q) + "\":";
      if (j.expected[q] == Expected::kNotAsked) {
        json += "null";
        continue;
      }
      json += "{\"expected\":\"" + ExpectedWord(j.expected[q]) + "\",\"answered\":\"" +
              AnswerName(j.answers[q]) + "\",\"comparison\":\"" + AnswerName(j.comparison[q]) +
              "\"}";
    }
    json += ",\"decidedBy\":" + JsonString(j.decision) + ",\"figures\":{" + j.figures + "}}";
  }
  if (item.label.sequence.empty()) {
    return json;
  }
  return json + ",\"trigger\":" + (item.trigger.empty() ? "null" : "{" + item.trigger + "}");
}

}  // namespace bizcard_tool
