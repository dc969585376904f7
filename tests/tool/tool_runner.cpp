// tool_runner.cpp -- fork, exec and a poll loop over the child's three pipes
#include "tool_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#if !defined(BIZCARD_TOOL_PATH) || !defined(BIZCARD_PEAK_MEMORY_PATH)
#error "BIZCARD_TOOL_PATH must name the tool under test, BIZCARD_PEAK_MEMORY_PATH its launcher"
#endif

namespace bizcard_test {
namespace {

// The wait allowed to a single poll, in milliseconds; a byte moved in either direction starts it
// afresh.
constexpr int kPatienceMs = 60000;
constexpr int kReportFd = 3;
constexpr uid_t kNobody = 65534;

// In the child, before exec: standard input and output as `setup` says, then the user.
void Arrange(const RunSetup& setup, int outFd) {
  if (setup.input == nullptr) {
    const int in = open(setup.inputPath.empty() ? "/dev/null" : setup.inputPath.c_str(), O_RDONLY);
    dup2(in, 0);
    if (in > 2) {
      close(in);
    }
  }
  if (setup.output == RunSetup::Output::kDevFull) {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, 1);
    close(full);
  } else if (setup.output == RunSetup::Output::kClosed) {
    close(1);
  } else {
    dup2(outFd, 1);
  }
  if (setup.addressSpaceBytes != 0) {
    const rlimit limit{setup.addressSpaceBytes, setup.addressSpaceBytes};
    setrlimit(RLIMIT_AS, &limit);
  }
  // Groups go first and the user last, since a process that has given up root may no longer change
  // its groups. On failure the child ends with 126 rather than run the tool as root.
  if (setup.unprivileged && geteuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(126);
    }
  }
}

// The text bizcard.exe wrote, with CR LF as LF.
std::string FromWindowsText(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR is dropped just when an LF follows it, so CR LF becomes LF, while a lone CR or one at
    // the end of the text stays.
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') {
      plain.push_back(text[i]);
    }
  }
  return plain;
}

}  // namespace

bool ToolIsWindows() {
  return std::getenv("BIZCARD_TOOL_EXE") != nullptr && std::getenv("BIZCARD_TOOL_WINE") != nullptr;
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string* input) {
  RunSetup setup;
  setup.input = input;
  return RunTool(args, setup);
}

// The result has three sources: the poll loop collects the two outputs, the wait status becomes
// the exit status, and the launcher's figure comes through a pipe of its own, read after the child
// has ended.
ToolRun RunTool(const std::vector<std::string>& args, const RunSetup& setup) {
  const std::string* input = setup.input;
  ToolRun run;
  int inPipe[2] = {-1, -1};
  int outPipe[2];
  int errPipe[2];
  int reportPipe[2];
  if ((input != nullptr && pipe(inPipe) != 0) || pipe(outPipe) != 0 || pipe(errPipe) != 0 ||
      pipe(reportPipe) != 0) {
    run.err = "pipe failed";
    return run;
  }
  // The tool runs under peak_memory (see there), which reports on descriptor 3.
  std::vector<char*> argv;
  // argv holds pointers into these strings and into `copies`, so none of them may change or go out
  // of scope between its push and execv.
  std::string launcher = BIZCARD_PEAK_MEMORY_PATH;
  std::string reportFd = std::to_string(kReportFd);
  std::string tool = BIZCARD_TOOL_PATH;
  std::string exe;
  argv.push_back(launcher.data());
  argv.push_back(reportFd.data());
  if (ToolIsWindows()) {
    tool = std::getenv("BIZCARD_TOOL_WINE");
    exe = std::getenv("BIZCARD_TOOL_EXE");
    argv.push_back(tool.data());
    argv.push_back(exe.data());
  } else {
    argv.push_back(tool.data());
  }
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);  // a group of its own, so that a hung tool is killed with its launcher
    if (input != nullptr) {
      dup2(inPipe[0], 0);
    }
    dup2(errPipe[1], 2);
    Arrange(setup, outPipe[1]);
    // Descriptor 3 may well be one of the pipe ends made above, so the report pipe lands on it
    // only after standard input, output and error have been taken from those ends.
    dup2(reportPipe[1], kReportFd);
    // A child that kept inPipe[1] would never see the end of its own input. Numbers up to 3 are in
    // use by now, and the -1 of an unmade input pipe is passed over too.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1],
                   reportPipe[0], reportPipe[1]}) {
      if (fd > kReportFd) {
        close(fd);
      }
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held a write end, read would never return 0 and the loop below would not see
  // the end of the output.
  close(outPipe[1]);
  close(errPipe[1]);
  close(reportPipe[1]);
  if (input != nullptr) {
    close(inPipe[0]);
    // A blocking write could wait on a child that is itself waiting for its output to be read.
    fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
  }
  // A child that stops reading must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);

  size_t written = 0;
  int inFd = input != nullptr ? inPipe[1] : -1;
  if (inFd >= 0 && input->empty()) {
    close(inFd);
    inFd = -1;
  }
  int outFd = outPipe[0];
  int errFd = errPipe[0];
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
    if (poll(fds, 3, kPatienceMs) <= 0) {
      kill(-child, SIGKILL);
      break;
    }
    char buffer[65536];
    for (int k = 0; k < 2; ++k) {
      int* fd = k == 0 ? &outFd : &errFd;
      if (*fd >= 0 && (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        const ssize_t got = read(*fd, buffer, sizeof buffer);
        if (got > 0) {
          (k == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          close(*fd);
          *fd = -1;
        }
      }
    }
    if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t put = write(inFd, input->data() + written, input->size() - written);
      if (put > 0) {
        written += static_cast<size_t>(put);
      }
      // EPIPE means the child reads no more, and the rest of the input is given up; a full pipe or
      // an interrupted call is tried again on the next turn.
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == input->size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) {
    close(inFd);
  }
  for (int fd : {outFd, errFd}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  char figure[32] = {};
  // With the write ends closed, a missing figure reads as end of file and maxRssKiB stays 0. The
  // buffer's last byte stays zero to end the text for atol.
  if (read(reportPipe[0], figure, sizeof figure - 1) > 0) {
    run.maxRssKiB = std::atol(figure);
  }
  close(reportPipe[0]);
  run.rawOut = run.out;
  run.rawErr = run.err;
  if (ToolIsWindows()) {
    run.out = FromWindowsText(run.rawOut);
    run.err = FromWindowsText(run.rawErr);
  }
  return run;
}

std::string DirectoryEntry(const std::string& dir, const std::string& name) {
  return dir + (ToolIsWindows() ? "\\" : "/") + name;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A final newline opens no further line: "a\n\nb\n" gives "a", "" and "b", and an empty text
  // gives no lines.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace bizcard_test
