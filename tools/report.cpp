// report.cpp -- text and JSON renderings of the analyses' figures
#include "report.h"

#include <cstdio>

namespace bizcard_tool {
namespace {

using bizcard::CompareFigures;
using bizcard::CompareOutcome;
using bizcard::PresenceFigures;
using bizcard::PresenceOutcome;

// Percentages are only shown, never judged on: the analyses decide by cross-multiplication.
std::string Percent(int64_t part, int64_t whole) {
  // Guards the division: an empty or negative whole gives "-" instead of a number. That is fit
  // only for text, so the JSON renderings test for a positive whole themselves before they call
  // this.
  if (whole <= 0) {
    return "-";
  }
  // One part of three gives "33.33". The decimal sign follows the C locale, and the JSON members
  // insert this text unquoted, so it has to be a point there.
  char text[32];
  std::snprintf(text, sizeof text, "%.2f",
                100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

std::string Num(int64_t value) {
  return std::to_string(value);
}

// Rows are shown as an inclusive range, hence the minus one: a band of 10 rows from row 5 would
// read "5-14".
std::string GeometryText(const bizcard::FrameGeometry& g) {
  return "frame " + Num(g.frameWidth) + "x" + Num(g.frameHeight) + ", band rows " + Num(g.bandTop) +
         "-" + Num(g.bandTop + bizcard::kBandRows - 1) + ", grid " + Num(g.reducedWidth) + "x" +
         Num(g.reducedHeight);
}

// Both branches write the same five keys, so a reader of the JSON finds them whatever the outcome
// was. The text neither starts nor ends with a comma: the caller puts one before it, and Member
// brings its own for what follows.
std::string GeometryJson(const bizcard::FrameGeometry& g, bool valid) {
  if (!valid) {
    return "\"width\":null,\"height\":null,\"bandTop\":null,\"reducedWidth\":null,"
           "\"reducedHeight\":null";
  }
  return "\"width\":" + Num(g.frameWidth) + ",\"height\":" + Num(g.frameHeight) +
         ",\"bandTop\":" + Num(g.bandTop) + ",\"reducedWidth\":" + Num(g.reducedWidth) +
         ",\"reducedHeight\":" + Num(g.reducedHeight);
}

// Starts with a comma, so calls can be chained after a first member but can't open an object. The
// name goes in unescaped and must therefore be a plain literal. Member("changed", 5, true) gives
// ,"changed":5 and with false the value is ignored for null.
std::string Member(const char* name, int64_t value, bool valid) {
  return std::string(",\"") + name + "\":" + (valid ? Num(value) : "null");
}

// Retells the contrast test from its stored figures. Whether it passed is read from the outcome,
// not worked out again, so the line can't contradict the answer.
std::string ContrastLine(const PresenceFigures& f) {
  // A negative bin stands for one that was not found. The line ends here, because the figures
  // further down would be built on that marker.
  if (f.contrastFirst < 0 || f.contrastLast < 0) {
    return "contrast: " + Num(f.histogramTotal) +
           " neighbour differences, fewer than two distinct sizes: failed";
  }
  // The lowest bin the strong differences may start from is the first bin plus a sixteenth of the
  // span, rounded down: first 10 and span 40 give 10 + 2 = 12.
  const int32_t needed = f.contrastFirst + (f.contrastSpan >> 4);
  std::string line = "contrast: " + Num(f.histogramTotal) + " neighbour differences in bins " +
                     Num(f.contrastFirst) + "-" + Num(f.contrastLast) + ", span " +
                     Num(f.contrastSpan) + " (must exceed " + Num(bizcard::kMinContrastSpan) +
                     "); strongest " + Num(bizcard::kContrastTailPercent) + " % from bin " +
                     Num(f.contrastT) + " (must be " + Num(needed) + " or above): ";
  // Any outcome other than the contrast failure counts as passed, so this must be called only for
  // analyses that got as far as the test.
  if (f.outcome != PresenceOutcome::kContrastFailed) {
    return line + "passed";
  }
  // The span is looked at first, so when both conditions fail the small span is the reason given.
  return line + (f.contrastSpan <= bizcard::kMinContrastSpan
                     ? "failed, span too small"
                     : "failed, the strong differences are too few");
}

// Needs an outcome beyond the contrast test, since the caller prints this line only once a
// threshold was chosen.
std::string ThresholdLine(const PresenceFigures& f) {
  std::string line = "threshold: v = " + Num(f.selectedBin) + ", T = " + Num(f.threshold) + " (" +
                     Num(f.turningPointCount) + " turning points:";
  // The index stays below 256 whatever the count says, while the count printed before the list is
  // the full one.
  for (int32_t i = 0; i < f.turningPointCount && i < 256; ++i) {
    line += ' ';
    line += Num(f.turningPoints[i]);
  }
  return line + ")";
}

std::string CoverageText(const PresenceFigures& f) {
  return "accepted boxes cover " + Num(f.acceptedArea) + " of " + Num(f.innerArea) +
         " inner cells = " + Percent(f.acceptedArea, f.innerArea) + " % (" +
         Num(bizcard::kPresencePercent) + " % needed)";
}

}  // namespace

// Any nonzero verdict counts as a yes, not just 1.
const char* PresenceWord(int32_t verdict) {
  return verdict != 0 ? "card present" : "no card";
}

// A nonzero verdict says yes to the question asked, so the same 1 reads "changed" for one kind and
// "still" for the other. The outcome has to be looked at before the verdict.
const char* ComparisonWord(Comparison kind, const CompareFigures& figures) {
  // A frame too narrow to hold a place answers 0, but neither "not changed" nor "not still".
  if (figures.outcome == CompareOutcome::kNothingCompared) {
    return "nothing compared";
  }
  const int32_t verdict = figures.verdict;
  if (kind == Comparison::kChange) {
    return verdict != 0 ? "changed" : "not changed";
  }
  return verdict != 0 ? "still" : "not still";
}

// The names go into the JSON as well as the explained text, so changing one changes what scripts
// read. There is no default case, which lets a compiler warn about an enumerator left out; the
// return at the end catches values outside the enumeration.
const char* OutcomeName(PresenceOutcome outcome) {
  switch (outcome) {
    case PresenceOutcome::kNullFrame:
      return "null_frame";
    case PresenceOutcome::kRefusedSize:
      return "refused_size";
    case PresenceOutcome::kStoreRefused:
      return "store_refused";
    case PresenceOutcome::kContrastFailed:
      return "contrast_failed";
    case PresenceOutcome::kNoComponentSet:
      return "no_component_set";
    case PresenceOutcome::kInnerAreaTooSmall:
      return "inner_area_too_small";
    case PresenceOutcome::kNoComponents:
      return "no_components";
    case PresenceOutcome::kNoneAccepted:
      return "none_accepted";
    case PresenceOutcome::kMapRefused:
      return "map_refused";
    case PresenceOutcome::kFullCourse:
      return "full_course";
  }
  return "unknown";
}

// Follows the same pattern as the presence names, and shares the spelling of the three refusals
// with them, so both kinds of JSON object name these alike.
const char* OutcomeName(CompareOutcome outcome) {
  switch (outcome) {
    case CompareOutcome::kNullFrame:
      return "null_frame";
    case CompareOutcome::kRefusedSize:
      return "refused_size";
    case CompareOutcome::kStoreRefused:
      return "store_refused";
    case CompareOutcome::kNothingCompared:
      return "nothing_compared";
    case CompareOutcome::kJudged:
      return "judged";
  }
  return "unknown";
}

// Adds one line for each stage the analysis reached and returns at the stage where it ended, so
// figures that were never worked out are not shown. Every line gets the indent in front and a
// newline behind.
std::string ExplainPresence(const PresenceFigures& f, const char* indent) {
  const std::string in = indent;
  const PresenceOutcome o = f.outcome;
  // This compares positions in the enumeration: the outcomes must stay declared in the order an
  // analysis can reach them, with those that come before any geometry is known ahead of
  // kStoreRefused.
  if (o < PresenceOutcome::kStoreRefused) {
    return in + "course: " + OutcomeName(o) + ", nothing examined\n";
  }
  std::string text = in + "course: " + OutcomeName(o) + "; " + GeometryText(f.geometry) + "\n";
  if (o == PresenceOutcome::kStoreRefused) {
    return text + in + "working memory refused: no answer\n";
  }
  text += in + ContrastLine(f) + "\n";
  if (o == PresenceOutcome::kContrastFailed) {
    return text;
  }
  text += in + ThresholdLine(f) + "\n";
  // The cases are the endings that leave no coverage to show. Whatever remains, such as
  // kMapRefused and kFullCourse, falls through to the line with the accepted boxes.
  switch (o) {
    case PresenceOutcome::kNoComponentSet:
      return text + in + "components: labelling gave no result\n";
    case PresenceOutcome::kInnerAreaTooSmall:
      // The 400 is part of the text and not taken from a constant, so it has to be kept in step by
      // hand with the limit the analysis applies.
      return text + in + "components: inner area " + Num(f.innerArea) +
             " cells, below 400 (frame too narrow)\n";
    case PresenceOutcome::kNoComponents:
      return text + in + "components: none found\n";
    case PresenceOutcome::kNoneAccepted:
      return text + in + "components: " + Num(f.componentCount) + " found, none accepted\n";
    default:
      break;
  }
  return text + in + "components: " + Num(f.componentCount) + " found, " + Num(f.acceptedCount) +
         " accepted; " + CoverageText(f) + "\n";
}

// Works in stages like ExplainPresence, but the kind only affects the wording of the limit: the
// figures mean the same for both questions.
std::string ExplainComparison(Comparison kind, const CompareFigures& f, const char* indent) {
  const std::string in = indent;
  const CompareOutcome o = f.outcome;
  // Here too the test depends on the order of the enumerators, the refusals without geometry
  // coming first.
  if (o < CompareOutcome::kStoreRefused) {
    return in + "course: " + OutcomeName(o) + ", nothing examined\n";
  }
  std::string text = in + "course: " + OutcomeName(o) + "; " + GeometryText(f.geometry) + "\n";
  if (o == CompareOutcome::kStoreRefused) {
    return text + in + "working memory refused: no answer\n";
  }
  // The margin is taken off at both ends and the range is inclusive: with a margin of 2, a reduced
  // height of 60 gives rows 2-57.
  const int32_t firstRow = bizcard::kCompareWindowMargin;
  const int32_t lastRow = f.geometry.reducedHeight - 1 - bizcard::kCompareWindowMargin;
  if (o == CompareOutcome::kNothingCompared) {
    return text + in + "window: rows " + Num(firstRow) + "-" + Num(lastRow) + ", columns " +
           Num(f.firstColumn) + "-" + Num(f.lastColumn) + ": empty, nothing compared\n";
  }
  // Both limits apply to the share of changed places, from opposite sides: a change needs at least
  // its percentage, stillness allows at most its own.
  const std::string limit = kind == Comparison::kChange
                                ? "changed from " + Num(bizcard::kChangePercent) + " %"
                                : "still up to " + Num(bizcard::kStillPercent) + " %";
  return text + in + "window: rows " + Num(firstRow) + "-" + Num(lastRow) + ", columns " +
         Num(f.firstColumn) + "-" + Num(f.lastColumn) + "\n" + in + "places: " + Num(f.changed) +
         " changed of " + Num(f.compared) + " compared = " + Percent(f.changed, f.compared) +
         " % (" + limit + ")\n";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    // Taken as unsigned, because a plain char may be signed and bytes from 0x80 up would then be
    // negative and pass for control characters.
    const auto ch = static_cast<unsigned char>(text[i]);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
      out += escaped;
    } else if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else {
      // Copy a well-formed UTF-8 sequence; a stray byte (file names need not be UTF-8)
      // becomes U+FFFD so the line still parses.
      size_t length = ch >= 0xF0 && ch <= 0xF4 ? 4 : ch >= 0xE0 ? 3 : ch >= 0xC2 ? 2 : 0;
      // Lead bytes above 0xF4 would otherwise drop through to the three-byte case of the chain
      // above, since they are also at least 0xE0.
      if (ch > 0xF4) {
        length = 0;
      }
      // The length check comes before the loop reads ahead, so a sequence cut off by the end of
      // the text is not read past it. Each following byte must then have the form 10xxxxxx.
      bool valid = length > 0 && i + length <= n;
      for (size_t k = 1; valid && k < length; ++k) {
        valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      }
      if (valid) {
        out.append(text, i, length);
        // The loop's own increment steps over the last byte: after a two-byte sequence at 4, i
        // becomes 5 here and 6 at the next turn.
        i += length - 1;
      } else {
        // Only the lead byte is replaced. The bytes after it are looked at afresh, so an ordinary
        // letter behind a stray byte is kept.
        out += "\\ufffd";
      }
    }
  }
  return out + "\"";
}

// Always writes the same keys, with null for what the analysis did not reach, and leaves the
// braces to the caller, who can put further members in front.
std::string PresenceJsonMembers(const PresenceFigures& f) {
  const PresenceOutcome o = f.outcome;
  // The three flags are steps along the enumeration's order: a later outcome implies that the
  // earlier figures exist. An enumerator inserted in the wrong place would turn nulls into figures
  // or the reverse.
  const bool contrast = o >= PresenceOutcome::kContrastFailed;
  const bool threshold = o >= PresenceOutcome::kNoComponentSet;
  const bool components = o >= PresenceOutcome::kInnerAreaTooSmall;
  std::string out = "\"answer\":" + Num(f.verdict) + ",\"outcome\":\"" + OutcomeName(o) + "\",";
  out += GeometryJson(f.geometry, o >= PresenceOutcome::kStoreRefused);
  out += Member("histogramTotal", f.histogramTotal, contrast);
  // The contrast stage can be reached without finding a bin, so negative markers become null as
  // well.
  out += Member("contrastFirst", f.contrastFirst, contrast && f.contrastFirst >= 0);
  out += Member("contrastLast", f.contrastLast, contrast && f.contrastLast >= 0);
  out += Member("contrastT", f.contrastT, contrast && f.contrastT >= 0);
  out += Member("contrastSpan", f.contrastSpan, contrast && f.contrastSpan >= 0);
  out += Member("selectedBin", f.selectedBin, threshold);
  out += Member("threshold", f.threshold, threshold);
  out += ",\"turningPoints\":";
  if (threshold) {
    out += "[";
    for (int32_t i = 0; i < f.turningPointCount && i < 256; ++i) {
      if (i > 0) {
        out += ',';
      }
      out += Num(f.turningPoints[i]);
    }
    out += "]";
  } else {
    out += "null";
  }
  out += Member("componentCount", f.componentCount, components);
  out += Member("acceptedCount", f.acceptedCount, components);
  out += Member("acceptedArea", f.acceptedArea, components);
  out += Member("innerArea", f.innerArea, components);
  out += ",\"coveragePercent\":";
  // An inner area of zero gives null here, because the "-" of Percent is not valid JSON.
  out += components && f.innerArea > 0 ? Percent(f.acceptedArea, f.innerArea) : "null";
  // The needed percentage and the boxes do not depend on the stage; without boxes the array is
  // simply empty.
  out += ",\"neededPercent\":" + Num(bizcard::kPresencePercent) + ",\"boxes\":[";
  for (size_t i = 0; i < f.boxes.size(); ++i) {
    const bizcard::ComponentBox& b = f.boxes[i];
    out += (i > 0 ? ",{" : "{");
    out += "\"left\":" + Num(b.left) + ",\"top\":" + Num(b.top) + ",\"right\":" + Num(b.right) +
           ",\"bottom\":" + Num(b.bottom) + ",\"pixelCount\":" + Num(b.pixelCount) +
           ",\"accepted\":" + (b.accepted ? "true" : "false") + "}";
  }
  return out + "]";
}

std::string ComparisonJsonMembers(Comparison kind, const CompareFigures& f) {
  const CompareOutcome o = f.outcome;
  // The window's columns are given from kStoreRefused on, one stage before the counts, although
  // ExplainComparison leaves them out for that outcome.
  const bool window = o >= CompareOutcome::kStoreRefused;
  const bool counted = o >= CompareOutcome::kNothingCompared;
  std::string out = "\"answer\":" + Num(f.verdict) + ",\"outcome\":\"" + OutcomeName(o) + "\",";
  out += GeometryJson(f.geometry, window);
  out += Member("firstColumn", f.firstColumn, window);
  out += Member("lastColumn", f.lastColumn, window);
  out += Member("changed", f.changed, counted);
  out += Member("compared", f.compared, counted);
  out += ",\"changedPercent\":";
  // With nothing compared the counts are still written, but there is no share to give, so the
  // percentage is null.
  out += counted && f.compared > 0 ? Percent(f.changed, f.compared) : "null";
  // Read this together with the kind: it is a lower bound for a change and an upper bound for
  // stillness.
  out += ",\"limitPercent\":" +
         Num(kind == Comparison::kChange ? bizcard::kChangePercent : bizcard::kStillPercent);
  return out;
}

}  // namespace bizcard_tool
