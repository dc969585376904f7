// locate_report.h -- the card locator's answer in words, with --explain, and as JSON
//
// Numbers the locator measured (corners, sides, scores) are printed with a fixed number of
// decimals from one rounding of their own (FixedDecimals), never through printf's %g or
// %f, so that every build on every system prints the same bytes for the same result.
#ifndef BIZCARD_TOOL_LOCATE_REPORT_H
#define BIZCARD_TOOL_LOCATE_REPORT_H

#include <string>

#include "bizcard_analysis.h"
#include "show/tool_options.h"

namespace bizcard_tool {

// Decimals of the corners, sides and scores in JSON: a corner comes back within 5e-7 of the
// library's.
inline constexpr int kJsonDecimals = 6;
// Decimals of the same in text for a person.
inline constexpr int kTextDecimals = 2;

// `value` with `decimals` (at most 9) digits after the point, rounded half away from zero:
// "120.250000", "-3.50". "null" for a value that is not finite or too large to print so.
std::string FixedDecimals(double value, int decimals);

// The shortest of those up to six decimals that prints `value` as FixedDecimals(value, 6)
// does: "0.02", "1.45", "1". For the limits, in words.
std::string ShortDecimal(double value);

// "1 card", "3 cards".
std::string CardCount(size_t count);

// Stable snake_case names of bizcard_locate_miss: "none", "not_four_sides", "too_small", ...
const char* MissName(int miss);

// Why the best candidate is no card, in words, with the limit it failed as `limits` set it.
std::string MissWords(int miss, const LocateLimits& limits);

// "1 (2 cards)", "0 (no card)", or CannotJudgeAnswer for a frame the locator did not judge.
std::string LocateAnswer(const bizcard_locate_result& result, int width, int height);

// One line a card, each starting with `indent` and ending in '\n': its number, score, sides,
// flags and corners.
std::string CardLines(const bizcard_locate_result& result, const char* indent);

// "cut", "covered", "cut, covered" or "whole".
std::string CardFlags(const bizcard_card& card);

// The figures behind the answer as indented lines: the status, the scale, the candidates
// and the best score, why the best candidate is no card, the bitmaps that failed.
std::string ExplainLocate(const bizcard_locate_result& result, const LocateLimits& limits,
                          const char* indent);

// The one figure that decided the answer: "2 cards, the best scoring 0.93", "the best of 4
// outlines scored 0.31: ...", or CannotJudgeReason.
std::string LocateDecision(const bizcard_locate_result& result, const LocateLimits& limits,
                           int width, int height);

// The JSON members (without braces) of a locator's answer: "status" first, the answer, the
// figures (null where the frame was not judged), every card, the bitmaps.
std::string LocateJsonMembers(const bizcard_locate_result& result);

// A card as a JSON object: "corners":[[x,y],...], "score", "longSide", "shortSide", "cut",
// "covered".
std::string CardJson(const bizcard_card& card);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_LOCATE_REPORT_H
