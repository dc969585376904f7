// evaluation.cpp -- the words of an evaluation's questions and answers
#include "show/evaluation.h"

namespace bizcard_tool {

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

std::string Subject(const LabelledItem& item) {
  return item.previous.empty() ? item.image : item.image + " vs " + item.previous;
}

}  // namespace bizcard_tool
