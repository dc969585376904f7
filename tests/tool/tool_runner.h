// tool_runner.h -- runs the bizcard tool as a child process, as a user's shell would
#ifndef BIZCARD_TEST_TOOL_RUNNER_H
#define BIZCARD_TEST_TOOL_RUNNER_H

#include <cstdint>
#include <string>
#include <vector>

namespace bizcard_test {

// The folder of the sample frames, clips and labels (samples/), which the tests run on.
inline const std::string kSamples = BIZCARD_SAMPLES_DIR;

struct ToolRun {
  int status = -1;     // exit status; 128 + signal when killed
  std::string out;     // standard output, with bizcard.exe's CR LF line ends read as LF
  std::string err;     // standard error, the same
  std::string rawOut;  // the bytes as they came
  std::string rawErr;
  long maxRssKiB = 0;  // the tool's peak resident memory, from getrusage of its own parent
};

// How the child's surroundings differ from a plain run (stdin /dev/null, stdout a pipe).
struct RunSetup {
  const std::string* input = nullptr;  // standard input a pipe carrying these bytes
  std::string inputPath;               // else, when set, standard input opened from this path
  enum class Output : uint8_t { kPipe, kDevFull, kClosed };
  Output output = Output::kPipe;
  bool unprivileged = false;       // when the tests run as root, the child runs as nobody
  uint64_t addressSpaceBytes = 0;  // RLIMIT_AS of the child, when not 0
};

// Runs the tool with `args` in the current directory, with no shell in between. With
// `input`, standard input is a pipe carrying those bytes; without, it is /dev/null. A
// child still running after a minute is killed (status 128 + SIGKILL).
ToolRun RunTool(const std::vector<std::string>& args, const std::string* input = nullptr);
ToolRun RunTool(const std::vector<std::string>& args, const RunSetup& setup);

// Whether the tool under test is bizcard.exe under Wine: tests/windows/run-tool-tests.sh sets
// BIZCARD_TOOL_EXE and BIZCARD_TOOL_WINE, and the same tests drive the Windows build.
bool ToolIsWindows();

// Skips a case that only POSIX systems can make (a FIFO, /dev/full, a closed standard output,
// another user) when the tool under test is bizcard.exe.
#define BIZCARD_SKIP_ON_WINDOWS(why)                            \
  do {                                                          \
    if (bizcard_test::ToolIsWindows()) {                        \
      GTEST_SKIP() << "POSIX only, not bizcard.exe: " << (why); \
    }                                                           \
  } while (false)

// A directory's entry as the tool names it: joined with the system's separator.
std::string DirectoryEntry(const std::string& dir, const std::string& name);

// The lines of a text, without their newlines.
std::vector<std::string> Lines(const std::string& text);

}  // namespace bizcard_test

// BIZCARD_TEST_SANITIZED: the tests are built with a sanitizer, under which the tool cannot
// take an address-space limit (its shadow memory alone is larger).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define BIZCARD_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BIZCARD_TEST_SANITIZED 1
#endif

#endif  // BIZCARD_TEST_TOOL_RUNNER_H
