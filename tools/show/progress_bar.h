// progress_bar.h -- a one-line bar on standard error for runs over many frames
//
// Shown only where standard error is a terminal (the caller decides), redrawn in place and
// cleared before anything else is printed, so that the lines of a run stay as they are.
#ifndef BIZCARD_TOOL_PROGRESS_BAR_H
#define BIZCARD_TOOL_PROGRESS_BAR_H

namespace bizcard_tool {

struct ProgressBar {
  bool shown = false;
  long long total = 0;  // what `done` counts up to
};

// "[#########.....................] 9/30", over the line the bar last drew.
void DrawProgress(const ProgressBar& bar, long long done);

// Takes the bar off its line, ready for other output.
void ClearProgress(const ProgressBar& bar);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_PROGRESS_BAR_H
