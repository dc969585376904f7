// evaluation.h -- `bizcard evaluate`'s record: the library's answers against what a person sees
//
// Every line of a labels file (labels.h) names a frame or a pair of frames and the answers
// a person expects. Each question asked is put to the library, and the answers are counted
// into one confusion table a question (expected yes / no by answered yes / no / cannot
// judge); every disagreement is named with the figure that decided it.
#ifndef BIZCARD_TOOL_EVALUATION_H
#define BIZCARD_TOOL_EVALUATION_H

#include <cstdint>
#include <string>
#include <vector>

#include "read/labels.h"
#include "show/html_report.h"

namespace bizcard_tool {

enum class Answer : uint8_t { kYes, kNo, kCannotJudge };
inline constexpr int kAnswerCount = 3;

// The questions and the answers in the order the tables show them.
inline constexpr Question kQuestions[] = {Question::kCard, Question::kChange, Question::kStill};
inline constexpr Answer kAnswers[] = {Answer::kYes, Answer::kNo, Answer::kCannotJudge};

struct JudgedQuestion {
  bool asked = false;  // expected yes or no, and the frames could be read
  Expected expected = Expected::kNotAsked;
  Answer answer = Answer::kCannotJudge;
  std::string decision;  // the deciding figure (deciding_figure.h)
  std::string figures;   // the JSON members of the answer with every figure
};

struct JudgedItem {
  LabelledItem label;
  std::string trouble;  // why the frames could not be read; "" when they were
  JudgedQuestion questions[kQuestionCount];
  std::vector<Thumbnail> thumbnails;  // with --report, for a disagreement: image (and previous)
};

struct Evaluation {
  std::string labelsPath;
  std::vector<JudgedItem> items;
  // counts[question][expected yes = 0, no = 1][Answer]
  int64_t counts[kQuestionCount][2][kAnswerCount] = {};
  int64_t answers = 0;           // questions asked and answered, over all items
  int64_t disagreements = 0;     // of those, answers other than the one expected
  int64_t troubles = 0;          // items whose frames could not be read
  size_t thumbnails = 0;         // thumbnails made for the report
  size_t thumbnailsLeftOut = 0;  // lines with a disagreement shown without them (the cap)
};

// Whether an answer agrees: yes for yes, no for no; "cannot judge" never does.
bool Agrees(const JudgedQuestion& question);

// The question in words: "is a card lying in the image?"
const char* QuestionText(Question question);

// "yes", "no", "cannotJudge": the answer's name in JSON.
const char* AnswerName(Answer answer);

// "card found" / "no card found" / "cannot judge", "changed" / "not changed" / "cannot
// judge a change", "still" / "not still" / "cannot judge stillness".
const char* AnswerWords(Question question, Answer answer);

// What a line is about, in the words of the other commands: "card.png" for a frame, "a.png
// vs b.png" for a pair.
std::string Subject(const LabelledItem& item);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_EVALUATION_H
