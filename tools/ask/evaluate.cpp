// evaluate.cpp -- `bizcard evaluate`: putting a labelled set to the library and counting
#include "ask/commands.h"

#include <cstdio>

#include "ask/library_calls.h"
#include "ask/locate_scoring.h"
#include "ask/motion_scoring.h"
#include "read/grey_image.h"
#include "read/labels.h"
#include "read/native_files.h"
#include "read/text_escape.h"
#include "show/deciding_figure.h"
#include "show/evaluate_report.h"
#include "show/evaluation.h"
#include "show/locate_evaluation.h"
#include "show/locate_report.h"
#include "show/motion_evaluation.h"
#include "show/motion_report.h"
#include "show/output.h"
#include "show/progress_bar.h"

namespace bizcard_tool {
namespace {

// The enumerator's value is the subscript of the per-question arrays in the labels, the judged
// items and the counts, so renumbering Question moves all of them together.
int Index(Question question) {
  return static_cast<int>(question);
}

// The status is looked at first: when the library could not judge, its answer is ignored, even if
// it is 0 and would read as a no.
Answer AnswerOf(int status, int answer) {
  if (status != BIZCARD_JUDGED) {
    return Answer::kCannotJudge;
  }
  return answer != 0 ? Answer::kYes : Answer::kNo;
}

std::string Size(const GreyFrame& frame) {
  return std::to_string(frame.width) + "x" + std::to_string(frame.height);
}

// The thumbnails of a line with a disagreement: the image with what the disagreeing
// analyses looked at, and the previous frame for a comparison.
void AddThumbnails(const GreyFrame& image, const GreyFrame* previous,
                   const bizcard_presence_result* presence, const bizcard_compare_result* window,
                   JudgedItem* judged, Evaluation* evaluation) {
  // The previous frame is worth a picture only when a comparison disagreed; a disagreement of the
  // card question alone takes one place. The limit is tested for the whole line, so a pair with
  // one place left gets no picture here, and thumbnailsLeftOut goes up by one for the line, not by
  // two.
  const size_t wanted = previous != nullptr && window != nullptr ? 2 : 1;
  if (evaluation->thumbnails + wanted > kMaxReportThumbnails) {
    ++evaluation->thumbnailsLeftOut;
    return;
  }
  std::string reason;
  Thumbnail thumbnail;
  if (!MakeThumbnail(image, &thumbnail, &reason)) {
    return;  // only memory can fail here: the report goes without this picture
  }
  if (presence != nullptr) {
    AddPresenceOverlay(*presence, &thumbnail);
  }
  if (window != nullptr) {
    AddWindowOverlay(*window, &thumbnail);
  }
  judged->thumbnails.push_back(std::move(thumbnail));
  // The moved-from thumbnail is filled again here. If that fails, the picture of the current image
  // stays and is counted alone.
  if (previous != nullptr && window != nullptr && MakeThumbnail(*previous, &thumbnail, &reason)) {
    AddWindowOverlay(*window, &thumbnail);
    judged->thumbnails.push_back(std::move(thumbnail));
  }
  // Adding the whole size is right only because this runs before the locate and motion parts,
  // while the line's list still starts empty. Called later, it would count earlier pictures twice.
  evaluation->thumbnails += judged->thumbnails.size();
}

// The arrays the library calls fill, sized once for the run, and the trigger fed the
// frames of the sequence being judged.
struct Workspace {
  std::vector<bizcard_box> boxes;
  std::vector<bizcard_card> cards;
  std::vector<bizcard_rect> regions;
  TriggerRun trigger;
};

// The thumbnail of a line whose locate label disagrees: the cards as labelled and as found,
// over the line's first thumbnail when it has one already.
void AddLocateThumbnail(const GreyFrame& image, const bizcard_locate_result& result,
                        const LabelledItem& item, JudgedItem* judged, Evaluation* evaluation) {
  // A line that already has a picture is drawn on without using up another place under the limit.
  if (judged->thumbnails.empty()) {
    Thumbnail thumbnail;
    std::string reason;
    if (evaluation->thumbnails + 1 > kMaxReportThumbnails) {
      ++evaluation->thumbnailsLeftOut;
      return;
    }
    if (!MakeThumbnail(image, &thumbnail, &reason)) {
      return;  // only memory can fail here: the report goes without this picture
    }
    judged->thumbnails.push_back(std::move(thumbnail));
    ++evaluation->thumbnails;
  }
  // The first thumbnail is the current image in each function that adds them, so the cards, which
  // were located on that image, belong on it and not on the previous frame.
  AddLabelledCards(item.cards, &judged->thumbnails[0]);
  AddCardOverlay(result, &judged->thumbnails[0]);
}

// The locator on a line with a cards or card label: its cards judged against the label, and
// the presence test's answer on the same image beside it (`presence` when the line asked
// it already).
void JudgeLocateLine(const GreyFrame& image, const LabelledItem& item, const ToolOptions& options,
                     const bizcard_presence_result* presence, Workspace* work, JudgedItem* judged,
                     Evaluation* evaluation) {
  bizcard_locate_result result;
  AskLocate(image, nullptr, options.limits, &work->cards, &result);
  LocateJudgement& j = judged->locate;
  j.asked = true;
  JudgeLocate(item, result, image.width, image.height, options.limits, &j);
  j.figures = LocateJsonMembers(result);
  // Declared outside the branch because `presence` may point at it until the answer is taken
  // below.
  bizcard_presence_result own{};
  if (presence == nullptr) {
    AskPresence(image, nullptr, &work->boxes, &own);
    presence = &own;
  }
  j.presence = AnswerOf(presence->status, presence->answer);
  // Counted only after the presence answer is in the judgement, so that the totals receive the
  // complete record.
  CountLocate(j, &evaluation->located);
  if (options.report && !j.agrees) {
    AddLocateThumbnail(image, result, item, judged, evaluation);
  }
}

// The thumbnails of a pair whose motion answer disagrees: the regions it found over both
// frames, the line's thumbnails made first when it has none yet.
void AddMotionThumbnails(const GreyFrame& image, const GreyFrame& previous,
                         const bizcard_motion_result& result, JudgedItem* judged,
                         Evaluation* evaluation) {
  // The pictures of both frames are made here only for a line without any, and only if two places
  // are free. A line that has pictures already gets the regions drawn over those.
  if (judged->thumbnails.empty()) {
    if (evaluation->thumbnails + 2 > kMaxReportThumbnails) {
      ++evaluation->thumbnailsLeftOut;
      return;
    }
    std::string reason;
    for (const GreyFrame* frame : {&image, &previous}) {
      Thumbnail thumbnail;
      if (!MakeThumbnail(*frame, &thumbnail, &reason)) {
        return;  // only memory can fail here: the report goes without these pictures
      }
      // Each picture is counted as it is stored, so the total stays right if making the second one
      // fails.
      judged->thumbnails.push_back(std::move(thumbnail));
      ++evaluation->thumbnails;
    }
  }
  for (Thumbnail& thumbnail : judged->thumbnails) {
    AddMotionOverlay(result, &thumbnail);
  }
}

// The motion measure on a pair with a change or still label, beside the scan band's
// comparisons' answers on it (`judged` holds them already where the line asked them).
void JudgeMotionLine(const GreyFrame& image, const GreyFrame& previous, const ToolOptions& options,
                     Workspace* work, JudgedItem* judged, Evaluation* evaluation) {
  bizcard_motion_result result;
  AskMotion(image, previous, nullptr, options.motionLimits, &work->regions, &result);
  MotionJudgement& j = judged->motion;
  j.asked = true;
  Answer comparison[kMotionQuestionCount] = {Answer::kCannotJudge, Answer::kCannotJudge};
  for (int q = 0; q < kMotionQuestionCount; ++q) {
    // These answers are filled by the question loop in JudgeItem, which must therefore have run
    // before this function.
    comparison[q] = judged->questions[Index(kMotionQuestions[q])].answer;
  }
  JudgeMotion(judged->label, result, comparison, options.motionLimits, image.width, image.height,
              &j);
  j.figures = MotionJsonMembers(result);
  CountMotion(j, &evaluation->moved);
  if (options.report && !j.agrees) {
    AddMotionThumbnails(image, previous, result, judged, evaluation);
  }
}

// A frame of a labelled sequence into its sequence's record: the trigger fed it at its
// labelled time (`image` NULL when it could not be read), a new sequence started afresh.
void FeedSequenceFrame(const LabelledItem& item, const GreyFrame* image, const ToolOptions& options,
                       Workspace* work, JudgedItem* judged, Evaluation* evaluation) {
  // Only the last record is compared, so the lines of a sequence must stand together: names a, a,
  // b, a give three records, the last a starting with a restarted trigger. The restart keeps what
  // the trigger gathered from one sequence out of the next.
  if (evaluation->sequences.empty() || evaluation->sequences.back().name != item.sequence) {
    evaluation->sequences.push_back({});
    evaluation->sequences.back().name = item.sequence;
    RestartTrigger(&work->trigger);
  }
  TriggerFrame frame;
  frame.item = evaluation->items.size();  // the line is added once judged
  // An unreadable frame is still recorded, with `fed` left as it was, but the trigger never sees
  // it and its time is not passed on.
  if (image != nullptr) {
    bizcard_trigger_result result;
    FeedTrigger(&work->trigger, *image, item.timeMs, options.limits, options.motionLimits, &result);
    frame.fed = true;
    frame.status = result.status;
    // The state is taken over only from a judged call; otherwise the frame counts as having none.
    frame.state = result.status == BIZCARD_JUDGED ? result.state : BIZCARD_TRIGGER_NONE;
    frame.cardCount = result.card_count;
    judged->trigger = TriggerJsonMembers(result, item.timeMs);
  }
  evaluation->sequences.back().frames.push_back(frame);
}

// Judges one label line: loads its images, feeds the trigger, asks the labelled questions, then
// runs the locate and motion parts, which reuse the answers of the questions. Totals go straight
// into `evaluation`, but the returned item is added by the caller.
JudgedItem JudgeItem(const LabelSet& set, const LabelledItem& item, const ToolOptions& options,
                     Workspace* work, Evaluation* evaluation) {
  JudgedItem judged;
  judged.label = item;
  const bool pair = !item.previous.empty();
  GreyFrame image;
  GreyFrame previous;
  std::string reason;
  // The previous frame is tried only after the image has loaded, so `trouble` names the first file
  // that failed. Paths are resolved against the label set for reading but echoed as the label
  // gives them.
  if (!LoadRegularImage(LabelledPath(set, item.image), &image, &reason)) {
    judged.trouble = EchoedPath(item.image) + ": " + reason;
  } else if (pair && !LoadRegularImage(LabelledPath(set, item.previous), &previous, &reason)) {
    judged.trouble = EchoedPath(item.previous) + ": " + reason;
  }
  // Done before the return for troubled lines, so that an unreadable frame keeps its place in the
  // sequence. A line whose previous frame failed is also fed as unreadable, although its own image
  // did load.
  if (evaluation->motion && !item.sequence.empty()) {
    FeedSequenceFrame(item, judged.trouble.empty() ? &image : nullptr, options, work, &judged,
                      evaluation);
  }
  // A troubled line adds to `troubles` alone; none of its questions enter the counts or the number
  // of answers.
  if (!judged.trouble.empty()) {
    ++evaluation->troubles;
    return judged;
  }

  // Kept outside the loop because the thumbnails and the locate part use these results after it.
  // In `comparisons`, change is at 0 and still at 1.
  bizcard_presence_result presence{};
  bizcard_compare_result comparisons[2] = {};
  bool disagreeing[kQuestionCount] = {};
  for (const Question q : kQuestions) {
    JudgedQuestion& judgement = judged.questions[Index(q)];
    judgement.expected = item.expected[Index(q)];
    if (judgement.expected == Expected::kNotAsked) {
      continue;
    }
    judgement.asked = true;
    if (q == Question::kCard) {
      AskPresence(image, nullptr, &work->boxes, &presence);
      judgement.status = presence.status;
      judgement.answer = AnswerOf(presence.status, presence.answer);
      judgement.decision = PresenceDecision(presence, image.width, image.height);
      judgement.figures = PresenceJsonMembers(presence);
    } else {
      const Comparison kind = q == Question::kChange ? Comparison::kChange : Comparison::kStill;
      bizcard_compare_result& result = comparisons[q == Question::kChange ? 0 : 1];
      AskComparison(kind, image, previous, nullptr, &result);
      judgement.status = result.status;
      judgement.answer = AnswerOf(result.status, result.answer);
      // A size mismatch is worded here because it needs the sizes of both frames, while
      // ComparisonDecision receives only those of the current one.
      judgement.decision = result.status == BIZCARD_SIZE_MISMATCH
                               ? "sizes differ (" + Size(image) + " and " + Size(previous) + ")"
                               : ComparisonDecision(kind, result, image.width, image.height);
      judgement.figures = ComparisonJsonMembers(kind, result);
    }
    // Rows are the label, 0 for an expected yes and 1 for an expected no; columns are the answer.
    // A frame labelled no but answered yes adds one to row 1, column kYes.
    const int row = judgement.expected == Expected::kYes ? 0 : 1;
    ++evaluation->counts[Index(q)][row][static_cast<int>(judgement.answer)];
    ++evaluation->answers;
    if (!Agrees(judgement)) {
      ++evaluation->disagreements;
      disagreeing[Index(q)] = true;
    }
  }
  // The literal subscripts rely on Question running card, change, still. When both comparisons
  // disagree, the window of change is the one drawn. This has to precede the locate and motion
  // parts, which add to these pictures.
  if (options.report && (disagreeing[0] || disagreeing[1] || disagreeing[2])) {
    const bizcard_compare_result* window = disagreeing[1]   ? &comparisons[0]
                                           : disagreeing[2] ? &comparisons[1]
                                                            : nullptr;
    AddThumbnails(image, pair ? &previous : nullptr, disagreeing[0] ? &presence : nullptr, window,
                  &judged, evaluation);
  }
  const bool cardAsked = judged.questions[Index(Question::kCard)].asked;
  // The locator also runs on a line with only a card label, so its finding can be set beside the
  // presence answer. An answer already obtained is passed on, which spares a second presence call
  // on the same image.
  if (evaluation->locate && (item.cardsAsked || cardAsked)) {
    JudgeLocateLine(image, item, options, cardAsked ? &presence : nullptr, work, &judged,
                    evaluation);
  }
  const bool pairAsked = judged.questions[Index(Question::kChange)].asked ||
                         judged.questions[Index(Question::kStill)].asked;
  // A pair counts as asked when either comparison carried a label; one motion call serves both
  // questions.
  if (evaluation->motion && pairAsked) {
    JudgeMotionLine(image, previous, options, work, &judged, evaluation);
  }
  return judged;
}

// Aligns to the right: "7" at width 14 gets 13 spaces. The length test also guards the unsigned
// subtraction, which would wrap for a longer text; such a text is returned whole and widens its
// column.
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

void PrintText(const Evaluation& ev) {
  for (const Question q : kQuestions) {
    const auto& table = ev.counts[Index(q)];
    int64_t labelled = 0;
    // Agreement is yes under an expected yes plus no under an expected no; an answer that could
    // not be judged never counts. With 5 and 3 in those cells and 1 expected yes answered no, the
    // line says 9 labelled, 8 agree.
    int64_t agreed =
        table[0][static_cast<int>(Answer::kYes)] + table[1][static_cast<int>(Answer::kNo)];
    for (const auto& row : table) {
      for (const int64_t count : row) {
        labelled += count;
      }
    }
    std::printf("%s: %s\n", QuestionName(q), QuestionText(q));
    if (labelled == 0) {
      std::printf("  no frame labelled\n\n");
      continue;
    }
    std::printf("  %lld labelled, %lld agree\n", static_cast<long long>(labelled),
                static_cast<long long>(agreed));
    std::printf("  %-14s%14s%14s%14s\n", "", "answered yes", "answered no", "cannot judge");
    for (int row = 0; row < 2; ++row) {
      std::printf("  %-14s", row == 0 ? "expected yes" : "expected no");
      // The column titles above are fixed text, so kAnswers has to run yes, no, cannot judge for
      // the numbers to stand under the right ones.
      for (const Answer a : kAnswers) {
        std::printf("%s", Padded(std::to_string(table[row][static_cast<int>(a)]), 14).c_str());
      }
      std::printf("\n");
    }
    std::printf("\n");
  }
  if (ev.disagreements > 0) {
    std::printf("%lld disagreement%s:\n", static_cast<long long>(ev.disagreements),
                ev.disagreements == 1 ? "" : "s");
    // Sequences are mostly of webcam frames, lower than the band: with the motion measure's
    // part, which judges them, those are counted rather than listed one by one.
    long long tooShort = 0;
    for (const JudgedItem& item : ev.items) {
      for (const Question q : kQuestions) {
        const JudgedQuestion& j = item.questions[Index(q)];
        // Folded only for the two comparisons: a card question on a short frame is not covered by
        // the motion part and keeps its own line. The folded ones remain in the total printed
        // above the list.
        if (ev.motion && q != Question::kCard && j.asked && j.status == BIZCARD_TOO_SHORT) {
          ++tooShort;
        } else if (j.asked && !Agrees(j)) {
          const std::string line = Subject(item.label) + ": " + AnswerWords(q, j.answer) +
                                   ", expected " + (j.expected == Expected::kYes ? "yes" : "no") +
                                   ": " + j.decision;
          // The finished line is escaped as a whole, since it carries text taken from the label
          // file.
          std::printf("  %s\n", EscapedText(line).c_str());
        }
      }
    }
    if (tooShort > 0) {
      std::printf(
          "  and %lld answer%s that cannot be judged on frames shorter than %d rows (the "
          "motion part below judges their pairs)\n",
          tooShort, tooShort == 1 ? "" : "s", BIZCARD_BAND_ROWS);
    }
    std::printf("\n");
  }
  if (ev.troubles > 0) {
    std::printf("%lld line%s could not be judged: a frame could not be read (see above)\n",
                static_cast<long long>(ev.troubles), ev.troubles == 1 ? "" : "s");
  }
  // Troubled lines gave no answers, so this may say that all 9 answers agree right after reporting
  // one unreadable line, while RunEvaluate still returns kExitTrouble.
  if (ev.disagreements == 0) {
    std::printf("all %lld answers agree with the labels\n", static_cast<long long>(ev.answers));
  } else {
    std::printf("%lld of %lld answers disagree with the labels\n",
                static_cast<long long>(ev.disagreements), static_cast<long long>(ev.answers));
  }
}

// Has no word of its own for kNotAsked, which would come out as "no"; PrintJson therefore tests
// `asked` before calling it.
const char* ExpectedName(Expected expected) {
  return expected == Expected::kYes ? "yes" : "no";
}

void PrintJson(const Evaluation& ev) {
  std::string out = "{\"command\":\"evaluate\",\"labels\":" + JsonString(ev.labelsPath) +
                    ",\"agree\":" + (ev.disagreements == 0 ? "true" : "false") +
                    ",\"answers\":" + std::to_string(ev.answers) +
                    ",\"disagreed\":" + std::to_string(ev.disagreements) +
                    ",\"troubles\":" + std::to_string(ev.troubles) + ",\"questions\":{";
  for (const Question q : kQuestions) {
    const auto& table = ev.counts[Index(q)];
    // The comma depends on kCard being the first of kQuestions; the answers below depend in the
    // same way on kYes coming first. Reordering either list would break the JSON.
    out += std::string(q == Question::kCard ? "" : ",") + "\"" + QuestionName(q) + "\":{";
    for (int row = 0; row < 2; ++row) {
      out += std::string(row == 0 ? "\"expectedYes\":{" : ",\"expectedNo\":{");
      for (const Answer a : kAnswers) {
        out += std::string(a == Answer::kYes ? "" : ",") + "\"" + AnswerName(a) +
               "\":" + std::to_string(table[row][static_cast<int>(a)]);
      }
      out += "}";
    }
    out += "}";
  }
  out += "},\"items\":[";
  // Gathered during the pass over the items, but printed after them as an array of its own.
  std::string disagreements;
  for (size_t i = 0; i < ev.items.size(); ++i) {
    const JudgedItem& item = ev.items[i];
    out += std::string(i == 0 ? "" : ",") + "{\"line\":" + std::to_string(item.label.line) +
           ",\"image\":" + JsonString(item.label.image) + ",\"previous\":" +
           (item.label.previous.empty() ? "null" : JsonString(item.label.previous));
    // An item in trouble closes its object here, with the error in place of the question members.
    if (!item.trouble.empty()) {
      out += ",\"status\":\"error\",\"error\":" + JsonString(item.trouble) + "}";
      continue;
    }
    for (const Question q : kQuestions) {
      const JudgedQuestion& j = item.questions[Index(q)];
      out += ",\"" + std::string(QuestionName(q)) + "\":";
      if (!j.asked) {
        out += "null";
        continue;
      }
      // Shared by the item and its entry among the disagreements, so the two cannot differ.
      const std::string words = "\"expected\":\"" + std::string(ExpectedName(j.expected)) +
                                "\",\"answered\":\"" + AnswerName(j.answer) +
                                "\",\"decidedBy\":" + JsonString(j.decision);
      // `figures` already holds JSON members and only needs braces; passing it through JsonString
      // would turn it into one quoted string.
      out += "{" + words + ",\"agrees\":" + (Agrees(j) ? "true" : "false") + ",\"figures\":{" +
             j.figures + "}}";
      if (!Agrees(j)) {
        disagreements += std::string(disagreements.empty() ? "" : ",") +
                         "{\"line\":" + std::to_string(item.label.line) +
                         ",\"subject\":" + JsonString(Subject(item.label)) + ",\"question\":\"" +
                         QuestionName(q) + "\"," + words + "}";
      }
    }
    out += LocateItemJson(item, ev) + MotionItemJson(item, ev) + "}";
  }
  // The format puts no comma before the last two parts, so each has to bring its own or be empty.
  std::printf("%s],\"disagreements\":[%s]%s%s}\n", out.c_str(), disagreements.c_str(),
              LocateEvaluationJson(ev).c_str(), MotionEvaluationJson(ev).c_str());
}

}  // namespace

// Reads the labels, judges them line by line, scores the sequences, prints, and writes the report
// last. Labels that cannot be read end the run before anything is asked.
int RunEvaluate(const ToolOptions& options) {
  const std::string& path = options.operands[0];
  LabelSet set;
  std::string reason;
  if (!ReadLabels(path, &set, &reason)) {
    ReportError(path, reason);
    PrintJsonError(options, "\"command\":\"evaluate\",\"labels\":" + JsonString(path), reason);
    return kExitTrouble;
  }
  Evaluation evaluation;
  evaluation.labelsPath = path;
  // Each part is switched on by its option or by the label file having the columns for it, so a
  // file with such columns needs no option.
  evaluation.locate = options.locate || set.cardsColumn;
  evaluation.motion = options.motion || set.sequenceColumns;
  Workspace work;
  // The locator and the trigger make a run slow enough to want a bar, on a terminal only.
  const ProgressBar progress{(evaluation.locate || evaluation.motion) && IsTerminal(stderr),
                             static_cast<long long>(set.items.size())};
  for (const LabelledItem& item : set.items) {
    DrawProgress(progress, static_cast<long long>(evaluation.items.size()));
    // JudgeItem finishes before the item is appended, which is why FeedSequenceFrame can use the
    // current size as this line's index. Appending exactly one item per label, troubled or not,
    // keeps those indices valid.
    evaluation.items.push_back(JudgeItem(set, item, options, &work, &evaluation));
    // The bar is cleared before a trouble is reported, so the message does not land on the same
    // terminal line.
    ClearProgress(progress);
    const JudgedItem& judged = evaluation.items.back();
    if (!judged.trouble.empty()) {
      ReportError(path + ":" + std::to_string(item.line), judged.trouble);
    }
  }
  // Sequences wait until every line is judged, because their frames refer to entries of `items` by
  // index and a score needs the whole sequence.
  for (SequenceScore& score : evaluation.sequences) {
    ScoreSequence(evaluation.items, &score);
    CountSequence(score, evaluation.items, &evaluation.triggered);
  }
  if (options.json) {
    PrintJson(evaluation);
  } else {
    PrintText(evaluation);
    if (evaluation.locate) {
      std::fputs(EscapedLines(LocateEvaluationText(evaluation)).c_str(), stdout);
    }
    std::fputs(EscapedLines(MotionEvaluationText(evaluation)).c_str(), stdout);
  }
  bool trouble = evaluation.troubles > 0;
  // A report that cannot be written makes the run end in trouble, but the answers have been
  // printed by then and stand.
  if (options.report && !WriteEvaluateReport(options.reportPath, evaluation, &reason)) {
    ReportError(options.reportPath, reason);
    trouble = true;
  }
  // With no locate labels counted this compares 0 with 0, so a run without them cannot disagree
  // here.
  const bool locateDisagrees = evaluation.located.agreed < evaluation.located.labels;
  const bool motionDisagrees = !MotionAgrees(evaluation);
  // Trouble outranks disagreement: one unreadable frame gives kExitTrouble even when other answers
  // were wrong, and kExitYes needs all three parts to agree.
  return trouble                                                              ? kExitTrouble
         : evaluation.disagreements > 0 || locateDisagrees || motionDisagrees ? kExitNo
                                                                              : kExitYes;
}

}  // namespace bizcard_tool
