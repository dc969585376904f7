// tool_checks.h -- checks the tool's tests share: its JSON read back, its texts searched, its
// usage errors
#ifndef BIZCARD_TEST_TOOL_CHECKS_H
#define BIZCARD_TEST_TOOL_CHECKS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mini_json.h"
#include "tool_runner.h"

namespace bizcard_test {

// The one JSON value `text` holds; a text that is not exactly one fails the test, quoted.
inline mini_json::Value ParseJson(const std::string& text) {
  mini_json::Value value;
  std::string error;
  EXPECT_TRUE(mini_json::Parse(text, &value, &error)) << error << " in: " << text;
  return value;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The tool refuses `args` before it reads a file: exit status 2, nothing on standard output,
// and standard error starting with `err` and the pointer to the command's help.
inline void ExpectUsageError(const std::vector<std::string>& args, const std::string& err) {
  SCOPED_TRACE(err);
  const ToolRun run = RunTool(args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind(err + " (see '", 0), 0u) << run.err;
}

}  // namespace bizcard_test

#endif  // BIZCARD_TEST_TOOL_CHECKS_H
