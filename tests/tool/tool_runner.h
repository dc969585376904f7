// tool_runner.h -- runs the bizcard tool as a child process, as a user's shell would
#ifndef BIZCARD_TEST_TOOL_RUNNER_H
#define BIZCARD_TEST_TOOL_RUNNER_H

#include <string>
#include <vector>

namespace bizcard_test {

struct ToolRun {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

// Runs the tool with `args` in the current directory, with no shell in between. With
// `input`, standard input is a pipe carrying those bytes; without, it is /dev/null.
ToolRun RunTool(const std::vector<std::string>& args, const std::string* input = nullptr);

// The lines of a text, without their newlines.
std::vector<std::string> Lines(const std::string& text);

}  // namespace bizcard_test

#endif  // BIZCARD_TEST_TOOL_RUNNER_H
