// locate_evaluation.cpp -- the locator's tables, counts and disagreements in words and JSON
#include "show/locate_evaluation.h"

#include <cstdio>

#include "show/locate_report.h"
#include "show/report.h"

namespace bizcard_tool {
namespace {

std::string Count(int64_t value) {
  return std::to_string(value);
}

// Pads on the left, so figures line up at their right edge: "42" in width 14 gets twelve spaces
// before it. Text already as wide as the column comes back whole, never cut, and then pushes the
// rest of its row along.
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The `index`th item of a JSON list, after a comma unless it is the first.
void AppendItem(std::string* json, size_t index, const std::string& item) {
  if (index > 0) {
    *json += ',';
  }
  *json += item;
}

// Takes a fraction, not a percentage: 0.027 is shown as 2.7 percent, with kTextDecimals decimals.
std::string Share(double share) {
  return FixedDecimals(share * 100, kTextDecimals) + " %";
}

// "median 0.08 %, 95th percentile 2.70 %, 253 of 282 within 2 %"
std::string CornerWords(const CornerSummary& corners) {
  // LocateCountLines words a summary only after checking that its count is above zero, so a median
  // of nothing is never printed.
  return "median " + Share(corners.median) + ", 95th percentile " + Share(corners.p95) + ", " +
         OfCount(static_cast<int64_t>(corners.within), static_cast<int64_t>(corners.count)) +
         " within " + std::to_string(kCloseCornerPercent) + " %";
}

// With no corners measured the median and p95 are null, not 0, which a reader would take for a
// perfect fit. The two counts stay numbers in either case.
std::string CornerJson(const CornerSummary& corners) {
  return "{\"count\":" + Count(static_cast<int64_t>(corners.count)) + ",\"median\":" +
         (corners.count > 0 ? FixedDecimals(corners.median, kJsonDecimals) : "null") +
         ",\"p95\":" + (corners.count > 0 ? FixedDecimals(corners.p95, kJsonDecimals) : "null") +
         ",\"within\":" + Count(static_cast<int64_t>(corners.within)) + "}";
}

// Gives the members without their braces, which AnswerTableJson adds. Taking the row as a
// reference to an array of kAnswerCount lets the compiler refuse a row of another length.
std::string AnswerCounts(const int64_t (&row)[kAnswerCount]) {
  std::string json;
  for (const Answer a : kAnswers) {
    // The comma is left out for kYes alone, so kYes has to come first in kAnswers; in another
    // order the JSON would be malformed.
    json += std::string(a == Answer::kYes ? "" : ",") + "\"" + AnswerName(a) +
            "\":" + Count(row[static_cast<int>(a)]);
  }
  return json;
}

}  // namespace

// The widths are shared with AnswerTableRows: two spaces and 22 for the label, then 14 for each
// answer. The titles must also stand in the order of kAnswers, since the rows print their counts
// in that order.
std::string AnswerTableHeading() {
  char heading[96];
  std::snprintf(heading, sizeof heading, "  %-22s%14s%14s%14s\n", "", "answered yes", "answered no",
                "cannot judge");
  return heading;
}

// Row 0 of the table holds the frames where yes was expected, row 1 those where no was;
// AnswerTableJson reads it the same way.
std::string AnswerTableRows(const char* name, const AnswerTable& table) {
  std::string text;
  for (int row = 0; row < 2; ++row) {
    char label[48];
    // The label has to fit 22 characters to keep the columns straight: "locate, expected yes"
    // takes 20. A longer one shifts its row, and snprintf cuts it at 47 characters in all.
    std::snprintf(label, sizeof label, "  %-22s",
                  (std::string(name) + (row == 0 ? ", expected yes" : ", expected no")).c_str());
    text += label;
    for (const Answer a : kAnswers) {
      text += Padded(Count(table[row][static_cast<int>(a)]), 14);
    }
    text += "\n";
  }
  return text;
}

std::string AnswerTableJson(const AnswerTable& table) {
  return "{\"expectedYes\":{" + AnswerCounts(table[0]) + "},\"expectedNo\":{" +
         AnswerCounts(table[1]) + "}}";
}

std::string LocateCountLines(const LocateTally& t) {
  std::string text = "  whole cards: " + Count(t.wholeCards) + " labelled, " + Count(t.wholeFound) +
                     " found, " + Count(t.wholeFlagged) + " of them flagged whole\n";
  text += "  cut or covered cards: " + Count(t.markedCards) + " labelled, " + Count(t.markedFound) +
          " found, " + Count(t.markedFlagged) + " of them flagged as labelled\n";
  text += "  card-free frames: " + Count(t.cardFree) + " labelled, " + Count(t.falseAlarms) +
          " with a card found (false alarms)\n";
  text += "  cards found beside the labelled ones: " + Count(t.extraCards) + "\n";
  text += "  frames the locator cannot judge: " + Count(t.cannotJudge) + "\n";
  // Summarised here from the raw errors, as LocateEvaluationJson does too, so the text and the
  // JSON rest on the same figures.
  const CornerSummary corners = SummariseCorners(t.cornerErrors);
  if (corners.count == 0) {
    return text + "  corner error: none measured (no card labelled with its corners was found)\n";
  }
  text += "  corner error over the card's diagonal: " + CornerWords(corners) + "\n";
  const CornerSummary whole = SummariseCorners(t.wholeCornerErrors);
  if (whole.count > 0) {
    text += "  the same for the whole cards alone: " + CornerWords(whole) + "\n";
  }
  return text;
}

namespace {

// Every card gets the same members whether found or not, so a reader of the JSON need not test
// which are there.
std::string CardJudgementJson(const TrueCard& truth) {
  std::string json = "{\"corners\":[";
  for (size_t k = 0; k < 4; ++k) {
    json += std::string(k == 0 ? "[" : ",[") +
            FixedDecimals(truth.card.corners[k].x, kJsonDecimals) + "," +
            FixedDecimals(truth.card.corners[k].y, kJsonDecimals) + "]";
  }
  json += std::string("],\"cut\":") + (truth.card.cut ? "true" : "false") +
          ",\"covered\":" + (truth.card.covered ? "true" : "false") +
          ",\"found\":" + (truth.found ? "true" : "false");
  // The index, error and flag agreement describe a match, so without one they are written as null
  // and the fields of `truth` are not read.
  if (!truth.found) {
    return json + ",\"foundIndex\":null,\"cornerError\":null,\"flagsAgree\":null}";
  }
  return json + ",\"foundIndex\":" + Count(static_cast<int64_t>(truth.foundIndex)) +
         ",\"cornerError\":" + FixedDecimals(truth.error, kJsonDecimals) +
         ",\"flagsAgree\":" + (truth.flagsAgree ? "true" : "false") + "}";
}

}  // namespace

std::string OfCount(int64_t part, int64_t whole) {
  return Count(part) + " of " + Count(whole);
}

// The separator goes in only once there is text before it, so none leads or trails; no problems
// gives "".
std::string LocateProblems(const LocateJudgement& j, const char* separator) {
  std::string text;
  for (const std::string& problem : j.problems) {
    text += text.empty() ? "" : separator;
    text += problem;
  }
  return text;
}

// Unlike the JSON functions below, this does not look at ev.locate: it always gives a section, if
// only to say that no frame was labelled.
std::string LocateEvaluationText(const Evaluation& ev) {
  const LocateTally& t = ev.located;
  std::string text = "\nlocate: where do the cards lie in the image?\n";
  if (t.labels == 0) {
    return text + "  no frame labelled\n";
  }
  text += "  " + Count(t.labels) + " labelled, " + Count(t.agreed) + " agree\n";
  text += AnswerTableHeading() + AnswerTableRows("locate", t.located) +
          AnswerTableRows("in", t.present) + LocateCountLines(t);
  // The number comes from the tally but the lines below it from the items, so whoever fills the
  // Evaluation must keep the two in step.
  const int64_t disagreed = t.labels - t.agreed;
  if (disagreed > 0) {
    text += "\n" + Count(disagreed) + " locate disagreement" + (disagreed == 1 ? "" : "s") + ":\n";
    for (const JudgedItem& item : ev.items) {
      // An item that was not asked about locating is no disagreement, whatever its `agrees` holds.
      if (item.locate.asked && !item.locate.agrees) {
        text += "  " + Subject(item.label) + ": " + LocateProblems(item.locate, "; ") + "\n";
      }
    }
  }
  return text + "\n" +
         (disagreed == 0
              ? "the locator agrees with all " + Count(t.labels) + " labels\n"
              : "the locator disagrees with " + OfCount(disagreed, t.labels) + " labels\n");
}

// The result starts with a comma because it is a member to be appended inside an object that
// already has one; "" leaves that object unchanged when locating was not evaluated.
std::string LocateEvaluationJson(const Evaluation& ev) {
  if (!ev.locate) {
    return "";
  }
  const LocateTally& t = ev.located;
  // "agree" compares two counts, so with no labels at all it is true (0 of 0); "labelled" tells
  // that case apart.
  std::string json =
      ",\"locate\":{\"agree\":" + std::string(t.agreed == t.labels ? "true" : "false") +
      ",\"labelled\":" + Count(t.labels) + ",\"agreed\":" + Count(t.agreed) +
      ",\"frames\":{\"locate\":" + AnswerTableJson(t.located) +
      ",\"in\":" + AnswerTableJson(t.present) + "}";
  json += ",\"wholeCards\":{\"labelled\":" + Count(t.wholeCards) +
          ",\"found\":" + Count(t.wholeFound) + ",\"flagsAgree\":" + Count(t.wholeFlagged) + "}";
  json += ",\"cutOrCovered\":{\"labelled\":" + Count(t.markedCards) +
          ",\"found\":" + Count(t.markedFound) + ",\"flagsAgree\":" + Count(t.markedFlagged) + "}";
  json += ",\"cardFree\":{\"labelled\":" + Count(t.cardFree) +
          ",\"falseAlarms\":" + Count(t.falseAlarms) + "}";
  json += ",\"extraCards\":" + Count(t.extraCards) + ",\"cannotJudge\":" + Count(t.cannotJudge);
  json += ",\"cornerError\":" + CornerJson(SummariseCorners(t.cornerErrors)) +
          ",\"wholeCornerError\":" + CornerJson(SummariseCorners(t.wholeCornerErrors)) +
          ",\"disagreements\":[";
  // A flag rather than the item's index decides the comma, because items are skipped: if the first
  // one listed is the third item, it must still have no comma before it.
  bool first = true;
  for (const JudgedItem& item : ev.items) {
    if (!item.locate.asked || item.locate.agrees) {
      continue;
    }
    json += std::string(first ? "" : ",") + "{\"line\":" + Count(item.label.line) +
            ",\"subject\":" + JsonString(Subject(item.label)) + ",\"problems\":[";
    for (size_t i = 0; i < item.locate.problems.size(); ++i) {
      AppendItem(&json, i, JsonString(item.locate.problems[i]));
    }
    json += "]}";
    first = false;
  }
  return json + "]}";
}

// Three outcomes: "" when locating was not evaluated at all, a null member when it was but this
// item has no such label, and otherwise the full judgement.
std::string LocateItemJson(const JudgedItem& item, const Evaluation& ev) {
  if (!ev.locate) {
    return "";
  }
  const LocateJudgement& j = item.locate;
  if (!j.asked) {
    return ",\"locate\":null";
  }
  // AnswerName goes between quotes unescaped, so its names must hold nothing JSON would need
  // escaped; the free text in `decision` and `problems` goes through JsonString.
  std::string json = std::string(",\"locate\":{\"label\":\"") + (j.withCards ? "cards" : "card") +
                     "\",\"expected\":\"" + (j.expectedCard ? "yes" : "no") + "\",\"answered\":\"" +
                     AnswerName(j.answer) + "\",\"presence\":\"" + AnswerName(j.presence) +
                     "\",\"agrees\":" + (j.agrees ? "true" : "false") +
                     ",\"decidedBy\":" + JsonString(j.decision) + ",\"cards\":[";
  for (size_t i = 0; i < j.truth.size(); ++i) {
    AppendItem(&json, i, CardJudgementJson(j.truth[i]));
  }
  json += "],\"extraCards\":[";
  for (size_t i = 0; i < j.extras.size(); ++i) {
    AppendItem(&json, i, Count(static_cast<int64_t>(j.extras[i])));
  }
  json += "],\"problems\":[";
  for (size_t i = 0; i < j.problems.size(); ++i) {
    AppendItem(&json, i, JsonString(j.problems[i]));
  }
  // `figures` is pasted between braces as it stands, so it must already be JSON members, without
  // braces or a leading comma. The last brace closes "locate".
  return json + "],\"figures\":{" + j.figures + "}}";
}

}  // namespace bizcard_tool
