// motion_report.cpp -- the motion measure's answer, regions and figures, and the trigger's
// state, as text and JSON
#include "show/motion_report.h"

#include <cmath>
#include <cstdint>

#include "show/deciding_figure.h"
#include "show/locate_report.h"
#include "show/report.h"

namespace bizcard_tool {
namespace {

// The gain is a ratio near 1: four decimals tell a lamp from auto exposure.
constexpr int kGainDecimals = 4;

// Takes 64 bits so that coordinates, flags and millisecond times share one helper. The size_t
// counts passed to it are cast at the call, which keeps the change of signedness visible.
std::string Num(int64_t value) {
  return std::to_string(value);
}

// Gate for the measured figures: the text functions return early when this is false, and the JSON
// writes null in their place.
bool Judged(const bizcard_motion_result& r) {
  return r.status == BIZCARD_JUDGED;
}

// "+12.40", "-3.50", "+0.00".
std::string Signed(double value) {
  // The sign is read from the rounded text and not from the value, so it agrees with the digits
  // printed. Reading text[0] relies on FixedDecimals returning at least one character.
  const std::string text = FixedDecimals(value, kTextDecimals);
  return text[0] == '-' ? text : "+" + text;
}

// Turns a fraction into a percentage: 0.031 becomes "3.10 %". The JSON members print the same
// share as the plain fraction, so the two outputs differ by a factor of 100.
std::string SharePercent(double share) {
  return FixedDecimals(share * 100, kTextDecimals) + " %";
}

// Singular for exactly one: "0 regions", "1 region", "2 regions".
std::string RegionCount(size_t count) {
  return std::to_string(count) + (count == 1 ? " region" : " regions");
}

// Whether the brightness shifted by more than the tolerance, as the library decided steady.
bool Shifted(const bizcard_motion_result& r) {
  // Meaningful for a judged pair only: with nothing moved, brightness is the one reason left for
  // not being steady. Reading the flag, instead of comparing with the tolerance again, keeps the
  // words in step with MotionAnswerOf.
  return r.moved == 0 && r.steady == 0;
}

// Four zeros stand for "no area given". An area that happens to span the frame, such as
// 0,0,640,480 on a 640 x 480 picture, is not caught here and is printed as a rectangle with
// (--area).
bool WholeFrame(const bizcard_rect& a) {
  return a.left == 0 && a.top == 0 && a.right == 0 && a.bottom == 0;
}

// Keeps right and bottom one past the end, unlike RectWords: what the text calls columns 100-359
// is left 100, right 360 here, so a reader gets the width as 360 - 100 = 260.
std::string RectJson(const bizcard_rect& r) {
  return "{\"left\":" + Num(r.left) + ",\"top\":" + Num(r.top) + ",\"right\":" + Num(r.right) +
         ",\"bottom\":" + Num(r.bottom) + "}";
}

// Null instead of a number keeps an unjudged pair from reading as a measured zero, while the key
// stays present for whoever parses the object.
std::string Fixed6OrNull(double value, bool judged) {
  return judged ? FixedDecimals(value, kJsonDecimals) : "null";
}

std::string Milliseconds(int64_t ms) {
  return Num(ms) + " ms";
}

}  // namespace

// An unjudged pair gives 0, the same as a steady one, so a caller that must tell them apart has to
// look at the status as well.
int MotionAnswerOf(const bizcard_motion_result& r) {
  return Judged(r) && r.steady == 0 ? 1 : 0;
}

// Turns the exclusive right and bottom into the last column and row: right 360 prints as 359. The
// edge is widened before the subtraction, so even the smallest int cannot overflow; MotionAnswer
// also passes areas here that do not fit the frame.
std::string RectWords(const bizcard_rect& r) {
  return "columns " + Num(r.left) + "-" + Num(int64_t{r.right} - 1) + ", rows " + Num(r.top) + "-" +
         Num(int64_t{r.bottom} - 1);
}

// The cases are tested in order: not judged, moved, brightness alone, steady. The leading digit
// matches MotionAnswerOf as long as the library never reports a pair as both moved and steady,
// since that function looks at the steady flag alone.
std::string MotionAnswer(const bizcard_motion_result& r, const MotionLimits& limits, int width,
                         int height) {
  if (!Judged(r)) {
    // Answered here because CannotJudgeAnswer receives just the status and the frame size and so
    // could not name the rectangle.
    if (r.status == BIZCARD_BAD_AREA) {
      // MotionDecision cuts "cannot judge: " off by its length, so this opening must keep the same
      // wording there and here.
      return "cannot judge: the area " + RectWords(limits.area) + " (--area) reaches outside the " +
             Num(width) + "x" + Num(height) + " frame";
    }
    return CannotJudgeAnswer(r.status, width, height);
  }
  if (r.moved != 0) {
    std::string words = "1 (moved: " + RegionCount(r.region_count) + ", " +
                        SharePercent(r.moved_share) + " of the area";
    // Movement is the headline, and a shift is added when it is beyond the tolerance in either
    // direction. With a tolerance of 6, a shift of -8.5 adds "; brightness -8.50 levels", while
    // one of exactly 6 adds nothing.
    if (std::fabs(r.brightness_shift) > limits.driftTolerance) {
      words += "; brightness " + Signed(r.brightness_shift) + " levels";
    }
    return words + ")";
  }
  if (Shifted(r)) {
    return "1 (brightness shifted by " + Signed(r.brightness_shift) + " levels, nothing moved)";
  }
  return "0 (steady)";
}

// Lists regions_written entries, whereas the headline counts region_count, so the two numbers come
// from different fields. A null array gives an empty text. Left 100, top 40, right 360, bottom 200
// becomes "columns 100-359, rows 40-199 (260 x 160 pixels)". The numbers start at 1 in array
// order, as in the overlay, so a line can be matched to its outline.
std::string RegionLines(const bizcard_motion_result& r, const char* indent) {
  std::string text;
  for (size_t i = 0; r.regions != nullptr && i < r.regions_written; ++i) {
    const bizcard_rect& region = r.regions[i];
    text += std::string(indent) + "region " + std::to_string(i + 1) + ": " + RectWords(region) +
            " (" + Num(int64_t{region.right} - region.left) + " x " +
            Num(int64_t{region.bottom} - region.top) + " pixels)\n";
  }
  return text;
}

// An unjudged pair stops after the status, because its figures would mean nothing, but the bitmaps
// are still reported: both ways out end with ExplainDumps.
std::string ExplainMotion(const bizcard_motion_result& r, const MotionLimits& limits, int width,
                          int height, const char* indent) {
  const std::string in = indent;
  std::string text = in + "status: " + bizcard_status_text(r.status) + "\n";
  if (!Judged(r)) {
    return text + ExplainDumps(r.dumps_written, r.dumps_failed, r.dump_failure, in);
  }
  // The parentheses are needed: + binds tighter than ?:, so without them the text built so far
  // would become part of the condition.
  text += in + "area: " +
          (WholeFrame(limits.area) ? "the whole frame (" + Num(width) + "x" + Num(height) + ")"
                                   : RectWords(limits.area) + " (--area)") +
          "\n";
  text += in + "noise: " + FixedDecimals(r.noise, kTextDecimals) +
          " grey levels (the standard deviation of a pixel's difference)\n";
  text += in + "brightness: " + Signed(r.brightness_shift) + " levels, gain " +
          FixedDecimals(r.gain, kGainDecimals) + "; steady allows " +
          ShortDecimal(limits.driftTolerance) + " (--drift)\n";
  // The moved share is printed as a percentage, but --min-region as the plain fraction the user
  // types, so the two numbers on this line are not in the same unit.
  text += in + "moved: " + SharePercent(r.moved_share) + " of the area in " +
          RegionCount(r.region_count) + " (a place moved beyond " +
          ShortDecimal(limits.noiseFactor) + " times the noise, --noise-factor; regions under " +
          ShortDecimal(limits.minRegionShare) + " of the area dropped, --min-region)\n";
  // With a scale of 4, one place of the measure covers 4 x 4 frame pixels.
  text += in + "scale: " + Num(r.scale) + " (a place stands for " + Num(r.scale) + " x " +
          Num(r.scale) + " frame pixels)\n";
  return text + ExplainDumps(r.dumps_written, r.dumps_failed, r.dump_failure, in);
}

// Takes the cases in the same order as MotionAnswer, so the deciding figure belongs to the answer
// printed. The overlay uses this text as its legend's verdict.
std::string MotionDecision(const bizcard_motion_result& r, const MotionLimits& limits, int width,
                           int height) {
  if (!Judged(r)) {
    const std::string answer = MotionAnswer(r, limits, width, height);
    // Drops the 14 characters of "cannot judge: " and keeps the reason. CannotJudgeAnswer must
    // therefore begin with the same words, and substr throws if the answer is shorter than that.
    return answer.substr(std::string("cannot judge: ").size());
  }
  const std::string brightness = "brightness " + Signed(r.brightness_shift) + " levels";
  const std::string tolerance = ShortDecimal(limits.driftTolerance) + " (--drift)";
  if (r.moved != 0) {
    return RegionCount(r.region_count) + " moved, " + SharePercent(r.moved_share) +
           " of the area; " + brightness + ", noise " + FixedDecimals(r.noise, kTextDecimals);
  }
  if (Shifted(r)) {
    return brightness + ", beyond " + tolerance + "; nothing moved";
  }
  return "nothing moved; " + brightness + ", within " + tolerance + ", noise " +
         FixedDecimals(r.noise, kTextDecimals);
}

// Status, answer, moved and steady are written for any result; the measured figures turn to null
// when the pair was not judged. The caller adds the braces and can put members of its own around
// these.
std::string MotionJsonMembers(const bizcard_motion_result& r) {
  const bool judged = Judged(r);
  std::string out = std::string("\"status\":\"") + StatusName(r.status) +
                    "\",\"answer\":" + Num(MotionAnswerOf(r)) + ",\"moved\":" + Num(r.moved) +
                    ",\"steady\":" + Num(r.steady);
  out += ",\"movedShare\":" + Fixed6OrNull(r.moved_share, judged);
  out += ",\"regionCount\":" + (judged ? Num(static_cast<int64_t>(r.region_count)) : "null");
  out += ",\"brightnessShift\":" + Fixed6OrNull(r.brightness_shift, judged);
  out += ",\"gain\":" + Fixed6OrNull(r.gain, judged);
  out += ",\"noise\":" + Fixed6OrNull(r.noise, judged);
  out += ",\"scale\":" + (judged ? Num(r.scale) : "null");
  out += ",\"regions\":[";
  // A null array leaves "regions" as an empty list, so the key keeps its type. The comma goes
  // before each region but the first.
  for (size_t i = 0; r.regions != nullptr && i < r.regions_written; ++i) {
    out += i > 0 ? "," : "";
    out += RectJson(r.regions[i]);
  }
  // No comma is written between the bracket and the bitmap members, so whatever DumpJsonMembers
  // returns has to bring its own leading one.
  return out + "]" + DumpJsonMembers(r.dumps_written, r.dumps_failed, r.dump_failure);
}

// These words appear in the text and in the JSON, so changing one changes output that scripts may
// match. The results are string literals, which the caller need not free, and a value outside the
// enumeration gives "unknown" instead of failing.
const char* TriggerStateName(int state) {
  switch (state) {
    case BIZCARD_TRIGGER_NONE:
      return "none";
    case BIZCARD_TRIGGER_EMPTY:
      return "empty";
    case BIZCARD_TRIGGER_MOVING:
      return "moving";
    case BIZCARD_TRIGGER_SETTLING:
      return "settling";
    case BIZCARD_TRIGGER_READY:
      return "ready";
    case BIZCARD_TRIGGER_HOLDING:
      return "holding";
    case BIZCARD_TRIGGER_LEFT:
      return "left";
    default:
      return "unknown";
  }
}

// The time is the caller's and not a field of the result. An unjudged frame shows "?" without a
// time, since its state would say nothing.
std::string TriggerColumn(const bizcard_trigger_result& r, int64_t timeMs) {
  if (r.status != BIZCARD_JUDGED) {
    return "  trigger ?";
  }
  return std::string("  trigger ") + TriggerStateName(r.state) + " at " + Milliseconds(timeMs);
}

std::string ExplainTrigger(const bizcard_trigger_result& r, const char* indent) {
  const std::string in = indent;
  std::string text = in + "status: " + bizcard_status_text(r.status) + "\n";
  if (r.status != BIZCARD_JUDGED) {
    return text;
  }
  text += in + "state: " + TriggerStateName(r.state) + ": " + bizcard_trigger_state_text(r.state) +
          (r.restarted != 0 ? " (the frame's size differs: started over)" : "") + "\n";
  // The card's fields are read only when the result says it holds one; without it the whole line
  // is left out.
  if (r.has_card != 0) {
    text += in + "card: score " + FixedDecimals(r.card.score, kTextDecimals) + ", sides " +
            FixedDecimals(r.card.long_side, kTextDecimals) + " x " +
            FixedDecimals(r.card.short_side, kTextDecimals) + ", " + CardFlags(r.card) +
            ", corners";
    for (const bizcard_point& p : r.card.corners) {
      text +=
          " (" + FixedDecimals(p.x, kTextDecimals) + ", " + FixedDecimals(p.y, kTextDecimals) + ")";
    }
    text += "\n";
  }
  // Sets the steady time beside the library's settle constant, so a reader sees how far the
  // picture is from ready. The movement and brightness here are the trigger's own, against the
  // frame before.
  text += in + "steady for " + Milliseconds(r.steady_ms) + " (ready from " +
          Milliseconds(BIZCARD_TRIGGER_SETTLE_MS) + "); against the frame before moved " +
          SharePercent(r.moved_share) + " of the area, brightness " + Signed(r.brightness_shift) +
          " levels\n";
  text += in + "cards located: " + Num(static_cast<int64_t>(r.card_count)) + "; fired " +
          Num(r.fired) + (r.fired == 1 ? " time" : " times") + " so far\n";
  return text;
}

// The members of one frame, without braces. An unjudged frame still carries its status, time and
// restarted flag; the figures become null.
std::string TriggerJsonMembers(const bizcard_trigger_result& r, int64_t timeMs) {
  const bool judged = r.status == BIZCARD_JUDGED;
  // The state of an unjudged result is not read: "none" is written in its place, so the member
  // remains a string from the known set.
  std::string out = std::string("\"status\":\"") + StatusName(r.status) +
                    "\",\"timeMs\":" + Num(timeMs) + ",\"state\":\"" +
                    TriggerStateName(judged ? r.state : BIZCARD_TRIGGER_NONE) + "\"";
  out += std::string(",\"restarted\":") + (r.restarted != 0 ? "true" : "false");
  // Needs both tests: has_card counts only in a judged result, and a judged frame may hold no
  // card.
  out += ",\"card\":" + (judged && r.has_card != 0 ? CardJson(r.card) : "null");
  out += ",\"cardCount\":" + (judged ? Num(static_cast<int64_t>(r.card_count)) : "null");
  out += ",\"steadyMs\":" + (judged ? Num(r.steady_ms) : "null");
  out += ",\"movedShare\":" + Fixed6OrNull(r.moved_share, judged);
  out += ",\"brightnessShift\":" + Fixed6OrNull(r.brightness_shift, judged);
  return out + ",\"fired\":" + (judged ? Num(r.fired) : "null");
}

}  // namespace bizcard_tool
