// report.cpp -- text and JSON renderings of the analyses' figures
#include "show/report.h"

#include <cstdio>
#include <string>
#include <type_traits>

#include "read/text_escape.h"

namespace bizcard_tool {
namespace {

// --explain lists at most this many accepted boxes, then as many rejected ones; --json has
// all of them.
constexpr size_t kExplainedBoxes = 20;

// Percentages are only shown, never judged on: the analyses decide by cross-multiplication.
std::string Percent(int64_t part, int64_t whole) {
  // Without a positive whole there is no ratio, and a division by zero would follow. The "-" suits
  // text only: the JSON builders test the denominator themselves and write null instead.
  if (whole <= 0) {
    return "-";
  }
  // Two decimals, rounded: 1 of 3 gives "33.33".
  char text[32];
  std::snprintf(text, sizeof text, "%.2f",
                100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

// Any count or figure, signed or not, as decimal digits.
template <class Int>
std::string Num(Int value) {
  // std::to_string would take a double as well and print it with six decimals; the assertion makes
  // such a call fail to compile.
  static_assert(std::is_integral_v<Int>);
  return std::to_string(value);
}

std::string GeometryText(const bizcard_geometry& g) {
  // The last row is inclusive, hence the - 1: a band from row 10 with 40 rows reads "10-49".
  return "frame " + Num(g.frame_width) + "x" + Num(g.frame_height) + ", band rows " +
         Num(g.band_top) + "-" + Num(g.band_top + g.band_rows - 1) + ", grid " + Num(g.grid_width) +
         "x" + Num(g.grid_height);
}

std::string GeometryJson(const bizcard_geometry& g, bool valid) {
  // Without geometry the same five keys are written as null, so a reader of the JSON finds the
  // same members whatever the outcome.
  if (!valid) {
    return "\"width\":null,\"height\":null,\"bandTop\":null,\"reducedWidth\":null,"
           "\"reducedHeight\":null";
  }
  return "\"width\":" + Num(g.frame_width) + ",\"height\":" + Num(g.frame_height) +
         ",\"bandTop\":" + Num(g.band_top) + ",\"reducedWidth\":" + Num(g.grid_width) +
         ",\"reducedHeight\":" + Num(g.grid_height);
}

template <class Int>
std::string Member(const char* name, Int value, bool valid) {
  // The comma comes first, so this can only follow another member. `name` goes in unescaped and
  // has to be a plain word; an invalid value keeps its key and becomes null.
  return std::string(",\"") + name + "\":" + (valid ? Num(value) : "null");
}

template <class Result>
std::string StatusMember(const Result& r) {
  // The comma comes last here, unlike in Member, because the status opens the list of members.
  return std::string("\"status\":\"") + StatusName(r.status) + "\",";
}

template <class Result>
std::string DumpMembers(const Result& r) {
  // A template because the presence and the comparison result are separate types that carry the
  // same three dump fields.
  return DumpJsonMembers(r.dumps_written, r.dumps_failed, r.dump_failure);
}

template <class Result>
std::string DumpLine(const Result& r, const std::string& in) {
  // Empty when no bitmap failed, so the callers can append it unconditionally.
  return ExplainDumps(r.dumps_written, r.dumps_failed, r.dump_failure, in);
}

const char* Verdict(bool met) {
  return met ? "met" : "failed";
}

// Each of the two conditions with its own verdict: a span too small fails the test even
// where the strong differences are there.
std::string ContrastLine(const bizcard_presence_result& r) {
  // A negative bin marks a first or last size that was not found. Span and tail would mean nothing
  // then, so the line ends with the total and the verdict.
  if (r.contrast_first < 0 || r.contrast_last < 0) {
    return "contrast: " + Num(r.histogram_total) +
           " neighbour differences, fewer than two distinct sizes: failed";
  }
  // The span has to be strictly greater, while the tail passes when it equals the bin needed. The
  // words "must exceed" and "or above" below state the same two comparisons and have to change
  // with them.
  const bool spanMet = r.contrast_span > BIZCARD_MIN_CONTRAST_SPAN;
  const bool tailMet = r.contrast_tail >= r.contrast_needed;
  return "contrast: " + Num(r.histogram_total) + " neighbour differences in bins " +
         Num(r.contrast_first) + "-" + Num(r.contrast_last) + "; span " + Num(r.contrast_span) +
         " (must exceed " + Num(BIZCARD_MIN_CONTRAST_SPAN) + "): " + Verdict(spanMet) +
         "; strongest " + Num(BIZCARD_CONTRAST_TAIL_PERCENT) + " % from bin " +
         Num(r.contrast_tail) + " (must be " + Num(r.contrast_needed) +
         " or above): " + Verdict(tailMet);
}

std::string TurningPoints(const bizcard_presence_result& r, char separator) {
  std::string list;
  // The index stays below BIZCARD_TURNING_POINTS even if the count is larger; the list is then
  // shorter than the count ThresholdLine prints before it.
  for (int i = 0; i < r.turning_point_count && i < BIZCARD_TURNING_POINTS; ++i) {
    if (i > 0) {
      list += separator;
    }
    list += Num(r.turning_points[i]);
  }
  return list;
}

std::string ThresholdLine(const bizcard_presence_result& r) {
  std::string line = "threshold: v = " + Num(r.selected_bin) + ", T = " + Num(r.threshold) + " (" +
                     Num(r.turning_point_count) + " turning points:";
  // The space belongs to the list, so with no turning points the bracket closes right after the
  // colon.
  if (r.turning_point_count > 0) {
    line += ' ' + TurningPoints(r, ' ');
  }
  return line + ")";
}

std::string CoverageText(const bizcard_presence_result& r) {
  // Both figures are counts of grid cells, not of frame pixels. The percentage is rounded for
  // display, so a value just under the limit can read as equal to it.
  return "accepted boxes cover " + Num(r.accepted_area) + " of " + Num(r.inner_area) +
         " inner cells = " + Percent(r.accepted_area, r.inner_area) + " % (" +
         Num(BIZCARD_PRESENCE_PERCENT) + " % needed)";
}

// Why screening rejected `b`, with the box's own figures against the condition. Width and
// height are measured between the centres of the outermost cells: right - left and
// bottom - top, as screening measures them.
std::string RejectionText(const bizcard_box& b, const bizcard_geometry& g) {
  // Widened before the subtraction, so that the difference and the product below are computed in
  // 64 bits. Columns 10-19 and rows 5-9 give width 9, height 4 and area 36, although the box
  // covers 10 x 5 cells.
  const int64_t width = int64_t{b.right} - b.left;
  const int64_t height = int64_t{b.bottom} - b.top;
  const int64_t area = width * height;
  // The labelling margin is taken off on both sides, hence twice.
  const int64_t innerWidth = int64_t{g.grid_width} - 2 * BIZCARD_LABEL_MARGIN;
  const int64_t innerHeight = int64_t{g.grid_height} - 2 * BIZCARD_LABEL_MARGIN;
  const std::string name = ScreeningName(b.screening);
  // The text uses the JSON name with its underscores turned into spaces, so "too_thin" reads "too
  // thin" and the two outputs share one list of names.
  std::string words = name;
  for (char& ch : words) {
    ch = ch == '_' ? ' ' : ch;
  }
  // Used by the sparse and solid cases only. The share can pass 100 %, because the area is
  // measured between cell centres: a full block of 11 x 11 cells has 121 cells on an area of 10 x
  // 10 = 100, which prints as 121.00 %. A box one cell wide has area 0 and shows "-".
  const std::string fill = "its " + Num(b.cell_count) + " cells fill " +
                           Percent(b.cell_count, area) + " % of its area " + Num(area);
  switch (b.screening) {
    // One condition covers both sides, so both figures are shown and the reader sees which of them
    // is short.
    case BIZCARD_SCREEN_TOO_THIN:
      return words + " (width " + Num(width) + ", height " + Num(height) + "; both must be " +
             Num(BIZCARD_MIN_BOX_SIDE) + " or more)";
    case BIZCARD_SCREEN_TOO_SMALL:
      return words + " (area " + Num(width) + " x " + Num(height) + " = " + Num(area) +
             ", must be " + Num(BIZCARD_MIN_BOX_AREA) + " or more)";
    // This rejection needs both shares above their limits; a box that is only wide or only high
    // does not meet it.
    case BIZCARD_SCREEN_SPANS_VIEW:
      return words + " (width " + Num(width) + " of " + Num(innerWidth) + " and height " +
             Num(height) + " of " + Num(innerHeight) + ": more than " +
             Num(BIZCARD_SPANNING_WIDTH_PERCENT) + " % and " +
             Num(BIZCARD_SPANNING_HEIGHT_PERCENT) + " %)";
    case BIZCARD_SCREEN_TOO_LARGE:
      return words + " (area " + Num(area) + " = " + Percent(area, innerWidth * innerHeight) +
             " % of the inner area, at most " + Num(BIZCARD_MAX_BOX_AREA_PERCENT) + " %)";
    case BIZCARD_SCREEN_TOO_TALL:
      // The limit is a ratio of height to width, so no percentage is shown.
      return words + " (height " + Num(height) + " more than " + Num(BIZCARD_MAX_TALLNESS) +
             " times its width " + Num(width) + ")";
    case BIZCARD_SCREEN_TOO_SPARSE:
      return words + " (" + fill + ", at least " + Num(BIZCARD_MIN_FILL_PERCENT) + " % needed)";
    case BIZCARD_SCREEN_TOO_SOLID:
      return words + " (" + fill + ", must be below " + Num(BIZCARD_MAX_FILL_PERCENT) + " %)";
    case BIZCARD_SCREEN_NOT_SCREENED:
      return words + " (screening did not run)";
    // A value without a case of its own gets just its name, which is "unknown" for one that
    // ScreeningName does not list.
    default:
      return words;
  }
}

// The boxes, accepted ones first, each with its place in grid cells and its verdict.
std::string BoxLines(const bizcard_presence_result& r, const std::string& in) {
  // A result may come without a box array or with an empty one; either way the heading is left out
  // too.
  if (r.boxes == nullptr || r.boxes_written == 0) {
    return "";
  }
  const bizcard_geometry& g = r.geometry;
  // The heading gives the formula for finding a cell in the frame. With a cell side of 4 and the
  // band at row 100, cell (2, 3) starts at row 100 + 4 * 2 = 108 and column 1 + 4 * 3 = 13.
  std::string text = in + "boxes, in grid cells relative to the band (cell (r, c) stands for the " +
                     Num(BIZCARD_CELL_SIDE) + " x " + Num(BIZCARD_CELL_SIDE) +
                     " frame pixels from row " + Num(g.band_top) + " + " + Num(BIZCARD_CELL_SIDE) +
                     "r, column 1 + " + Num(BIZCARD_CELL_SIDE) + "c):\n";
  size_t left[2] = {0, 0};  // not listed: accepted, rejected
  // Two passes over the same array put the accepted boxes first without sorting or copying. Each
  // box keeps its index in r.boxes as its number, which is also its position in the JSON array.
  for (int pass = 0; pass < 2; ++pass) {
    const bool accepted = pass == 0;
    size_t shown = 0;
    for (size_t i = 0; i < r.boxes_written; ++i) {
      const bizcard_box& b = r.boxes[i];
      if ((b.accepted != 0) != accepted) {
        continue;
      }
      // The limit holds for each pass separately, since `shown` starts again at 0. With 25
      // accepted and 3 rejected boxes, 20 and 3 are listed and `left` ends as {5, 0}. The loop
      // goes on past the limit to count the rest.
      if (shown == kExplainedBoxes) {
        ++left[pass];
        continue;
      }
      ++shown;
      text += in + "  box " + Num(static_cast<int64_t>(i)) + ": columns " + Num(b.left) + "-" +
              Num(b.right) + ", rows " + Num(b.top) + "-" + Num(b.bottom) + ", " +
              Num(b.cell_count) + " cells: " + (accepted ? "accepted" : RejectionText(b, g)) + "\n";
    }
  }
  if (left[0] + left[1] > 0) {
    text += in + "  ... and " + Num(static_cast<int64_t>(left[0])) + " more accepted, " +
            Num(static_cast<int64_t>(left[1])) + " more rejected (--json lists every box)\n";
  }
  return text;
}

// A call refused before it started is named after its status.
const char* RefusalName(int status) {
  // The three size refusals share one outcome name; StatusName keeps them apart, and the JSON
  // carries both names.
  switch (status) {
    case BIZCARD_NULL_FRAME:
      return "null_frame";
    case BIZCARD_TOO_SHORT:
    case BIZCARD_TOO_NARROW:
    case BIZCARD_TOO_WIDE:
      return "refused_size";
    case BIZCARD_BAD_LAYOUT:
      return "bad_layout";
    case BIZCARD_SIZE_MISMATCH:
      return "size_mismatch";
    case BIZCARD_BAD_RECORD:
      return "bad_record";
    default:
      return "unknown";
  }
}

}  // namespace

std::string DumpJsonMembers(int written, int failed, int failure) {
  // The failure name needs no JSON escaping, because DumpFailureName returns only fixed words of
  // letters and underscores. The leading comma lets the result follow a finished member.
  return ",\"dumpsWritten\":" + Num(written) + ",\"dumpsFailed\":" + Num(failed) +
         ",\"dumpFailure\":\"" + DumpFailureName(failure) + "\"";
}

std::string ExplainDumps(int written, int failed, int failure, const std::string& indent) {
  // Success is not reported: --explain mentions bitmaps only when at least one could not be
  // written, while the JSON members give the counts in every case.
  if (failed == 0) {
    return "";
  }
  return indent + "bitmaps: " + Num(written) + " written, " + Num(failed) +
         " could not be written; the first: " + DumpFailureName(failure) + " (" +
         bizcard_dump_text(failure) + ")\n";
}

const char* PresenceWord(int answer) {
  return answer != 0 ? "card present" : "no card";
}

const char* ComparisonWord(Comparison kind, const bizcard_compare_result& result) {
  // The same nonzero answer means opposite things for the two kinds: "changed" for a change test,
  // "still" for a stillness test. The result does not say which it was, so the caller has to pass
  // the matching kind.
  if (kind == Comparison::kChange) {
    return result.answer != 0 ? "changed" : "not changed";
  }
  return result.answer != 0 ? "still" : "not still";
}

const char* OutcomeName(const bizcard_presence_result& result) {
  // A call that never started has no course to name, so its status supplies the reason. The other
  // outcomes are named without looking at the status.
  switch (result.outcome) {
    case BIZCARD_PRESENCE_NOT_STARTED:
      return RefusalName(result.status);
    case BIZCARD_PRESENCE_NO_MEMORY:
      return "store_refused";
    case BIZCARD_PRESENCE_CONTRAST_FAILED:
      return "contrast_failed";
    case BIZCARD_PRESENCE_NO_COMPONENT_SET:
      return "no_component_set";
    case BIZCARD_PRESENCE_INNER_AREA_TOO_SMALL:
      return "inner_area_too_small";
    case BIZCARD_PRESENCE_NO_COMPONENTS:
      return "no_components";
    case BIZCARD_PRESENCE_NONE_ACCEPTED:
      return "none_accepted";
    case BIZCARD_PRESENCE_MAP_REFUSED:
      return "map_refused";
    case BIZCARD_PRESENCE_FULL_COURSE:
      return "full_course";
    default:
      return "unknown";
  }
}

const char* OutcomeName(const bizcard_compare_result& result) {
  // The same rule as for a presence result: the status names a call that was refused, the outcome
  // names the rest.
  switch (result.outcome) {
    case BIZCARD_COMPARE_NOT_STARTED:
      return RefusalName(result.status);
    case BIZCARD_COMPARE_NO_MEMORY:
      return "store_refused";
    case BIZCARD_COMPARE_NOTHING_COMPARED:
      return "nothing_compared";
    case BIZCARD_COMPARE_JUDGED:
      return "judged";
    default:
      return "unknown";
  }
}

const char* ScreeningName(int screening) {
  // These words appear in the JSON and, with spaces, in the --explain text through RejectionText;
  // renaming one changes both outputs.
  switch (screening) {
    case BIZCARD_SCREEN_ACCEPTED:
      return "accepted";
    case BIZCARD_SCREEN_NOT_SCREENED:
      return "not_screened";
    case BIZCARD_SCREEN_TOO_THIN:
      return "too_thin";
    case BIZCARD_SCREEN_TOO_SMALL:
      return "too_small";
    case BIZCARD_SCREEN_SPANS_VIEW:
      return "spans_view";
    case BIZCARD_SCREEN_TOO_LARGE:
      return "too_large";
    case BIZCARD_SCREEN_TOO_TALL:
      return "too_tall";
    case BIZCARD_SCREEN_TOO_SPARSE:
      return "too_sparse";
    case BIZCARD_SCREEN_TOO_SOLID:
      return "too_solid";
    default:
      return "unknown";
  }
}

const char* DumpFailureName(int failure) {
  // BIZCARD_DUMP_OK gives "none", so the JSON member is a string even when nothing failed.
  switch (failure) {
    case BIZCARD_DUMP_OK:
      return "none";
    case BIZCARD_DUMP_NO_FOLDER:
      return "no_folder";
    case BIZCARD_DUMP_NOT_A_FOLDER:
      return "not_a_folder";
    case BIZCARD_DUMP_PATH_TOO_LONG:
      return "path_too_long";
    case BIZCARD_DUMP_REFUSED:
      return "refused";
    case BIZCARD_DUMP_DENIED:
      return "denied";
    case BIZCARD_DUMP_NO_SPACE:
      return "no_space";
    case BIZCARD_DUMP_WRITE_FAILED:
      return "write_failed";
    default:
      return "unknown";
  }
}

const char* StatusName(int status) {
  // Covers more statuses than RefusalName, which handles only those that stop a presence or
  // comparison call before it starts. A status missing here is reported as "unknown".
  switch (status) {
    case BIZCARD_UNFILLED:
      return "unfilled";
    case BIZCARD_JUDGED:
      return "judged";
    case BIZCARD_NULL_FRAME:
      return "null_frame";
    case BIZCARD_TOO_SHORT:
      return "too_short";
    case BIZCARD_TOO_NARROW:
      return "too_narrow";
    case BIZCARD_TOO_WIDE:
      return "too_wide";
    case BIZCARD_BAD_LAYOUT:
      return "bad_layout";
    case BIZCARD_SIZE_MISMATCH:
      return "size_mismatch";
    case BIZCARD_NO_MEMORY:
      return "no_memory";
    case BIZCARD_NOTHING_COMPARED:
      return "nothing_compared";
    case BIZCARD_BAD_RECORD:
      return "bad_record";
    case BIZCARD_FRAME_TOO_SMALL:
      return "frame_too_small";
    case BIZCARD_FRAME_TOO_LARGE:
      return "frame_too_large";
    case BIZCARD_BAD_AREA:
      return "bad_area";
    case BIZCARD_TIME_NOT_FORWARD:
      return "time_not_forward";
    case BIZCARD_BUFFER_TOO_SMALL:
      return "buffer_too_small";
    default:
      return "unknown";
  }
}

namespace {

std::string PresenceCourse(const bizcard_presence_result& r, const std::string& in) {
  // The text follows the stages of the analysis and returns at the one where it stopped, so that
  // figures which were not computed are not printed. A new outcome has to be placed among these
  // returns according to how far it got.
  const int o = r.outcome;
  // The geometry is not filled in for a refused call, so it is left out.
  if (o == BIZCARD_PRESENCE_NOT_STARTED) {
    return in + "course: " + OutcomeName(r) + ", nothing examined\n";
  }
  std::string text = in + "course: " + OutcomeName(r) + "; " + GeometryText(r.geometry) + "\n";
  if (o == BIZCARD_PRESENCE_NO_MEMORY) {
    return text + in + "working memory refused: no answer\n";
  }
  text += in + ContrastLine(r) + "\n";
  // The contrast line already ends in "failed", so nothing needs to be added.
  if (o == BIZCARD_PRESENCE_CONTRAST_FAILED) {
    return text;
  }
  text += in + ThresholdLine(r) + "\n";
  switch (o) {
    case BIZCARD_PRESENCE_NO_COMPONENT_SET:
      return text + in +
             "components: labelling gave no result (no_component_set): the edge map at T\n" + in +
             "  held no candidate cell, or more shapes than labelling has room for, or its\n" + in +
             "  memory was refused; it stops there and answers no card\n";
    case BIZCARD_PRESENCE_INNER_AREA_TOO_SMALL:
      return text + in + "components: inner area " + Num(r.inner_area) + " cells, below " +
             Num(BIZCARD_MIN_INNER_AREA) + " (frame too narrow)\n";
    case BIZCARD_PRESENCE_NO_COMPONENTS:
      return text + in + "components: none found\n";
    case BIZCARD_PRESENCE_NONE_ACCEPTED:
      return text + in + "components: " + Num(r.component_count) + " found, none accepted\n" +
             BoxLines(r, in);
    // The remaining outcomes, among them map_refused and full_course, have accepted counts and a
    // coverage to show and go on to the full line below.
    default:
      break;
  }
  return text + in + "components: " + Num(r.component_count) + " found, " + Num(r.accepted_count) +
         " accepted; " + CoverageText(r) + "\n" + BoxLines(r, in);
}

std::string ComparisonCourse(Comparison kind, const bizcard_compare_result& r,
                             const std::string& in) {
  const int o = r.outcome;
  // As in PresenceCourse, each return leaves out the figures that the later steps would have
  // supplied.
  if (o == BIZCARD_COMPARE_NOT_STARTED) {
    return in + "course: " + OutcomeName(r) + ", nothing examined\n";
  }
  std::string text = in + "course: " + OutcomeName(r) + "; " + GeometryText(r.geometry) + "\n";
  if (o == BIZCARD_COMPARE_NO_MEMORY) {
    return text + in + "working memory refused: no answer\n";
  }
  // Built once for both endings below: an empty window and a judged one. Rows and columns are
  // inclusive.
  const std::string window = in + "window: rows " + Num(r.first_row) + "-" + Num(r.last_row) +
                             ", columns " + Num(r.first_column) + "-" + Num(r.last_column);
  if (o == BIZCARD_COMPARE_NOTHING_COMPARED) {
    return text + window + ": empty, nothing compared\n";
  }
  // Both limits include their own value but point in opposite directions: a change counts from its
  // percentage upwards, stillness holds up to its percentage.
  const std::string limit = kind == Comparison::kChange
                                ? "changed from " + Num(BIZCARD_CHANGE_PERCENT) + " %"
                                : "still up to " + Num(BIZCARD_STILL_PERCENT) + " %";
  return text + window + "\n" + in + "places: " + Num(r.changed) + " changed of " +
         Num(r.compared) + " compared = " + Percent(r.changed, r.compared) + " % (" + limit + ")\n";
}

}  // namespace

std::string ExplainPresence(const bizcard_presence_result& r, const char* indent) {
  // The course ends in a line feed for every outcome, so the bitmap line, if there is one, starts
  // on a line of its own.
  return PresenceCourse(r, indent) + DumpLine(r, indent);
}

std::string ExplainComparison(Comparison kind, const bizcard_compare_result& r,
                              const char* indent) {
  return ComparisonCourse(kind, r, indent) + DumpLine(r, indent);
}

size_t CopyUtf8Sequence(const std::string& text, size_t i, const char* replacement,
                        std::string* out) {
  // The return value is the number of bytes of `text` dealt with, by which the caller moves `i`
  // on. A length of 0 marks a byte that starts no valid sequence: `replacement` stands in for that
  // one byte and 1 is returned, so a loop over the text always advances.
  const size_t length = Utf8SequenceLength(text, i);
  if (length == 0) {
    *out += replacement;
    return 1;
  }
  out->append(text, i, length);
  return length;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    // Plain char may be signed, and a byte from 0x80 up would then compare as less than 0x20 and
    // be taken for a control character.
    const auto ch = static_cast<unsigned char>(text[i]);
    char escaped[16];
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20 || ch == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
      out += escaped;
    } else if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else {
      const size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        // Not UTF-8: the byte as the text output shows it, \xNN, its backslash escaped.
        std::snprintf(escaped, sizeof escaped, "\\\\x%02X", ch);
        // A stray byte 0xFF is written as \\xFF, which a JSON reader turns back into the four
        // characters \xFF.
        out += escaped;
      } else if (IsC1Control(text, i, length)) {
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
        out += escaped;
      } else {
        out.append(text, i, length);
      }
      // The loop's own ++i accounts for one byte, so only the others are skipped here: 2 for a
      // three-byte sequence, none for an invalid byte.
      i += (length == 0 ? 1 : length) - 1;
    }
  }
  return out + "\"";
}

std::string PresenceJsonMembers(const bizcard_presence_result& r) {
  const int o = r.outcome;
  // The flags compare outcomes by size, so the BIZCARD_PRESENCE_... values have to rise in the
  // order of the stages. A new outcome with a value out of that order would show figures that were
  // not computed, or hide ones that were.
  const bool contrast = o >= BIZCARD_PRESENCE_CONTRAST_FAILED;
  const bool threshold = o >= BIZCARD_PRESENCE_NO_COMPONENT_SET;
  const bool components = o >= BIZCARD_PRESENCE_INNER_AREA_TOO_SMALL;
  std::string out =
      StatusMember(r) + "\"answer\":" + Num(r.answer) + ",\"outcome\":\"" + OutcomeName(r) + "\",";
  // The geometry is known as soon as the call has started, even if the working memory was then
  // refused.
  out += GeometryJson(r.geometry, o >= BIZCARD_PRESENCE_NO_MEMORY);
  out += Member("histogramTotal", r.histogram_total, contrast);
  // A stage that ran can still have found no bin, which is stored as a negative number; it becomes
  // null rather than a misleading -1.
  out += Member("contrastFirst", r.contrast_first, contrast && r.contrast_first >= 0);
  out += Member("contrastLast", r.contrast_last, contrast && r.contrast_last >= 0);
  out += Member("contrastT", r.contrast_tail, contrast && r.contrast_tail >= 0);
  out += Member("contrastSpan", r.contrast_span, contrast && r.contrast_span >= 0);
  out += Member("selectedBin", r.selected_bin, threshold);
  out += Member("threshold", r.threshold, threshold);
  out += ",\"turningPoints\":";
  // An empty array means that the threshold stage ran and found no turning points; null means that
  // it was not reached.
  out += threshold ? "[" + TurningPoints(r, ',') + "]" : "null";
  out += Member("componentCount", r.component_count, components);
  out += Member("acceptedCount", r.accepted_count, components);
  out += Member("acceptedArea", r.accepted_area, components);
  out += Member("innerArea", r.inner_area, components);
  out += ",\"coveragePercent\":";
  // The test for a positive inner area keeps Percent from returning its "-", which is not a JSON
  // value. The percentage is written as a bare number.
  out += components && r.inner_area > 0 ? Percent(r.accepted_area, r.inner_area) : "null";
  out += ",\"neededPercent\":" + Num(BIZCARD_PRESENCE_PERCENT) + ",\"boxes\":[";
  // Every box is listed here, in the order of the result and without the limit that --explain has.
  for (size_t i = 0; r.boxes != nullptr && i < r.boxes_written; ++i) {
    const bizcard_box& b = r.boxes[i];
    out += (i > 0 ? ",{" : "{");
    // The edges are grid cells relative to the band, not frame pixels, and "pixelCount" likewise
    // carries the number of cells.
    out += "\"left\":" + Num(b.left) + ",\"top\":" + Num(b.top) + ",\"right\":" + Num(b.right) +
           ",\"bottom\":" + Num(b.bottom) + ",\"pixelCount\":" + Num(b.cell_count) +
           ",\"accepted\":" + (b.accepted != 0 ? "true" : "false") + ",\"screening\":\"" +
           ScreeningName(b.screening) + "\"}";
  }
  // DumpMembers brings its own leading comma, so it can follow the closing bracket directly. The
  // enclosing braces are left to the caller.
  return out + "]" + DumpMembers(r);
}

std::string ComparisonJsonMembers(Comparison kind, const bizcard_compare_result& r) {
  const int o = r.outcome;
  // As with the presence flags, this relies on the outcome values rising with the progress of the
  // comparison. The window columns are given even when memory was refused, the counts only once
  // the comparison got past that point.
  const bool window = o >= BIZCARD_COMPARE_NO_MEMORY;
  const bool counted = o >= BIZCARD_COMPARE_NOTHING_COMPARED;
  std::string out =
      StatusMember(r) + "\"answer\":" + Num(r.answer) + ",\"outcome\":\"" + OutcomeName(r) + "\",";
  out += GeometryJson(r.geometry, window);
  out += Member("firstColumn", r.first_column, window);
  out += Member("lastColumn", r.last_column, window);
  out += Member("changed", r.changed, counted);
  out += Member("compared", r.compared, counted);
  out += ",\"changedPercent\":";
  // With nothing compared the counts are still written, but the percentage is null, since there is
  // nothing to divide by.
  out += counted && r.compared > 0 ? Percent(r.changed, r.compared) : "null";
  // The limit depends on the kind alone, so it is present even for a call that was refused.
  out += ",\"limitPercent\":" +
         Num(kind == Comparison::kChange ? BIZCARD_CHANGE_PERCENT : BIZCARD_STILL_PERCENT);
  return out + DumpMembers(r);
}

}  // namespace bizcard_tool
