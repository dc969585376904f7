// evaluate_report.cpp -- confusion tables and the disagreements, with their frames, as HTML
#include "show/evaluate_report.h"

#include <utility>

#include "show/html_report.h"
#include "show/locate_evaluation.h"
#include "show/motion_evaluation.h"

namespace bizcard_tool {
namespace {

std::string Count(int64_t value) {
  return std::to_string(value);
}

// A confusion table's opening and heading row; its rows and "</table>" follow.
std::string ConfusionHead(const std::string& question) {
  // ConfusionRow fills its cells in the order of kAnswers, so these headings must keep to that
  // order. `question` goes into the attribute unescaped and has to stay a plain word such as
  // "locate".
  return "<table class=\"confusion\" data-question=\"" + question +
         "\"><tr><th></th><th>answered yes</th><th>answered no</th><th>cannot judge</th></tr>";
}

// Row 0 (expected yes) or 1 (expected no) of a confusion table.
std::string ConfusionRow(const std::string& heading, const AnswerTable& table, int row) {
  std::string html = "<tr><th>" + heading + "</th>";
  for (const Answer a : kAnswers) {
    const int64_t count = table[row][static_cast<int>(a)];
    // Only yes in row 0 and no in row 1 agree; "cannot judge" counts as a disagreement in both
    // rows.
    const bool agree = (row == 0 && a == Answer::kYes) || (row == 1 && a == Answer::kNo);
    // An agreeing cell has the same class even at zero, while a disagreeing one gets the extra
    // class "some" once it holds a count: 3 gives "disagree some", 0 gives "disagree".
    html += "<td class=\"" +
            std::string(agree       ? "agree"
                        : count > 0 ? "disagree some"
                                    : "disagree") +
            "\">" + Count(count) + "</td>";
  }
  return html + "</tr>";
}

std::string ConfusionTable(const Evaluation& ev, Question q) {
  const AnswerTable& table = ev.counts[static_cast<int>(q)];
  // Summed over both rows and all answers, "cannot judge" included. With rows of 8, 1, 0 and 2, 5,
  // 1 (yes, no, cannot judge) that is 17 labelled, of which 8 + 5 = 13 agree.
  int64_t labelled = 0;
  for (const auto& row : table) {
    for (const int64_t count : row) {
      labelled += count;
    }
  }
  std::string html = "<h2>" + std::string(QuestionName(q)) + ": " + QuestionText(q) + "</h2>\n";
  if (labelled == 0) {
    return html + "<p class=\"meta\">No frame is labelled for this question.</p>\n";
  }
  const int64_t agreed =
      table[0][static_cast<int>(Answer::kYes)] + table[1][static_cast<int>(Answer::kNo)];
  html += "<p class=\"meta\">" + Count(labelled) + " labelled, " + Count(agreed) + " agree</p>\n";
  html += ConfusionHead(QuestionName(q));
  for (int row = 0; row < 2; ++row) {
    html += ConfusionRow(row == 0 ? "expected yes" : "expected no", table, row);
  }
  return html + "</table>\n";
}

// Two analyses' tables on the same labels, one above the other, each row headed by its name.
std::string TableHtml(const char* question,
                      const std::pair<const char*, const AnswerTable*> (&rows)[2]) {
  std::string html = ConfusionHead(question);
  // Gives four rows, expected yes and expected no for the first analysis and then for the second.
  // The pairs hold pointers, so the tables must outlive the call; the callers point into their
  // Evaluation.
  for (const auto& [name, table] : rows) {
    for (int row = 0; row < 2; ++row) {
      html += ConfusionRow(std::string(name) + (row == 0 ? ", expected yes" : ", expected no"),
                           *table, row);
    }
  }
  return html + "</table>\n";
}

// Lines of text, each starting with two spaces, as the items of a list.
std::string ListItems(const std::string& lines) {
  std::string html;
  for (size_t at = 0; at < lines.size();) {
    // Each line, the last included, must end in a newline: otherwise find returns npos, end + 1
    // wraps to 0 and the loop starts again from the top. For "  a\n  b\n" the first pass has at 0
    // and end 3, takes one character from 2, and goes on at 4.
    const size_t end = lines.find('\n', at);
    html += "<li>" + HtmlText(lines.substr(at + 2, end - at - 2)) + "</li>";
    at = end + 1;
  }
  return html;
}

// The locator's tables beside the presence test's and its counts, one line each.
std::string LocateSection(const Evaluation& ev) {
  const LocateTally& t = ev.located;
  std::string html = "<h2>locate: where do the cards lie in the image?</h2>\n";
  // Ends the section early, so that an evaluation without locator labels shows a sentence and not
  // tables of zeros.
  if (t.labels == 0) {
    return html + "<p class=\"meta\">No frame is labelled for the locator.</p>\n";
  }
  html += "<p class=\"meta\">" + Count(t.labels) + " labelled, " + Count(t.agreed) + " agree</p>\n";
  const std::pair<const char*, const AnswerTable*> rows[2] = {{"locate", &t.located},
                                                              {"in", &t.present}};
  html += TableHtml("locate", rows);
  html += "<ul id=\"locate-counts\">" + ListItems(LocateCountLines(t));
  return html + "</ul>\n";
}

// The motion measure's tables beside the scan band's comparisons', its counts, and the
// trigger's counts and disagreements.
std::string MotionSection(const Evaluation& ev) {
  const MotionTally& m = ev.moved;
  std::string html = "<h2>motion: what moved from previous to image?</h2>\n";
  // Does not return, unlike the locator's section: the trigger is scored on sequences, not pairs,
  // and its part must still follow.
  if (m.pairs == 0) {
    html += "<p class=\"meta\">No pair is labelled for the motion measure.</p>\n";
  } else {
    html += "<p class=\"meta\">" + Count(m.pairs) + " pairs labelled, " + Count(m.agreed) +
            " agree</p>\n";
    // Indexed by the same q as m.motion and m.comparison, so the order here must match theirs: 0
    // is change, 1 is still. The data-question names below rely on it too.
    const char* const names[kMotionQuestionCount] = {"change", "still"};
    for (int q = 0; q < kMotionQuestionCount; ++q) {
      const std::pair<const char*, const AnswerTable*> rows[2] = {{"motion", &m.motion[q]},
                                                                  {names[q], &m.comparison[q]}};
      html += TableHtml(q == 0 ? "motion-change" : "motion-still", rows);
    }
    html += "<ul id=\"motion-counts\">" + ListItems(MotionCountLines(ev)) + "</ul>\n";
  }
  html += "<h2>trigger: when to take the picture?</h2>\n";
  if (ev.triggered.sequences == 0) {
    return html + "<p class=\"meta\">No sequence is labelled for the trigger.</p>\n";
  }
  html += "<ul id=\"trigger-counts\">" + ListItems(TriggerCountLines(ev.triggered)) + "</ul>\n";
  if (TriggerDisagreements(ev) > 0) {
    html += "<ul id=\"trigger-disagreements\">";
    for (const SequenceScore& score : ev.sequences) {
      // One list item a problem, with the sequence's name repeated on each; a sequence without
      // problems adds nothing.
      for (const std::string& problem : score.problems) {
        html += "<li><b>" + HtmlText(score.name) + "</b>: " + HtmlText(problem) + "</li>";
      }
    }
    html += "</ul>\n";
  }
  return html;
}

std::string DisagreementArticle(const JudgedItem& item) {
  // The explanations are gathered first, because whether there is any decides if the item gets an
  // article at all. One item can collect several: one for each question that disagrees, one for
  // the locator and one for the motion measure.
  std::string words;
  for (const Question q : kQuestions) {
    const JudgedQuestion& j = item.questions[static_cast<int>(q)];
    if (!j.asked || Agrees(j)) {
      continue;
    }
    words += "<p class=\"why\" data-question=\"" + std::string(QuestionName(q)) + "\"><b>" +
             QuestionName(q) + "</b>: " + AnswerWords(q, j.answer) + ", expected " +
             (j.expected == Expected::kYes ? "yes" : "no") + "<br>" + HtmlText(j.decision) + "</p>";
  }
  if (item.locate.asked && !item.locate.agrees) {
    std::string problems;
    for (const std::string& problem : item.locate.problems) {
      problems += "<br>" + HtmlText(problem);
    }
    words += "<p class=\"why\" data-question=\"locate\"><b>locate</b>: " +
             std::string(item.locate.withCards ? "the cards as labelled" : "a card there or not") +
             problems + "</p>";
  }
  const MotionJudgement& motion = item.motion;
  // The motion measure is judged as a whole, so every question the label asks is listed with its
  // answer, even one that came out as expected. Its single deciding phrase closes the paragraph.
  if (motion.asked && !motion.agrees) {
    std::string said;
    for (int q = 0; q < kMotionQuestionCount; ++q) {
      if (motion.expected[q] != Expected::kNotAsked) {
        said += "<br>" + std::string(AnswerWords(kMotionQuestions[q], motion.answers[q])) +
                ", expected " + (motion.expected[q] == Expected::kYes ? "yes" : "no");
      }
    }
    words += "<p class=\"why\" data-question=\"motion\"><b>motion</b>" + said + "<br>" +
             HtmlText(motion.decision) + "</p>";
  }
  // The caller passes every item, and those with nothing to explain vanish here.
  if (words.empty()) {
    return "";
  }
  std::string html = "<article class=\"disagreement\" data-line=\"" +
                     std::to_string(item.label.line) + "\"><div class=\"thumbs\">";
  // The thumbnails are in a fixed order, the image first and the previous frame after it. An item
  // without thumbnails still gets its article, with an empty strip.
  for (size_t i = 0; i < item.thumbnails.size(); ++i) {
    const std::string& name = i == 0 ? item.label.image : item.label.previous;
    const std::string caption = i == 0 ? HtmlText(name) : "previous: " + HtmlText(name);
    html += ThumbnailHtml(item.thumbnails[i], caption);
  }
  return html + "</div><div class=\"words\"><p class=\"subject\"><b>" +
         HtmlText(Subject(item.label)) + "</b> <span class=\"meta\">line " +
         std::to_string(item.label.line) + "</span></p>" + words + "</div></article>\n";
}

}  // namespace

bool WriteEvaluateReport(const std::string& path, const Evaluation& ev, std::string* reason) {
  // Needed twice: for the locator's verdict, and further down to decide whether the disagreements
  // are shown.
  const int64_t locateDisagreed = ev.located.labels - ev.located.agreed;
  std::string body = "<h1>bizcard evaluate: " + HtmlText(ev.labelsPath) + "</h1>\n";
  body += "<p class=\"meta\">bizcard " + HtmlText(bizcard_version()) + " &middot; " +
          Count(static_cast<int64_t>(ev.items.size())) + " labelled lines, " + Count(ev.answers) +
          " answers</p>\n";
  if (ev.disagreements == 0) {
    body += "<p class=\"verdict ok\">All " + Count(ev.answers) +
            " answers agree with the labels.</p>\n";
  } else {
    body += "<p class=\"verdict bad\">" + Count(ev.disagreements) + " of " + Count(ev.answers) +
            " answers disagree with the labels.</p>\n";
  }
  // The locator and the motion measure get verdicts of their own, each only when it was part of
  // the run, so the sentence above can be good while one of these is bad.
  if (ev.locate) {
    body +=
        std::string("<p class=\"verdict ") + (locateDisagreed == 0 ? "ok" : "bad") +
        "\" id=\"locate-verdict\">The locator " +
        (locateDisagreed == 0 ? "agrees with all " + Count(ev.located.labels)
                              : "disagrees with " + OfCount(locateDisagreed, ev.located.labels)) +
        " labels.</p>\n";
  }
  if (ev.motion) {
    const bool agrees = MotionAgrees(ev);
    body +=
        std::string("<p class=\"verdict ") + (agrees ? "ok" : "bad") +
        "\" id=\"motion-verdict\">The motion measure " +
        (MotionDisagreements(ev) == 0
             ? "agrees with every pair"
             : "disagrees with " + OfCount(MotionDisagreements(ev), ev.moved.pairs) + " pairs") +
        "; the trigger " +
        (TriggerDisagreements(ev) == 0
             ? std::string("agrees on every sequence")
             : "disagrees " + Count(TriggerDisagreements(ev)) + " times") +
        ".</p>\n";
  }
  for (const Question q : kQuestions) {
    body += ConfusionTable(ev, q);
  }
  if (ev.locate) {
    body += LocateSection(ev);
  }
  if (ev.motion) {
    body += MotionSection(ev);
  }
  const int64_t motionDisagreed = MotionDisagreements(ev);
  // Any one of the three counts opens the section. Trigger disagreements do not, because they
  // belong to sequences and not to labelled lines; MotionSection has already listed them.
  if (ev.disagreements > 0 || locateDisagreed > 0 || motionDisagreed > 0) {
    body += "<h2>Disagreements</h2>\n" + OverlayLegendHtml() +
            (ev.locate ? CardLegendHtml(true) : "") + "\n<section id=\"disagreements\">";
    for (const JudgedItem& item : ev.items) {
      body += DisagreementArticle(item);
    }
    body += "</section>\n";
    // Tells the reader why some articles have no pictures, so that a missing frame is not taken
    // for a failed one.
    if (ev.thumbnailsLeftOut > 0) {
      body += "<p class=\"note\" id=\"thumbnails-left-out\">" +
              Count(static_cast<int64_t>(ev.thumbnailsLeftOut)) +
              " lines that disagree are shown without their frames: the report keeps at most " +
              Count(static_cast<int64_t>(kMaxReportThumbnails)) + " thumbnails.</p>\n";
    }
  }
  // Kept apart from the disagreements and shown even when there are none, since a line with
  // trouble is a different matter from a wrong answer.
  if (ev.troubles > 0) {
    body += "<h2>Lines that could not be judged</h2>\n<ul id=\"troubles\">";
    for (const JudgedItem& item : ev.items) {
      if (!item.trouble.empty()) {
        body +=
            "<li>line " + std::to_string(item.label.line) + ": " + HtmlText(item.trouble) + "</li>";
      }
    }
    body += "</ul>\n";
  }
  // The whole body is built in memory before anything is written, and a failed write reaches the
  // caller as false, with `reason` handed on to WriteReportFile.
  return WriteReportFile(
      path, HtmlDocument("bizcard evaluate: " + ev.labelsPath, body, "", ev.locate), reason);
}

}  // namespace bizcard_tool
