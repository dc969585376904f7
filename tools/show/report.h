// report.h -- how the tool prints an answer: plain, explained, or as JSON
#ifndef BIZCARD_TOOL_REPORT_H
#define BIZCARD_TOOL_REPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "bizcard_analysis.h"

namespace bizcard_tool {

enum class Comparison : uint8_t { kChange, kStill };

// "card present" / "no card", "changed" / "not changed", "still" / "not still": the words of
// a judged answer (one that is not says "cannot judge", CannotJudgeAnswer).
const char* PresenceWord(int answer);
const char* ComparisonWord(Comparison kind, const bizcard_compare_result& result);

// Stable snake_case names of the ways an analysis can end, from the outcome or, for a call
// refused before it started, from the status.
const char* OutcomeName(const bizcard_presence_result& result);
const char* OutcomeName(const bizcard_compare_result& result);

// Stable snake_case name of a bizcard_status: "judged", "too_short", "nothing_compared", ...
// Every JSON answer carries it as "status": only "judged" makes the answer stand.
const char* StatusName(int status);

// Stable snake_case name of a bizcard_screening: "accepted", "too_thin", ...
const char* ScreeningName(int screening);

// Stable snake_case name of a bizcard_dump_failure: "none", "no_folder", "refused", ...; the
// same on every system.
const char* DumpFailureName(int failure);

// The bitmaps of a call in JSON (",\"dumpsWritten\":..,\"dumpsFailed\":..,\"dumpFailure\":..",
// with the leading comma), and for --explain the line naming those that could not be
// written, with the first one's reason ("" when every one was).
std::string DumpJsonMembers(int written, int failed, int failure);
std::string ExplainDumps(int written, int failed, int failure, const std::string& indent);

// The figures behind an answer as indented lines of text, each ending in '\n'.
std::string ExplainPresence(const bizcard_presence_result& result, const char* indent);
std::string ExplainComparison(Comparison kind, const bizcard_compare_result& result,
                              const char* indent);

// JSON: a quoted, escaped string; and the members (without braces) of the object that holds
// an answer with its figures. Figures an analysis did not reach are null.
std::string JsonString(const std::string& text);

// JSON strings escape by JSON's rules, and further DEL and C1 controls (\u007f, \u0080 to
// \u009f), which a terminal would act on, and every byte that is not well-formed UTF-8 as
// the text \xNN, as the text output shows it: file names need not be UTF-8, and the line
// must still parse.

// Appends the well-formed UTF-8 sequence that starts at text[i] (a byte of 0x80 or above) to
// `out`, or `replacement` for a stray byte, a sequence cut short, an overlong form or a
// surrogate. Returns how many bytes of `text` it took.
size_t CopyUtf8Sequence(const std::string& text, size_t i, const char* replacement,
                        std::string* out);
std::string PresenceJsonMembers(const bizcard_presence_result& result);
std::string ComparisonJsonMembers(Comparison kind, const bizcard_compare_result& result);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_REPORT_H
