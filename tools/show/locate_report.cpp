// locate_report.cpp -- the locator's answer, cards and figures as text and JSON
#include "show/locate_report.h"

#include <cmath>
#include <cstdint>

#include "show/deciding_figure.h"
#include "show/report.h"

namespace bizcard_tool {
namespace {

// FixedDecimals prints values up to this size: their units of 1e-9 still fit an int64_t.
constexpr double kLargestFixed = 1e9;
constexpr int kMostDecimals = 9;

std::string Num(int64_t value) {
  return std::to_string(value);
}

// Figures a refused call never reached are null; the answer of such a call is 0.
bool Judged(const bizcard_locate_result& r) {
  return r.status == BIZCARD_JUDGED;
}

std::string PointText(const bizcard_point& p) {
  std::string text = "(";
  text += FixedDecimals(p.x, kTextDecimals);
  text += ", ";
  text += FixedDecimals(p.y, kTextDecimals);
  return text + ")";
}

}  // namespace

std::string FixedDecimals(double value, int decimals) {
  if (decimals < 0 || decimals > kMostDecimals || !std::isfinite(value) ||
      std::fabs(value) >= kLargestFixed) {
    return "null";
  }
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) {
    scale *= 10;
  }
  // One multiplication and one rounding, both exact IEEE operations: the same digits on
  // every system, whatever its printf does with halves.
  const int64_t units = std::llround(value * static_cast<double>(scale));
  const int64_t whole = (units < 0 ? -units : units) / scale;
  const int64_t part = (units < 0 ? -units : units) % scale;
  std::string text = units < 0 ? "-" : "";
  text += Num(whole);
  if (decimals > 0) {
    const std::string digits = Num(part);
    text += '.';
    text.append(static_cast<size_t>(decimals) - digits.size(), '0');
    text += digits;
  }
  return text;
}

std::string ShortDecimal(double value) {
  std::string text = FixedDecimals(value, 6);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') {
      text.pop_back();
    }
    if (text.back() == '.') {
      text.pop_back();
    }
  }
  return text;
}

std::string CardCount(size_t count) {
  return std::to_string(count) + (count == 1 ? " card" : " cards");
}

const char* MissName(int miss) {
  switch (miss) {
    case BIZCARD_MISS_NONE:
      return "none";
    case BIZCARD_MISS_NOT_FOUR_SIDES:
      return "not_four_sides";
    case BIZCARD_MISS_TOO_SMALL:
      return "too_small";
    case BIZCARD_MISS_TOO_LARGE:
      return "too_large";
    case BIZCARD_MISS_WRONG_PROPORTION:
      return "wrong_proportion";
    case BIZCARD_MISS_LOW_CONTRAST:
      return "low_contrast";
    case BIZCARD_MISS_LOW_SCORE:
      return "low_score";
    default:
      return "unknown";
  }
}

std::string MissWords(int miss, const LocateLimits& limits) {
  switch (miss) {
    case BIZCARD_MISS_NOT_FOUR_SIDES:
      return "no outline of four straight sides was found";
    case BIZCARD_MISS_TOO_SMALL:
      return "the best outline covers less than " + ShortDecimal(limits.minAreaShare) +
             " of the frame (--min-area)";
    case BIZCARD_MISS_TOO_LARGE:
      return "the best outline covers more than " + ShortDecimal(limits.maxAreaShare) +
             " of the frame (--max-area)";
    case BIZCARD_MISS_WRONG_PROPORTION:
      return "the best outline's long side over its short side lies outside " +
             ShortDecimal(limits.minProportion) + " to " + ShortDecimal(limits.maxProportion) +
             " (--min-proportion, --max-proportion)";
    case BIZCARD_MISS_LOW_CONTRAST:
      return "the best outline is too faint against the picture's noise";
    case BIZCARD_MISS_LOW_SCORE:
      return "the best outline has a card's size and shape, but its sides are too broken or "
             "too unlike a card's to score " +
             ShortDecimal(limits.minScore) + " (--min-score)";
    case BIZCARD_MISS_NONE:
      return "a card was found";
    default:
      return "unknown";
  }
}

std::string LocateAnswer(const bizcard_locate_result& r, int width, int height) {
  if (!Judged(r)) {
    return CannotJudgeAnswer(r.status, width, height);
  }
  return r.answer != 0 ? "1 (" + CardCount(r.card_count) + ")" : "0 (no card)";
}

std::string CardFlags(const bizcard_card& card) {
  if (card.cut != 0 && card.covered != 0) {
    return "cut, covered";
  }
  return card.cut != 0 ? "cut" : card.covered != 0 ? "covered" : "whole";
}

std::string CardLines(const bizcard_locate_result& r, const char* indent) {
  std::string text;
  for (size_t i = 0; r.cards != nullptr && i < r.cards_written; ++i) {
    const bizcard_card& c = r.cards[i];
    text += std::string(indent) + "card " + std::to_string(i + 1) + ": score " +
            FixedDecimals(c.score, kTextDecimals) + ", sides " +
            FixedDecimals(c.long_side, kTextDecimals) + " x " +
            FixedDecimals(c.short_side, kTextDecimals) + ", " + CardFlags(c) + ", corners";
    for (const bizcard_point& p : c.corners) {
      text += ' ';
      text += PointText(p);
    }
    text += "\n";
  }
  return text;
}

std::string ExplainLocate(const bizcard_locate_result& r, const LocateLimits& limits,
                          const char* indent) {
  const std::string in = indent;
  std::string text = in + "status: " + bizcard_status_text(r.status) + "\n";
  if (!Judged(r)) {
    return text + ExplainDumps(r.dumps_written, r.dumps_failed, r.dump_failure, in);
  }
  text += in + "scale: " + Num(r.scale) + " (a cell of the reduced picture stands for " +
          Num(r.scale) + " x " + Num(r.scale) + " frame pixels)\n";
  text += in + "candidates: " + Num(static_cast<int64_t>(r.candidates)) +
          (r.candidates == 1 ? " four-sided outline" : " four-sided outlines") +
          " scored; best score " + FixedDecimals(r.best_score, kTextDecimals) + " (a card from " +
          ShortDecimal(limits.minScore) + ")\n";
  if (r.answer == 0) {
    text += in + "miss: " + MissName(r.miss) + ": " + MissWords(r.miss, limits) + "\n";
  }
  return text + ExplainDumps(r.dumps_written, r.dumps_failed, r.dump_failure, in);
}

std::string LocateDecision(const bizcard_locate_result& r, const LocateLimits& limits, int width,
                           int height) {
  if (!Judged(r)) {
    return CannotJudgeReason(r.status, width, height);
  }
  if (r.answer != 0) {
    return CardCount(r.card_count) + ", the best scoring " +
           FixedDecimals(r.best_score, kTextDecimals);
  }
  if (r.candidates == 0 || r.miss == BIZCARD_MISS_NOT_FOUR_SIDES) {
    return MissWords(r.miss, limits);
  }
  return "the best of " + Num(static_cast<int64_t>(r.candidates)) + " outlines scored " +
         FixedDecimals(r.best_score, kTextDecimals) + ": " + MissWords(r.miss, limits);
}

std::string CardJson(const bizcard_card& c) {
  std::string json = "{\"corners\":[";
  for (size_t k = 0; k < 4; ++k) {
    json += std::string(k == 0 ? "[" : ",[") + FixedDecimals(c.corners[k].x, kJsonDecimals) + "," +
            FixedDecimals(c.corners[k].y, kJsonDecimals) + "]";
  }
  return json + "],\"score\":" + FixedDecimals(c.score, kJsonDecimals) +
         ",\"longSide\":" + FixedDecimals(c.long_side, kJsonDecimals) +
         ",\"shortSide\":" + FixedDecimals(c.short_side, kJsonDecimals) +
         ",\"cut\":" + (c.cut != 0 ? "true" : "false") +
         ",\"covered\":" + (c.covered != 0 ? "true" : "false") + "}";
}

std::string LocateJsonMembers(const bizcard_locate_result& r) {
  const bool judged = Judged(r);
  std::string out = std::string("\"status\":\"") + StatusName(r.status) +
                    "\",\"answer\":" + Num(r.answer) +
                    ",\"cardCount\":" + Num(static_cast<int64_t>(r.card_count));
  out +=
      std::string(",\"miss\":") + (judged ? std::string("\"") + MissName(r.miss) + "\"" : "null");
  out += ",\"bestScore\":" + (judged ? FixedDecimals(r.best_score, kJsonDecimals) : "null");
  out += ",\"scale\":" + (judged ? Num(r.scale) : "null");
  out += ",\"candidates\":" + (judged ? Num(static_cast<int64_t>(r.candidates)) : "null");
  out += ",\"cards\":[";
  for (size_t i = 0; r.cards != nullptr && i < r.cards_written; ++i) {
    out += i > 0 ? "," : "";
    out += CardJson(r.cards[i]);
  }
  return out + "]" + DumpJsonMembers(r.dumps_written, r.dumps_failed, r.dump_failure);
}

}  // namespace bizcard_tool
