// peak_memory.cpp -- runs a program and reports the peak resident memory of that program
// alone: `peak_memory FD PROGRAM ARGS...` writes the figure in KiB to descriptor FD and
// exits as PROGRAM did (128 + signal when it was killed).
//
// The tests cannot fork the tool straight from their own process for this: Linux counts
// the pages a child shares with its parent at fork into the child's peak, even after exec,
// and a test process under AddressSanitizer holds a lot of them. This small process is the
// parent instead.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: peak_memory FD PROGRAM ARGS...\n", stderr);
    return 127;
  }
  const int report = std::atoi(argv[1]);
  const pid_t child = fork();
  if (child == 0) {
    close(report);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) {
    return 127;
  }
  const std::string figure = std::to_string(usage.ru_maxrss);
  if (write(report, figure.data(), figure.size()) < 0) {
    return 127;
  }
  close(report);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
