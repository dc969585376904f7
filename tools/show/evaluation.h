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

#include "bizcard_analysis.h"
#include "read/labels.h"
#include "show/html_report.h"

namespace bizcard_tool {

enum class Answer : uint8_t { kYes, kNo, kCannotJudge };
inline constexpr int kAnswerCount = 3;
// A table of frames or pairs, by label (expected yes = 0, no = 1), against the answers.
using AnswerTable = int64_t[2][kAnswerCount];

// The questions and the answers in the order the tables show them.
inline constexpr Question kQuestions[] = {Question::kCard, Question::kChange, Question::kStill};
inline constexpr Answer kAnswers[] = {Answer::kYes, Answer::kNo, Answer::kCannotJudge};

struct JudgedQuestion {
  bool asked = false;  // expected yes or no, and the frames could be read
  Expected expected = Expected::kNotAsked;
  Answer answer = Answer::kCannotJudge;
  int status = BIZCARD_UNFILLED;  // the call's bizcard_status
  std::string decision;           // the deciding figure (deciding_figure.h)
  std::string figures;            // the JSON members of the answer with every figure
};

// ---------------------------------------------------------------------------------------
// The card locator's part: a line's cards cell (or, without one, its card cell) against the
// cards bizcard_locate found in the image.

// A card found is a labelled card when their corners lie, on average, within this share of
// the labelled card's diagonal of each other (in percent).
inline constexpr int kCardMatchPercent = 10;
// A matched card's corners agree when they lie within this share of its diagonal.
inline constexpr int kCloseCornerPercent = 2;

// A labelled card and what the locator made of it.
struct TrueCard {
  LabelledCard card;
  bool found = false;       // a card found matches it
  size_t foundIndex = 0;    // which, when found
  double error = 0;         // mean corner distance over the diagonal, when found
  bool flagsAgree = false;  // the found card's cut and covered are the labelled ones
};

struct LocateJudgement {
  bool asked = false;         // the line has a cards or card label and its image was read
  bool withCards = false;     // the cards cell (else the card cell's yes or no)
  bool expectedCard = false;  // a card lies in the image, by the label
  Answer answer = Answer::kCannotJudge;    // the locator's: a card found or not
  Answer presence = Answer::kCannotJudge;  // the presence test's on the same image
  std::vector<bizcard_card> found;         // the locator's cards, best first
  std::vector<TrueCard> truth;             // the labelled cards, as the cell lists them
  std::vector<size_t> extras;              // found cards that are no labelled card
  std::string decision;                    // the locator's deciding figure
  std::string figures;                     // the JSON members of its answer
  std::vector<std::string> problems;       // every disagreement, in words
  bool agrees = false;
};

// The locator's counts over all its labels.
struct LocateTally {
  int64_t labels = 0;  // lines judged
  int64_t agreed = 0;
  int64_t wholeCards = 0;    // labelled cards neither cut nor covered
  int64_t wholeFound = 0;    // of those, found
  int64_t wholeFlagged = 0;  // of those found, with the flags right (neither)
  int64_t markedCards = 0;   // labelled cut or covered
  int64_t markedFound = 0;
  int64_t markedFlagged = 0;  // of those found, with the flags right
  int64_t cardFree = 0;       // lines labelled without a card
  int64_t falseAlarms = 0;    // of those, with a card found
  int64_t extraCards = 0;     // cards found beside the labelled ones, in frames with cards
  int64_t cannotJudge = 0;    // lines the locator could not judge
  // Frames by label (a card or none) and answer, for the locator and for the presence test
  // on the same frames, as the confusion tables count them.
  int64_t located[2][kAnswerCount] = {};
  int64_t present[2][kAnswerCount] = {};
  std::vector<double> cornerErrors;       // every found card's, over its diagonal
  std::vector<double> wholeCornerErrors;  // the same for the whole cards alone
};

// ---------------------------------------------------------------------------------------
// The motion measure's part: a pair's change and still labels against bizcard_motion, beside
// bizcard_change and bizcard_still on the same pair; and the capture trigger's on the
// labelled sequences.

// A pair has changed, as the labels count it, when something moved or the brightness shifted
// by at least this many grey levels; it stands still when the measure says steady.
inline constexpr int kChangedBrightnessLevels = 10;

// The measure's two questions in the order they are reported, and their index in its
// records.
inline constexpr Question kMotionQuestions[] = {Question::kChange, Question::kStill};
inline constexpr int kMotionQuestionCount = 2;

struct MotionJudgement {
  bool asked = false;  // a pair labelled change or still whose frames were read
  Expected expected[kMotionQuestionCount] = {Expected::kNotAsked, Expected::kNotAsked};
  Answer answers[kMotionQuestionCount] = {Answer::kCannotJudge, Answer::kCannotJudge};
  // bizcard_change's and bizcard_still's answers on the same pair
  Answer comparison[kMotionQuestionCount] = {Answer::kCannotJudge, Answer::kCannotJudge};
  std::string decision;  // the measure's deciding figure
  std::string figures;   // the JSON members of its answer
  bool agrees = false;   // every labelled question agrees
};

// The measure's counts over its pairs: [question, by kMotionQuestions][expected yes = 0,
// no = 1][Answer], for the measure and for the scan band's comparison beside it.
struct MotionTally {
  int64_t pairs = 0;
  int64_t agreed = 0;
  int64_t motion[kMotionQuestionCount][2][kAnswerCount] = {};
  int64_t comparison[kMotionQuestionCount][2][kAnswerCount] = {};
};

// The trigger's answer on one frame of a labelled sequence.
struct TriggerFrame {
  size_t item = 0;   // the frame's line, as an index into Evaluation::items
  bool fed = false;  // the frame was read and fed
  int status = BIZCARD_UNFILLED;
  int state = BIZCARD_TRIGGER_NONE;
  size_t cardCount = 0;  // cards the locator found in the frame
  std::string figures;   // the JSON members of the trigger's answer
};

// A fire counted against a placement, or one while something moved.
enum class FireKind : uint8_t { kPlacement, kOutsidePlacement, kWhileChanging };

struct TriggerFire {
  size_t frame = 0;  // within the sequence
  FireKind kind = FireKind::kPlacement;
  int64_t placement = 0;  // the frame's placement label, 0 for none
};

// A labelled placement and the fires within it.
struct PlacementScore {
  int64_t number = 0;
  size_t first = 0;  // its frames within the sequence, inclusive
  size_t last = 0;
  bool hasTake = false;
  size_t take = 0;
  std::vector<size_t> fires;  // the frames it fired on, counted for it
};

struct SequenceScore {
  std::string name;
  std::vector<TriggerFrame> frames;
  std::vector<PlacementScore> placements;
  std::vector<TriggerFire> fires;     // every fire, in order
  std::vector<std::string> problems;  // every disagreement, in words
};

// The trigger's counts over every sequence.
struct TriggerTally {
  int64_t sequences = 0;
  int64_t frames = 0;
  int64_t placements = 0;   // placements labelled with a take
  int64_t firedOnce = 0;    // of those, fired exactly once within them
  int64_t missed = 0;       // of those, never fired within
  int64_t extraFires = 0;   // fires within a placement past its first, or in one with no take
  int64_t movingFires = 0;  // fires outside every placement or on a pair labelled changed
  int64_t cannotJudge = 0;  // frames fed that the trigger could not judge
  int64_t unread = 0;       // frames that could not be read, so were not fed
  std::vector<int64_t> settleFrames;  // from a placement's first frame to its one fire
  std::vector<int64_t> settleMs;
};

struct JudgedItem {
  LabelledItem label;
  std::string trouble;  // why the frames could not be read; "" when they were
  JudgedQuestion questions[kQuestionCount];
  LocateJudgement locate;
  MotionJudgement motion;
  std::string trigger;  // in a sequence: the JSON members of the trigger's answer, "" unfed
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
  bool locate = false;           // the locator was asked (--locate or a cards column)
  LocateTally located;
  bool motion = false;  // the motion measure and trigger were asked (--motion or sequences)
  MotionTally moved;
  std::vector<SequenceScore> sequences;
  TriggerTally triggered;
};

// Whether an answer agrees: yes for yes, no for no; "cannot judge" never does.
bool Agrees(const JudgedQuestion& question);

// The question in words: "is a card lying in the image?"
const char* QuestionText(Question question);

// "yes", "no", "cannotJudge": the answer's name in JSON.
const char* AnswerName(Answer answer);

// Corner errors (a tally's cornerErrors or wholeCornerErrors): median and 95th percentile (by
// nearest rank), as shares of the diagonal, and how many lie within kCloseCornerPercent; all 0
// without any.
struct CornerSummary {
  double median = 0;
  double p95 = 0;
  size_t within = 0;
  size_t count = 0;
};
CornerSummary SummariseCorners(std::vector<double> errors);

// "card found" / "no card found" / "cannot judge", "changed" / "not changed" / "cannot
// judge a change", "still" / "not still" / "cannot judge stillness".
const char* AnswerWords(Question question, Answer answer);

// What a line is about, in the words of the other commands: "card.png" for a frame, "a.png
// vs b.png" for a pair.
std::string Subject(const LabelledItem& item);

// The median and the largest of `values` (the median by nearest rank, as the corners'); 0
// for none.
int64_t MedianOf(std::vector<int64_t> values);
int64_t LargestOf(const std::vector<int64_t>& values);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_EVALUATION_H
