// evaluation.cpp -- the words of an evaluation's questions and answers
#include "show/evaluation.h"

#include <algorithm>
#include <cmath>

namespace bizcard_tool {

// Supplies the wording of an evaluation's questions and answers and reduces lists of measurements
// to a few summary figures. The functions share no state. The wording lookups return string
// literals, so nobody has to free them, and a value outside the enums falls past the switch to an
// empty string or, in AnswerName, to "cannotJudge". The summaries give 0 for an empty list, and
// those that sort work on their own by-value copy, which leaves the caller's order untouched.
const char* QuestionText(Question question) {
  switch (question) {
    case Question::kCard:
      return "is a card lying in the image?";
    case Question::kChange:
      return "has the picture changed from previous to image?";
    case Question::kStill:
      return "does the picture stand still from previous to image?";
  }
  return "";
}

bool Agrees(const JudgedQuestion& q) {
  return (q.expected == Expected::kYes && q.answer == Answer::kYes) ||
         (q.expected == Expected::kNo && q.answer == Answer::kNo);
}

const char* AnswerName(Answer answer) {
  switch (answer) {
    case Answer::kYes:
      return "yes";
    case Answer::kNo:
      return "no";
    case Answer::kCannotJudge:
      break;
  }
  return "cannotJudge";
}

const char* AnswerWords(Question question, Answer answer) {
  // The question is named where the answer alone would not tell change from still.
  if (answer == Answer::kCannotJudge) {
    return question == Question::kCard     ? "cannot judge"
           : question == Question::kChange ? "cannot judge a change"
                                           : "cannot judge stillness";
  }
  const bool yes = answer == Answer::kYes;
  switch (question) {
    case Question::kCard:
      return yes ? "card found" : "no card found";
    case Question::kChange:
      return yes ? "changed" : "not changed";
    case Question::kStill:
      return yes ? "still" : "not still";
  }
  return "";
}

CornerSummary SummariseCorners(std::vector<double> errors) {
  CornerSummary summary;
  summary.count = errors.size();
  if (errors.empty()) {
    return summary;
  }
  std::sort(errors.begin(), errors.end());
  // The nearest rank: the smallest error that at least the share of them does not exceed.
  const auto rank = [&errors](int percent) {
    const size_t n = errors.size();
    // Adding 99 rounds the division up: 20 errors at 95 percent give 1999 / 100 = 19, so
    // errors[18] is returned.
    const size_t at = (n * static_cast<size_t>(percent) + 99) / 100;
    return errors[std::max<size_t>(at, 1) - 1];
  };
  summary.median = rank(50);
  summary.p95 = rank(95);
  // Errors are fractions of the diagonal while the limit is in percent, hence the factor: 0.015
  // counts as 1.5 and lies within 2.
  summary.within = static_cast<size_t>(std::count_if(
      errors.begin(), errors.end(), [](double e) { return e * 100 <= kCloseCornerPercent; }));
  return summary;
}

int64_t MedianOf(std::vector<int64_t> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  // Rounds the rank up, which for an even count picks the lower of the two middle values: 4 values
  // give index 1, 5 values index 2. The result is therefore one of the measured values, not an
  // average.
  return values[(values.size() + 1) / 2 - 1];
}

int64_t LargestOf(const std::vector<int64_t>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

std::string Subject(const LabelledItem& item) {
  return item.previous.empty() ? item.image : item.image + " vs " + item.previous;
}

}  // namespace bizcard_tool
