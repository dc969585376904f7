// report.h -- how the tool prints an answer: plain, explained, or as JSON
#ifndef BIZCARD_TOOL_REPORT_H
#define BIZCARD_TOOL_REPORT_H

#include <string>

#include "analysis.h"

namespace bizcard_tool {

enum class Comparison : uint8_t { kChange, kStill };

// "card present" / "no card", "changed" / "not changed", "still" / "not still".
const char* PresenceWord(int32_t verdict);
const char* ComparisonWord(Comparison kind, const bizcard::CompareFigures& figures);

// Stable snake_case names of the ways an analysis can end.
const char* OutcomeName(bizcard::PresenceOutcome outcome);
const char* OutcomeName(bizcard::CompareOutcome outcome);

// The figures behind an answer as indented lines of text, each ending in '\n'.
std::string ExplainPresence(const bizcard::PresenceFigures& figures, const char* indent);
std::string ExplainComparison(Comparison kind, const bizcard::CompareFigures& figures,
                              const char* indent);

// JSON: a quoted, escaped string; and the members (without braces) of the object that holds
// an answer with its figures. Figures an analysis did not reach are null.
std::string JsonString(const std::string& text);
std::string PresenceJsonMembers(const bizcard::PresenceFigures& figures);
std::string ComparisonJsonMembers(Comparison kind, const bizcard::CompareFigures& figures);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_REPORT_H
