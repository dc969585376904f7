// follow_test.cpp -- `watch --follow` on a recording that is still being written: a writer
// process appends the sample clip piece by piece while the tool reads it
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

namespace fs = std::filesystem;

const std::string kClipPath = BIZCARD_SAMPLES_DIR "/put_down.y4m";

// The sample clip cut into its header and each frame in two pieces, so that the writer
// stops in mid-frame as often as between frames.
std::vector<std::string> ClipPieces(size_t frames) {
  const std::string clip = ReadString(kClipPath);
  const size_t header = clip.find('\n') + 1;
  const size_t frameBytes = 6 + 320 * 940;
  std::vector<std::string> pieces = {clip.substr(0, header)};
  for (size_t i = 0; i < frames; ++i) {
    const size_t at = header + i * frameBytes;
    pieces.push_back(clip.substr(at, frameBytes / 3));
    pieces.push_back(clip.substr(at + frameBytes / 3, frameBytes - frameBytes / 3));
  }
  return pieces;
}

// A child process that appends `pieces` to `path`, with a pause before each.
pid_t StartWriter(const std::string& path, const std::vector<std::string>& pieces,
                  std::chrono::milliseconds pause) {
  std::fflush(nullptr);
  const pid_t writer = fork();
  if (writer == 0) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    for (const std::string& piece : pieces) {
      std::this_thread::sleep_for(pause);
      for (size_t done = 0; fd >= 0 && done < piece.size();) {
        const ssize_t put = write(fd, piece.data() + done, piece.size() - done);
        if (put <= 0) {
          _exit(1);
        }
        done += static_cast<size_t>(put);
      }
    }
    _exit(fd >= 0 ? 0 : 1);
  }
  return writer;
}

bool WriterDone(pid_t writer) {
  int status = 0;
  return waitpid(writer, &status, 0) == writer && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The tool's answers to the whole clip, its lines named after `label`.
std::string ClipAnswers(const std::string& label) {
  std::string out = RunTool({"watch", kClipPath}).out;
  for (size_t at; (at = out.find(kClipPath)) != std::string::npos;) {
    out.replace(at, kClipPath.size(), label);
  }
  return out;
}

class FollowTest : public InTempDir {};

TEST_F(FollowTest, AGrowingFileIsReadAsItGrowsUntilItHasBeenIdleLongEnough) {
  const std::vector<std::string> pieces = ClipPieces(6);
  std::ofstream("growing.y4m").close();  // the recorder has only just begun
  const pid_t writer = StartWriter("growing.y4m", pieces, std::chrono::milliseconds(150));
  const ToolRun run = RunTool({"watch", "--follow", "--idle", "1.5", "growing.y4m"});
  EXPECT_TRUE(WriterDone(writer));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, ClipAnswers("growing.y4m"));

  // Without --follow the same file, caught in mid-frame, is cut short: what users saw.
  std::ofstream("early.y4m") << pieces[0] + pieces[1] + pieces[2] + pieces[3];
  const ToolRun early = RunTool({"watch", "early.y4m"});
  EXPECT_EQ(early.status, 2);
  EXPECT_EQ(early.err.rfind("bizcard: early.y4m: truncated stream (frame 1: ", 0), 0u) << early.err;
}

TEST_F(FollowTest, AWriterThatStopsInMidFrameLeavesATruncatedStreamOnceIdle) {
  const std::vector<std::string> pieces = ClipPieces(2);
  std::ofstream("stalled.y4m") << pieces[0] + pieces[1] + pieces[2] + pieces[3];
  const ToolRun run = RunTool({"watch", "--follow", "--idle=0.3", "stalled.y4m"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("bizcard: stalled.y4m: truncated stream (frame 1: ", 0), 0u) << run.err;
  EXPECT_EQ(Lines(run.out).at(0).rfind("frame 0  in 0", 0), 0u);
  EXPECT_EQ(Lines(run.out).at(1), "summary: 2 frames, 1 without answers");
}

TEST_F(FollowTest, OnlyTheLastSourceIsFollowedAndAPipeEndsAsItEnds) {
  // The growing file must be the last: an earlier one is read as it is, and then the next.
  const std::vector<std::string> pieces = ClipPieces(2);
  std::ofstream("cut.y4m") << pieces[0] + pieces[1] + pieces[2] + pieces[3];
  const ToolRun first = RunTool({"watch", "--follow", "cut.y4m", BIZCARD_SAMPLES_DIR "/card.png"});
  EXPECT_EQ(first.status, 2);
  EXPECT_EQ(first.err.rfind("bizcard: cut.y4m: truncated stream (frame 1: ", 0), 0u) << first.err;
  EXPECT_EQ(Lines(first.out).at(1),
            "frame 2  in 1  change -  still -  " BIZCARD_SAMPLES_DIR "/card.png");

  const std::string clip = ReadString(kClipPath);
  const ToolRun piped = RunTool({"watch", "--follow", "-"}, &clip);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, ClipAnswers("stdin"));
}

// Runs the tool with its output into files, until `signal` once two frames are answered.
struct Stopped {
  int status = -1;
  std::string out;
  std::string err;
};

Stopped StopAfterTwoFrames(const std::string& path, int signal) {
  fs::remove("out.txt");  // not the last run's lines
  std::fflush(nullptr);
  const pid_t tool = fork();
  if (tool == 0) {
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    execl(BIZCARD_TOOL_PATH, BIZCARD_TOOL_PATH, "watch", "--follow", path.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  Stopped stopped;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Lines(ReadString("out.txt")).size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(tool, signal);
  int status = 0;
  waitpid(tool, &status, 0);
  stopped.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  stopped.out = ReadString("out.txt");
  stopped.err = ReadString("err.txt");
  return stopped;
}

TEST_F(FollowTest, InterruptedItEndsWithTheSummaryAndDropsTheFrameInProgress) {
  BIZCARD_SKIP_ON_WINDOWS("SIGINT and SIGTERM sent to the process");
  const std::vector<std::string> pieces = ClipPieces(3);
  // Two frames and a third begun: the tool waits in mid-frame for the rest.
  std::ofstream("recording.y4m") << pieces[0] + pieces[1] + pieces[2] + pieces[3] + pieces[4] +
                                        pieces[5];
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const Stopped stopped = StopAfterTwoFrames("recording.y4m", signal);
    EXPECT_EQ(stopped.status, 0) << "a card was in frame 1";
    EXPECT_EQ(stopped.err, "");
    const std::vector<std::string> lines = Lines(stopped.out);
    ASSERT_EQ(lines.size(), 5u) << stopped.out;
    EXPECT_EQ(lines[1], "frame 1  in 1  change 1  still 0  recording.y4m#1");
    EXPECT_EQ(lines[2], "summary: 2 frames");
  }
}

}  // namespace
}  // namespace bizcard_test
