// output.cpp -- the standard streams: answers, messages, and whether the writes reached them
#include "show/output.h"

#include <cerrno>
#include <cstring>

#include "read/text_escape.h"
#include "show/report.h"

namespace bizcard_tool {
namespace {

// The first failed write to standard output, "" while there has been none.
std::string outputProblem;  // one for the process, as standard output is

}  // namespace

void ReportError(const std::string& subject, const std::string& reason) {
  FlushOutput();
  std::fprintf(stderr, "bizcard: %s: %s\n", EscapedText(subject).c_str(),
               EscapedText(reason).c_str());
}

void PrintAnswer(std::FILE* stream, const std::string& line, const std::string& details) {
  std::fputs((EscapedText(line) + "\n" + EscapedLines(details)).c_str(), stream);
}

void PrintJsonError(const ToolOptions& options, const std::string& members,
                    const std::string& reason) {
  if (options.json) {
    std::fprintf(AnswerStream(options), "{%s,\"status\":\"error\",\"error\":%s}\n", members.c_str(),
                 JsonString(reason).c_str());
  }
}

std::FILE* AnswerStream(const ToolOptions& options) {
  return options.overlay && options.overlayPath == "-" ? stderr : stdout;
}

bool FlushOutput() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    if (outputProblem.empty()) {
      outputProblem = errno != 0 ? std::strerror(errno) : "write error";
    }
    return false;
  }
  return true;
}

int FinishOutput(int status) {
  if (FlushOutput()) {
    return status;
  }
  std::fprintf(stderr, "bizcard: standard output: cannot write: %s\n", outputProblem.c_str());
  return kExitTrouble;
}

}  // namespace bizcard_tool
