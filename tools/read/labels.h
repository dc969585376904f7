// labels.h -- the labels file of `bizcard evaluate`: what a person sees in each frame
//
// A text file of tab-separated columns. Lines that are empty or start with '#' are skipped;
// the first other line is the header, naming the columns in any order:
//
//   image     the frame, a path relative to the labels file's folder (or absolute); required
//   previous  the frame before it, for the change and still questions; "-" or empty for none
//   card      is a card lying in `image`?                                 yes / no / -
//   change    has the picture changed from `previous` to `image`?        yes / no / -
//   still     does the picture stand still from `previous` to `image`?   yes / no / -
//
// Every line after it is one frame or one pair. "-" or an empty cell asks nothing; a line
// must ask something, and change and still need a previous frame. Lines may end in CR LF.
#ifndef BIZCARD_TOOL_LABELS_H
#define BIZCARD_TOOL_LABELS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bizcard_tool {

// A labels file longer than this is refused unread: a labelled set is a list of names.
inline constexpr int64_t kMaxLabelsFileBytes = int64_t{16} << 20;

// A path in a labels file may be at most this long, as on Linux: a longer one names no file
// a system would open, and its components would cost memory by the million.
inline constexpr size_t kMaxLabelledPathBytes = 4096;
// Messages show at most this much of a path they name, so that one line stays readable.
inline constexpr size_t kEchoedPathBytes = 256;

enum class Expected : uint8_t { kNotAsked, kYes, kNo };

// The questions in the order they are reported.
enum class Question : uint8_t { kCard, kChange, kStill };
inline constexpr int kQuestionCount = 3;

struct LabelledItem {
  int line = 0;          // line number in the labels file, from 1
  std::string image;     // as written in the file
  std::string previous;  // as written, "" for a single frame
  Expected expected[kQuestionCount] = {Expected::kNotAsked, Expected::kNotAsked,
                                       Expected::kNotAsked};  // by Question
};

struct LabelSet {
  std::string folder;  // the labels file's folder, which relative paths start from
  std::vector<LabelledItem> items;
};

// Reads and checks the labels file at `path`, or standard input for "-" (its names are then
// relative to the current folder). On failure returns false with `reason` a
// printable phrase that names the line where it applies: "line 4: card must be yes, no or -".
bool ReadLabels(const std::string& path, LabelSet* set, std::string* reason);

// Parses labels text already read; `folder` goes into the set as given.
bool ParseLabels(const std::string& text, const std::string& folder, LabelSet* set,
                 std::string* reason);

// Where an image named in the labels file lies: relative to the file's folder.
std::string LabelledPath(const LabelSet& set, const std::string& name);

// A path as a message names it: control characters written as \xNN, and past
// kEchoedPathBytes cut at a character's start and ended with "...".
std::string EchoedPath(const std::string& path);

// "card", "change", "still": the column names and the JSON names of the questions.
const char* QuestionName(Question question);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_LABELS_H
