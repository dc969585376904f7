// progress_bar.cpp -- drawing and clearing the progress bar on standard error
#include "show/progress_bar.h"

#include <cstdio>

namespace bizcard_tool {

void ClearProgress(const ProgressBar& bar) {
  if (bar.shown) {
    // The carriage return moves to column one and the escape sequence erases from there to the
    // line's end.
    std::fputs("\r\033[K", stderr);
  }
}

void DrawProgress(const ProgressBar& bar, long long done) {
  if (!bar.shown) {
    return;
  }
  constexpr int kWidth = 30;
  // Multiplying first keeps the integer division from giving 0: 9 of 60 is 9 * 30 / 60 = 4 marks.
  const long long filled = bar.total > 0 ? done * kWidth / bar.total : 0;
  char line[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) {
    line[i] = i < filled ? '#' : '.';
  }
  line[kWidth] = '\0';
  std::fprintf(stderr, "\r[%s] %lld/%lld", line, done, bar.total);
  std::fflush(stderr);
}

}  // namespace bizcard_tool
