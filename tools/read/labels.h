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
//   cards     where do the cards lie in `image` (the card locator)?     CARDS / none / -
//
// Every line after it is one frame or one pair. "-" or an empty cell asks nothing; a line
// must ask something, and change and still need a previous frame. Lines may end in CR LF.
//
// CARDS lists the cards that lie in the frame, separated by ';', at most BIZCARD_MAX_CARDS.
// A card is its four corners, each x,y in frame pixels (the frame covers [0, width] x
// [0, height]; pixel (r, c)'s centre is (c + 0.5, r + 0.5)), separated by spaces, clockwise as
// seen from the corner nearest (0, 0), then the words `cut` (the frame's edge cuts the card;
// its corners may lie outside the frame) and `covered` (part of its outline is hidden), each
// at most once, in either order:
//
//   120.5,80.25 400,90 390.75,260 110,250 covered; 500,20 700,30 690,200 495,190
//
// Numbers are plain decimals (decimal_text.h) within kMaxLabelledCoordinate of the origin,
// and the corners must make a convex outline; they are put in the order rule
// (card_outline.h), so that a card listed counter-clockwise or from another corner is still
// the same card. A line with both card and cards must not contradict itself.
//
// Sequences for the motion measure and the capture trigger add four columns: sequence and
// time go together, and placement and take need them:
//
//   sequence   the sequence's name; every line names one, and a sequence's lines follow one
//              another in time order
//   time       integer milliseconds from the sequence's start, strictly increasing
//   placement  1, 2, ... while a card placement lies settled in `image`, from the first frame
//              it lies still to the last before it is touched again; "-" otherwise. Each
//              placement is one run of frames: a card nudged, turned, replaced or added
//              starts a new number
//   take       yes on the frame a person would take the picture from (the first at least
//              300 ms after the placement settled), at most once a placement; "-" elsewhere
//
// In a sequence `previous` is the image of the line before, and "-" on its first frame, so
// change and still label each pair of frames that follow one another; `cards` may label
// the frames for the locator as anywhere else. A sequence line asks about the trigger by
// being there, so it needs no other label.
#ifndef BIZCARD_TOOL_LABELS_H
#define BIZCARD_TOOL_LABELS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bizcard_analysis.h"
#include "read/card_outline.h"

namespace bizcard_tool {

// A labels file longer than this is refused unread: a labelled set is a list of names.
inline constexpr int64_t kMaxLabelsFileBytes = int64_t{16} << 20;

// A path in a labels file may be at most this long, as on Linux: a longer one names no file
// a system would open, and its components would cost memory by the million.
inline constexpr size_t kMaxLabelledPathBytes = 4096;
// Messages show at most this much of a path they name, so that one line stays readable.
inline constexpr size_t kEchoedPathBytes = 256;

// A sequence's times and placement numbers have at most this many digits: a time beyond
// 10^15 ms (31,000 years) or a millionth placement is a mistake.
inline constexpr size_t kMaxLabelledTimeDigits = 15;
inline constexpr size_t kMaxPlacementDigits = 6;

// A cards cell holds at most this many cards: as many as the locator reports for a frame.
inline constexpr size_t kMaxLabelledCards = BIZCARD_MAX_CARDS;
// Corners lie at most this far from the origin, either way: four times the widest frame the
// locator takes, room enough for any cut card's corners outside its frame.
inline constexpr double kMaxLabelledCoordinate = 4.0 * BIZCARD_LOCATE_MAX_WIDTH;

enum class Expected : uint8_t { kNotAsked, kYes, kNo };

// One card of a cards cell, its corners in the order rule.
struct LabelledCard {
  Corners corners;
  bool cut = false;
  bool covered = false;
};

// The questions in the order they are reported.
enum class Question : uint8_t { kCard, kChange, kStill };
inline constexpr int kQuestionCount = 3;

struct LabelledItem {
  int line = 0;          // line number in the labels file, from 1
  std::string image;     // as written in the file
  std::string previous;  // as written, "" for a single frame
  Expected expected[kQuestionCount] = {Expected::kNotAsked, Expected::kNotAsked,
                                       Expected::kNotAsked};  // by Question
  bool cardsAsked = false;          // the cards cell named the cards, or none
  std::vector<LabelledCard> cards;  // the cards it named
  // In a labels file of sequences:
  std::string sequence;   // the sequence's name; "" in other labels files
  int64_t timeMs = 0;     // from the sequence's start
  int64_t placement = 0;  // the placement lying settled in the frame, 0 for none
  bool take = false;      // the frame to take the picture from
};

struct LabelSet {
  std::string folder;            // the labels file's folder, which relative paths start from
  bool cardsColumn = false;      // the header names a cards column: the locator is scored
  bool sequenceColumns = false;  // it names sequence and time: the trigger is scored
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
