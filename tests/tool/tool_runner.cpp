// tool_runner.cpp -- fork, exec and a poll loop over the child's three pipes
#include "tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#ifndef BIZCARD_TOOL_PATH
#error "BIZCARD_TOOL_PATH must name the tool under test"
#endif

namespace bizcard_test {

ToolRun RunTool(const std::vector<std::string>& args, const std::string* input) {
  ToolRun run;
  int inPipe[2] = {-1, -1};
  int outPipe[2];
  int errPipe[2];
  if ((input != nullptr && pipe(inPipe) != 0) || pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    run.err = "pipe failed";
    return run;
  }
  std::vector<char*> argv;
  std::string tool = BIZCARD_TOOL_PATH;
  argv.push_back(tool.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    if (input != nullptr) {
      dup2(inPipe[0], 0);
    } else {
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
    }
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
      if (fd > 2) {
        close(fd);
      }
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  if (input != nullptr) {
    close(inPipe[0]);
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
    if (poll(fds, 3, 60000) <= 0) {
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
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == input->size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) {
    close(inFd);
  }
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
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
