// deciding_figure.cpp -- the deciding figure of each way an analysis can end, in words
#include "show/deciding_figure.h"

#include <functional>
#include <map>
#include <type_traits>

namespace bizcard_tool {
namespace {

// Shares are shown with one decimal, as a person reads them; more only where one decimal
// would round across the limit. Past this many the figure is as good as on the limit.
constexpr int kMaxDecimals = 6;

// Any count or figure, signed or not, as decimal digits.
template <class Int>
std::string Num(Int value) {
  // Keeps floating-point figures out, since std::to_string would print them with six decimals;
  // shares go through PercentNear instead.
  static_assert(std::is_integral_v<Int>);
  return std::to_string(value);
}

// Gives exactly -1, 0 or 1: PercentNear tests two of these results for equality, so the values
// matter and not just their signs.
int Compare(int64_t a, int64_t b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// The rejected shapes by the condition they failed, most common first:
// "7 too sparse, 4 too small".
std::string ScreeningTally(const bizcard_presence_result& r) {
  std::map<int, int> counts;
  // Without a box array the tally stays empty, and PresenceDecision then leaves out the brackets.
  for (size_t i = 0; r.boxes != nullptr && i < r.boxes_written; ++i) {
    if (r.boxes[i].accepted == 0) {
      ++counts[r.boxes[i].screening];
    }
  }
  // A multimap, because two conditions can have failed the same number of shapes and both must be
  // kept. Equal counts stay in insertion order, which is ascending screening code.
  std::multimap<int, int, std::greater<>> byCount;
  for (const auto& [screening, count] : counts) {
    byCount.emplace(count, screening);
  }
  std::string text;
  for (const auto& [count, screening] : byCount) {
    std::string name = ScreeningName(screening);
    for (char& ch : name) {
      ch = ch == '_' ? ' ' : ch;
    }
    text += text.empty() ? "" : ", ";
    text += Num(count) + " " + name;
  }
  return text;
}

std::string ContrastDecision(const bizcard_presence_result& r) {
  const std::string test = "stopped at the contrast test (";
  if (r.contrast_first < 0 || r.contrast_last < 0) {
    return test + "fewer than two distinct neighbour differences)";
  }
  // A span equal to the minimum fails too, hence "must exceed". Whatever passes these two tests is
  // put down to the tail, without comparing contrast_tail with contrast_needed here.
  if (r.contrast_span <= BIZCARD_MIN_CONTRAST_SPAN) {
    return test + "span " + Num(r.contrast_span) + ", must exceed " +
           Num(BIZCARD_MIN_CONTRAST_SPAN) + ")";
  }
  return test + "the strongest " + Num(BIZCARD_CONTRAST_TAIL_PERCENT) +
         " % of differences start at bin " + Num(r.contrast_tail) + ", must be " +
         Num(r.contrast_needed) + " or above)";
}

}  // namespace

std::string CannotJudgeReason(int status, int width, int height) {
  const std::string size = " (" + Num(width) + "x" + Num(height) + ")";
  switch (status) {
    case BIZCARD_TOO_SHORT:
      return "frame shorter than " + Num(BIZCARD_BAND_ROWS) + " rows" + size;
    case BIZCARD_TOO_NARROW:
      // When the width does meet the minimum, naming that minimum would contradict the size shown,
      // so the library's own sentence is used.
      return width < BIZCARD_MIN_WIDTH
                 ? "frame narrower than " + Num(BIZCARD_MIN_WIDTH) + " columns" + size
                 : std::string(bizcard_status_text(status)) + size;
    case BIZCARD_TOO_WIDE:
      return "frame too wide" + size;
    case BIZCARD_NOTHING_COMPARED:
      return "nothing compared: the window holds no place in a frame " + Num(width) +
             " columns wide";
    case BIZCARD_FRAME_TOO_SMALL:
      return "frame smaller than " + Num(BIZCARD_LOCATE_MIN_SIDE) + " x " +
             Num(BIZCARD_LOCATE_MIN_SIDE) + " pixels" + size;
    case BIZCARD_FRAME_TOO_LARGE:
      return "frame larger than the locator takes (" + Num(BIZCARD_LOCATE_MAX_WIDTH) +
             " columns, " + Num(BIZCARD_LOCATE_MAX_HEIGHT) + " rows, " +
             Num(int64_t{BIZCARD_LOCATE_MAX_PIXELS}) + " pixels)" + size;
    default:
      return bizcard_status_text(status) + size;
  }
}

std::string PercentNear(int64_t part, int64_t whole, int64_t limitPercent) {
  if (whole <= 0 || part < 0) {
    return "-";
  }
  // The exact side of the limit, found by cross-multiplying so that no division rounds it: 496 of
  // 10000 against 5 compares 49600 with 50000 and gives -1.
  const int side = Compare(100 * part, limitPercent * whole);
  int64_t scale = 10;
  int decimals = 1;
  int64_t rounded = 0;
  for (;; ++decimals, scale *= 10) {
    // Rounds half up by adding half the divisor first. For 496 of 10000, scale 10 gives 50, level
    // with 5 * 10 and so not the exact side; scale 100 gives 496, below 500, and the result is
    // "4.96". A share exactly on the limit stops at one decimal. At six decimals the product fits
    // int64_t for parts up to about 4.6e10.
    rounded = (200 * part * scale + whole) / (2 * whole);
    if (Compare(rounded, limitPercent * scale) == side || decimals == kMaxDecimals) {
      break;
    }
  }
  std::string fraction = std::to_string(rounded % scale);
  // Restores leading zeros: 405 at scale 100 leaves "5", which must become "05" to read 4.05. The
  // remainder is below 10^decimals, so the subtraction cannot wrap.
  fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
  return std::to_string(rounded / scale) + "." + fraction;
}

double CoveragePercent(const bizcard_presence_result& r) {
  const bool screened =
      r.outcome == BIZCARD_PRESENCE_NONE_ACCEPTED || r.outcome == BIZCARD_PRESENCE_MAP_REFUSED ||
      r.outcome == BIZCARD_PRESENCE_FULL_COURSE || r.outcome == BIZCARD_PRESENCE_NO_COMPONENTS;
  // Also guards the division. The negative result stays distinct from 0, which is a real share.
  if (!screened || r.inner_area <= 0) {
    return -1.0;
  }
  return 100.0 * static_cast<double>(r.accepted_area) / static_cast<double>(r.inner_area);
}

double ChangedPercent(const bizcard_compare_result& r) {
  if (r.outcome != BIZCARD_COMPARE_JUDGED || r.compared <= 0) {
    return -1.0;
  }
  return 100.0 * static_cast<double>(r.changed) / static_cast<double>(r.compared);
}

std::string PresenceDecision(const bizcard_presence_result& r, int width, int height) {
  if (r.status != BIZCARD_JUDGED) {
    return CannotJudgeReason(r.status, width, height);
  }
  switch (r.outcome) {
    case BIZCARD_PRESENCE_CONTRAST_FAILED:
      return ContrastDecision(r);
    case BIZCARD_PRESENCE_NO_COMPONENT_SET:
      return "labelling gave no result at edge threshold " + Num(r.threshold) +
             " (no candidate cells, or more shapes than it has room for)";
    case BIZCARD_PRESENCE_INNER_AREA_TOO_SMALL:
      return "the inner area is " + Num(r.inner_area) + " cells, below " +
             Num(BIZCARD_MIN_INNER_AREA) + " (frame too narrow)";
    case BIZCARD_PRESENCE_NO_COMPONENTS:
      return "the edge map at threshold " + Num(r.threshold) + " held no shape";
    case BIZCARD_PRESENCE_NONE_ACCEPTED: {
      const std::string tally = ScreeningTally(r);
      return "none of " + Num(r.component_count) + " shapes passed screening" +
             (tally.empty() ? "" : " (" + tally + ")");
    }
    // The remaining outcomes are told by the share against the limit, whichever side it fell on.
    default:
      break;
  }
  return "accepted boxes cover " +
         PercentNear(r.accepted_area, r.inner_area, BIZCARD_PRESENCE_PERCENT) + " % of " +
         Num(BIZCARD_PRESENCE_PERCENT) + " % needed (" + Num(r.accepted_count) + " of " +
         Num(r.component_count) + " shapes accepted)";
}

std::string ComparisonDecision(Comparison kind, const bizcard_compare_result& r, int width,
                               int height) {
  if (r.status != BIZCARD_JUDGED) {
    return CannotJudgeReason(r.status, width, height);
  }
  // Both kinds print the same share, but against a floor for change and a ceiling for still.
  // PercentNear must be given the limit printed beside it, or rounding could put the figure on the
  // wrong side.
  if (kind == Comparison::kChange) {
    return PercentNear(r.changed, r.compared, BIZCARD_CHANGE_PERCENT) +
           " % of places changed, at least " + Num(BIZCARD_CHANGE_PERCENT) + " % needed";
  }
  return PercentNear(r.changed, r.compared, BIZCARD_STILL_PERCENT) +
         " % of places changed, at most " + Num(BIZCARD_STILL_PERCENT) + " % allowed";
}

std::string CannotJudgeAnswer(int status, int width, int height) {
  return "cannot judge: " + CannotJudgeReason(status, width, height);
}

}  // namespace bizcard_tool
