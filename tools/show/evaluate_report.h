// evaluate_report.h -- the HTML report of `bizcard evaluate`
#ifndef BIZCARD_TOOL_EVALUATE_REPORT_H
#define BIZCARD_TOOL_EVALUATE_REPORT_H

#include <string>

#include "show/evaluation.h"

namespace bizcard_tool {

// Writes the confusion tables and, for every line with a disagreement, its thumbnails with
// the overlay and the deciding figure of each disagreeing answer, as one self-contained
// page (html_report.h). False, with `reason`, when the file cannot be written.
bool WriteEvaluateReport(const std::string& path, const Evaluation& evaluation,
                         std::string* reason);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_EVALUATE_REPORT_H
