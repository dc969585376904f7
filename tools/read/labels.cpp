// labels.cpp -- reading and checking the labels file of `bizcard evaluate`
#include "read/labels.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <utility>

#include "read/decimal_text.h"
#include "read/grey_image.h"
#include "read/native_files.h"
#include "read/text_escape.h"

namespace bizcard_tool {
namespace {

// The three questions' columns follow kPrevious in Question's order.
enum class Column : uint8_t {
  kImage,
  kPrevious,
  // ParseItem gets a Question by subtracting 2 from the column's value, so this must keep the
  // value 2 (2 - 2 = 0, the first question) and the three must stay adjacent. A new column goes
  // after them.
  kCard,
  kChange,
  kStill,
  kCards,
  kSequence,
  kTime,
  kPlacement,
  kTake
};

// Names are lower case because ParseHeader lowers a header cell before comparing. The image entry
// has to stay first: ParseHeader checks that entry 0 was seen.
constexpr struct {
  const char* name;
  Column column;
} kColumns[] = {
    {"image", Column::kImage},         {"previous", Column::kPrevious},
    {"card", Column::kCard},           {"change", Column::kChange},
    {"still", Column::kStill},         {"cards", Column::kCards},
    {"sequence", Column::kSequence},   {"time", Column::kTime},
    {"placement", Column::kPlacement}, {"take", Column::kTake},
};

// Quoted by the messages for an unknown column and for a missing header; it is kept by hand, so a
// column added to kColumns has to be added here as well.
constexpr char kColumnList[] =
    "image, previous, card, change, still, cards, sequence, time, placement, take";

// Cells are cut from the line; spaces around a cell are not part of it.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return "";
  }
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Cuts at each tab and keeps empty cells, so that cell i belongs to column i: "a", tab, tab, "b"
// gives three cells, the middle one empty. A tab at the end of the line adds a last empty cell,
// which counts towards the number of cells.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    cells.push_back(Trimmed(line.substr(start, tab == std::string::npos ? tab : tab - start)));
    if (tab == std::string::npos) {
      return cells;
    }
    start = tab + 1;
  }
}

// Changes ASCII letters alone, whatever the locale, so the bytes of a UTF-8 character pass through
// unaltered.
std::string Lower(std::string text) {
  for (char& ch : text) {
    if (ch >= 'A' && ch <= 'Z') {
      ch = static_cast<char>(ch - 'A' + 'a');
    }
  }
  return text;
}

// An empty cell and "-" both mean that the question is not put for this frame. On any other word
// `expected` is left as it was, and the caller words the message, since it knows the column and
// the line.
bool ParseExpected(const std::string& cell, Expected* expected) {
  const std::string value = Lower(cell);
  if (value.empty() || value == "-") {
    *expected = Expected::kNotAsked;
  } else if (value == "yes") {
    *expected = Expected::kYes;
  } else if (value == "no") {
    *expected = Expected::kNo;
  } else {
    return false;
  }
  return true;
}

std::string AtLine(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// The cells of a sequence line: its name, time, placement and take.
bool ParseSequenceCell(Column column, const std::string& cell, int number, LabelledItem* item,
                       std::string* reason) {
  // The lowered copy serves comparisons only; a sequence keeps the case it was written in, and
  // messages quote the cell as given.
  const std::string value = Lower(cell);
  switch (column) {
    case Column::kSequence:
      // A dash becomes an empty name, which ParseItem then refuses, because each line needs a
      // sequence once the header has that column.
      item->sequence = cell == "-" ? "" : cell;
      return true;
    case Column::kTime:
      if (!ParseWholeNumber(cell, kMaxLabelledTimeDigits, &item->timeMs)) {
        *reason = AtLine(number, "time must be whole milliseconds, at most " +
                                     std::to_string(kMaxLabelledTimeDigits) + " digits (not '" +
                                     Printable(cell) + "')");
        return false;
      }
      return true;
    case Column::kPlacement:
      if (value.empty() || value == "-") {
        return true;
      }
      // A written 0 is refused because the later checks take placement 0 to mean that the frame
      // lies outside any placement.
      if (!ParseWholeNumber(cell, kMaxPlacementDigits, &item->placement) || item->placement == 0) {
        *reason = AtLine(number,
                         "placement must be a number from 1 or - (not '" + Printable(cell) + "')");
        return false;
      }
      return true;
    // ParseItem sends only four columns here, so this case is kTake. "no" is not accepted: a frame
    // that is not the take has "-" or nothing.
    default:
      if (value != "yes" && value != "-" && !value.empty()) {
        *reason = AtLine(number, "take must be yes or - (not '" + Printable(cell) + "')");
        return false;
      }
      item->take = value == "yes";
      return true;
  }
}

// ---------------------------------------------------------------------------------------
// The cards cell

// A card is four corners and at most the two words.
constexpr size_t kMaxCardWords = 6;

// A word of the cell as a message quotes it. (Appended piece by piece, which also keeps clear
// of GCC 12's false -Wrestrict alarm on "literal" + std::string.)
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  quoted += EchoedPath(word);
  quoted += "'";
  return quoted;
}

// Splits at the first comma, so a second comma ends up in the text for y. Without a comma it fails
// before touching `point`; ParseCard uses that same comma to choose its message.
bool ParseCorner(const std::string& token, OutlinePoint* point) {
  const size_t comma = token.find(',');
  return comma != std::string::npos && ParseDecimal(token.substr(0, comma), &point->x) &&
         ParseDecimal(token.substr(comma + 1), &point->y);
}

// The words of a card, separated by spaces; false past kMaxCardWords.
bool CardWords(const std::string& text, std::vector<std::string>* words) {
  for (size_t at = text.find_first_not_of(' '); at != std::string::npos;
       at = text.find_first_not_of(' ', at)) {
    // With no further space find gives npos, which min turns into the end of the text; the next
    // search from there finds nothing and ends the loop. Runs of spaces therefore make no empty
    // words.
    const size_t end = std::min(text.find(' ', at), text.size());
    // Tested before the word is added: six words (four corners, cut, covered) pass, and a seventh
    // makes the card fail.
    if (words->size() == kMaxCardWords) {
      return false;
    }
    words->push_back(text.substr(at, end - at));
    at = end;
  }
  return true;
}

// One card of a cards cell: "" when it is one, else why not.
std::string ParseCard(const std::string& text, LabelledCard* card) {
  // Expects text already in lower case, as ParseCards passes it, and a fresh card, since a flag
  // already set would read as a word given twice. The checks go from the words to the geometry, so
  // a misspelt word is reported ahead of a bad outline.
  std::vector<std::string> words;
  if (!CardWords(text, &words)) {
    return "more than four corners and the words cut and covered";
  }
  if (words.empty()) {
    return "is empty";
  }
  size_t corners = 0;
  // Stops at the first word that is no corner, which leaves `corners` as both the number read and
  // the index of the word that stopped it.
  while (corners < words.size() && corners < 4 &&
         ParseCorner(words[corners], &card->corners[corners])) {
    ++corners;
  }
  if (corners < 4) {
    // A comma shows that the word was meant as a corner, so the word itself is quoted. For "10,10
    // 20,10 cut" the loop stops at "cut" with corners = 2, and the message is "has 2 corners x,y,
    // needs 4".
    if (corners < words.size() && words[corners].find(',') != std::string::npos) {
      return Quoted(words[corners]) + " is not a corner x,y of two plain numbers";
    }
    return "has " + std::to_string(corners) + " corners x,y, needs 4";
  }
  for (const OutlinePoint& corner : card->corners) {
    if (std::fabs(corner.x) > kMaxLabelledCoordinate ||
        std::fabs(corner.y) > kMaxLabelledCoordinate) {
      // The cast to an integer keeps the decimals that std::to_string adds to a double out of the
      // message.
      return "a corner lies more than " +
             std::to_string(static_cast<int64_t>(kMaxLabelledCoordinate)) +
             " pixels from the origin";
    }
  }
  // At most two words are left, in either order. A fifth corner also lands here and is reported as
  // neither cut nor covered.
  for (size_t i = 4; i < words.size(); ++i) {
    bool* const flag = words[i] == "cut"       ? &card->cut
                       : words[i] == "covered" ? &card->covered
                                               : nullptr;
    if (flag == nullptr) {
      return Quoted(words[i]) + " is neither cut nor covered";
    }
    if (*flag) {
      return words[i] + " given twice";
    }
    *flag = true;
  }
  if (!PutInOrderRule(card->corners)) {
    return "its corners make no convex outline (two the same, three in a line, or sides that "
           "cross)";
  }
  return "";
}

// Tells two kinds of empty list apart: "-" or nothing leaves cardsAsked untouched, while "none"
// sets it and lists no card, which states that the frame shows none. ParseItem relies on this when
// it compares the cell with the card column.
bool ParseCards(const std::string& cell, int number, LabelledItem* item, std::string* reason) {
  const std::string value = Lower(cell);
  if (value.empty() || value == "-") {
    return true;
  }
  item->cardsAsked = true;
  if (value == "none") {
    return true;
  }
  // n semicolons separate n + 1 cards, hence >=: were the limit 8, seven semicolons would pass and
  // eight be refused. Counting first refuses an overlong list before any card is parsed.
  if (static_cast<size_t>(std::count(cell.begin(), cell.end(), ';')) >= kMaxLabelledCards) {
    *reason = AtLine(number, "cards: more than " + std::to_string(kMaxLabelledCards) + " cards");
    return false;
  }
  // The test is <= so that a semicolon at the end of the cell still yields a last, empty card,
  // which ParseCard refuses. With < it would go unnoticed. After the last card start is size + 1,
  // which ends the loop.
  for (size_t start = 0; start <= cell.size();) {
    const size_t end = std::min(cell.find(';', start), cell.size());
    LabelledCard card;
    const std::string why = ParseCard(Lower(cell.substr(start, end - start)), &card);
    if (!why.empty()) {
      // ParseCard's reasons come in two shapes. Those starting with "has " or "is " continue the
      // sentence ("card 2 is empty"); the others follow a colon. A new reason there has to fit one
      // of the two.
      const bool says = why.rfind("has ", 0) == 0 || why.rfind("is ", 0) == 0;
      *reason = AtLine(number, "cards: card " + std::to_string(item->cards.size() + 1) +
                                   (says ? " " : ": ") + why);
      return false;
    }
    item->cards.push_back(card);
    start = end + 1;
  }
  return true;
}

// Fills `columns` in the order the header names them, which is how ParseItem knows what each cell
// holds. An empty header cell, such as a tab at the end leaves, matches no name and is refused.
bool ParseHeader(const std::string& line, int number, std::vector<Column>* columns,
                 std::string* reason) {
  // Indexed by position in kColumns, not by the value of Column.
  bool seen[std::size(kColumns)] = {};
  for (const std::string& cell : Cells(line)) {
    const std::string name = Lower(cell);
    size_t k = 0;
    while (k < std::size(kColumns) && name != kColumns[k].name) {
      ++k;
    }
    if (k == std::size(kColumns)) {
      *reason = AtLine(number, "unknown column '" + Printable(cell) + "' (the header names " +
                                   kColumnList + ")");
      return false;
    }
    if (seen[k]) {
      *reason = AtLine(number, "column " + name + " named twice");
      return false;
    }
    seen[k] = true;
    columns->push_back(kColumns[k].column);
  }
  if (!seen[0]) {
    *reason = AtLine(number, "the header names no image column");
    return false;
  }
  const auto named = [&](Column column) {
    return std::find(columns->begin(), columns->end(), column) != columns->end();
  };
  if (named(Column::kSequence) != named(Column::kTime)) {
    *reason = AtLine(number, "the header names sequence without time or time without sequence");
    return false;
  }
  // Testing for sequence is enough, since the check above has made sure that time comes with it.
  if ((named(Column::kPlacement) || named(Column::kTake)) && !named(Column::kSequence)) {
    *reason = AtLine(number, "placement and take need the sequence and time columns");
    return false;
  }
  return true;
}

// What has been read of the sequences so far, for checking each line against the one
// before: the frames follow one another, times go forward, and a placement is one run.
struct SequenceCheck {
  // A name enters this list only when the next sequence begins, so the current one is not in it.
  std::vector<std::string> ended;        // sequences already left behind
  std::vector<int64_t> placements;       // numbers used in the current sequence
  std::vector<int64_t> taken;            // placements with their take
  // Points into the items of the LabelSet, so that vector must not grow while the check runs.
  const LabelledItem* before = nullptr;  // the line before, in the current sequence
};

// Checks one line and records its placement and take in `check`; moving check->before on is left
// to the caller. The local `before` is set to null when a sequence starts, so that the checks
// further down treat the line as a first frame.
bool CheckSequenceLine(const LabelledItem& item, SequenceCheck* check, std::string* reason) {
  const LabelledItem* before = check->before;
  const int number = item.line;
  if (before == nullptr || before->sequence != item.sequence) {
    if (std::find(check->ended.begin(), check->ended.end(), item.sequence) != check->ended.end()) {
      *reason = AtLine(number, "sequence '" + EchoedPath(item.sequence) +
                                   "' resumes after another: its lines must follow one another");
      return false;
    }
    if (before != nullptr) {
      check->ended.push_back(before->sequence);
    }
    // Placement numbers count within one sequence, so the next may begin at 1 again.
    check->placements.clear();
    check->taken.clear();
    before = nullptr;
  }
  if (before == nullptr && !item.previous.empty()) {
    *reason = AtLine(number, "a sequence's first frame has no previous (-)");
    return false;
  }
  // Compared as written, so two spellings of one path differ. An empty previous fails here too:
  // from its second frame on, a sequence needs the previous column filled.
  if (before != nullptr && item.previous != before->image) {
    *reason = AtLine(number, "previous must be the image of the line before, '" +
                                 EchoedPath(before->image) + "'");
    return false;
  }
  if (before != nullptr && item.timeMs <= before->timeMs) {
    *reason = AtLine(number, "time " + std::to_string(item.timeMs) + " is not later than " +
                                 std::to_string(before->timeMs) + " on the line before");
    return false;
  }
  // True where a run of frames starts. For placements 1, 1, -, 1 the dash ends the first run, so
  // the fourth line starts another, finds 1 already used and is refused; 1, 1, 2, 2 passes.
  if (item.placement != 0 && (before == nullptr || before->placement != item.placement)) {
    if (std::find(check->placements.begin(), check->placements.end(), item.placement) !=
        check->placements.end()) {
      *reason = AtLine(number, "placement " + std::to_string(item.placement) +
                                   " resumes after other frames: a placement is one run of "
                                   "frames, and a new one takes a new number");
      return false;
    }
    check->placements.push_back(item.placement);
  }
  // ParseItem has already refused a take outside a placement, so the number is not 0 here.
  if (item.take) {
    if (std::find(check->taken.begin(), check->taken.end(), item.placement) != check->taken.end()) {
      *reason =
          AtLine(number, "placement " + std::to_string(item.placement) + " has a second take");
      return false;
    }
    check->taken.push_back(item.placement);
  }
  return true;
}

// Reads the cells one by one, then makes the checks that need several of them, since the header
// may name the columns in any order. A line may have fewer cells than the header has columns; the
// fields of the rest keep their initial values.
bool ParseItem(const std::string& line, int number, const std::vector<Column>& columns,
               LabelledItem* item, std::string* reason) {
  const std::vector<std::string> cells = Cells(line);
  if (cells.size() > columns.size()) {
    *reason = AtLine(number, std::to_string(cells.size()) + " cells, the header names " +
                                 std::to_string(columns.size()) + " columns");
    return false;
  }
  item->line = number;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string& cell = cells[i];
    switch (columns[i]) {
      case Column::kImage:
        item->image = cell;
        break;
      case Column::kPrevious:
        item->previous = cell == "-" ? "" : cell;
        break;
      case Column::kCards:
        if (!ParseCards(cell, number, item, reason)) {
          return false;
        }
        break;
      case Column::kSequence:
      case Column::kTime:
      case Column::kPlacement:
      case Column::kTake:
        if (!ParseSequenceCell(columns[i], cell, number, item, reason)) {
          return false;
        }
        break;
      default: {
        // The columns left for this case are kCard, kChange and kStill, with values 2 to 4, giving
        // questions 0 to 2.
        const auto question = static_cast<Question>(static_cast<int>(columns[i]) - 2);
        if (!ParseExpected(cell, &item->expected[static_cast<int>(question)])) {
          *reason = AtLine(number, std::string(QuestionName(question)) +
                                       " must be yes, no or - (not '" + Printable(cell) + "')");
          return false;
        }
        break;
      }
    }
  }
  for (const auto& [path, column] :
       {std::pair{&item->image, "image"}, std::pair{&item->previous, "previous"},
        std::pair{&item->sequence, "sequence"}}) {
    if (path->size() > kMaxLabelledPathBytes) {
      *reason = AtLine(number, std::string(column) + " path longer than " +
                                   std::to_string(kMaxLabelledPathBytes) + " bytes");
      return false;
    }
  }
  const auto asked = [&](Question q) {
    return item->expected[static_cast<int>(q)] != Expected::kNotAsked;
  };
  if (item->image.empty() || item->image == "-") {
    *reason = AtLine(number, "no image named");
    return false;
  }
  const bool inSequence =
      std::find(columns.begin(), columns.end(), Column::kSequence) != columns.end();
  if (inSequence && item->sequence.empty()) {
    *reason = AtLine(number, "no sequence named");
    return false;
  }
  if (item->take && item->placement == 0) {
    *reason = AtLine(number, "take is yes outside a placement");
    return false;
  }
  // A frame of a sequence may leave all questions open; elsewhere such a line would test nothing.
  // "none" in the cards cell counts as an expectation.
  if (!inSequence && !asked(Question::kCard) && !asked(Question::kChange) &&
      !asked(Question::kStill) && !item->cardsAsked) {
    *reason = AtLine(number, "nothing expected: give card, change or still as yes or no, or cards");
    return false;
  }
  const Expected card = item->expected[static_cast<int>(Question::kCard)];
  // The two cells must agree. Card yes with cards none compares true with false and is refused;
  // card yes with one card compares true with true and passes.
  if (item->cardsAsked && card != Expected::kNotAsked &&
      (card == Expected::kYes) != !item->cards.empty()) {
    *reason = AtLine(number, card == Expected::kYes ? "card is yes, but cards says none"
                                                    : "card is no, but cards lists a card");
    return false;
  }
  // Both "-" and an empty cell have become an empty string by now. As a sequence's first frame has
  // no previous, change and still cannot be asked of it either.
  if (item->previous.empty() && (asked(Question::kChange) || asked(Question::kStill))) {
    *reason = AtLine(number, "change and still need a previous image");
    return false;
  }
  return true;
}

}  // namespace

// The switch has no default, so that a compiler which warns of unhandled enumerators points here
// when a question is added.
const char* QuestionName(Question question) {
  switch (question) {
    case Question::kCard:
      return "card";
    case Question::kChange:
      return "change";
    case Question::kStill:
      return "still";
  }
  return "unknown";
}

// Reads line by line, the first that is neither blank nor a comment being the header, then checks
// the sequences over the finished list. On failure `set` may hold the items read so far, so
// callers must heed the result.
bool ParseLabels(const std::string& text, const std::string& folder, LabelSet* set,
                 std::string* reason) {
  set->folder = folder;
  set->items.clear();
  set->cardsColumn = false;
  set->sequenceColumns = false;
  // A NUL would end a path early and name another file than the one written.
  if (text.find('\0') != std::string::npos) {
    *reason = "not a labels file (it holds a NUL byte)";
    return false;
  }
  std::vector<Column> columns;
  int number = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Blank lines and comments are counted too, so the number in a message matches what an editor
    // shows.
    ++number;
    // Files with CRLF line ends: without this the carriage return would stay on the last cell, as
    // Trimmed removes only spaces and tabs.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    // Only a # in the very first position makes a comment. An image named "#1.png" in the first
    // column can be written with a space before it, which Cells trims away.
    if (Trimmed(line).empty() || line[0] == '#') {
      continue;
    }
    // An empty list means that no header has been read yet: ParseHeader either fails or leaves at
    // least the image column in it.
    if (columns.empty()) {
      if (!ParseHeader(line, number, &columns, reason)) {
        return false;
      }
      set->cardsColumn = std::find(columns.begin(), columns.end(), Column::kCards) != columns.end();
      set->sequenceColumns =
          std::find(columns.begin(), columns.end(), Column::kSequence) != columns.end();
      continue;
    }
    LabelledItem item;
    if (!ParseItem(line, number, columns, &item, reason)) {
      return false;
    }
    set->items.push_back(item);
  }
  // Runs only after all items are stored, because `check` keeps pointers into the vector, which
  // push_back could move.
  SequenceCheck check;
  for (size_t i = 0; set->sequenceColumns && i < set->items.size(); ++i) {
    if (!CheckSequenceLine(set->items[i], &check, reason)) {
      return false;
    }
    check.before = &set->items[i];
  }
  if (columns.empty()) {
    *reason = std::string("no header line (") + kColumnList + ", tab-separated)";
    return false;
  }
  if (set->items.empty()) {
    *reason = "no labelled frame after the header";
    return false;
  }
  return true;
}

bool ReadLabels(const std::string& path, LabelSet* set, std::string* reason) {
  const bool standardInput = path == "-";
  FileFacts facts;
  if (!standardInput && StatName(path, &facts) && facts.directory) {
    *reason = "cannot read: Is a directory";  // told before Windows refuses to open it
    return false;
  }
  // Standard input gets a deleter that does nothing, since it is not this function's to close; a
  // file opened here is closed on every return.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      standardInput ? stdin : OpenFile(path, "rb"),
      standardInput ? [](std::FILE*) { return 0; } : std::fclose);
  if (!file) {
    *reason = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  std::string text;
  char chunk[1 << 14];
  // Cleared so that an errno left by an earlier call is not reported as the cause of a read error;
  // if the read sets none, EIO stands in.
  errno = 0;
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    text.append(chunk, got);
    // Tested after each chunk, so an endless stream is given up at most one chunk (16 KiB) past
    // the limit.
    if (static_cast<int64_t>(text.size()) > kMaxLabelsFileBytes) {
      *reason = "labels file larger than " + std::to_string(kMaxLabelsFileBytes >> 20) + " MiB";
      return false;
    }
    // A short read means either the end or an error; ferror tells them apart after the loop.
    if (got < sizeof chunk) {
      break;
    }
  }
  if (std::ferror(file.get()) != 0) {
    *reason = std::string("cannot read: ") + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  // Names read from standard input are relative to the current folder.
  const std::filesystem::path folder =
      standardInput ? std::filesystem::path() : PathFromUtf8(path).parent_path();
  // A bare file name has no parent folder, and neither has standard input; both give ".".
  return ParseLabels(text, folder.empty() ? "." : Utf8FromPath(folder), set, reason);
}

// Prepares a path for a message: cut to kEchoedPathBytes, with control bytes written as hex, so a
// newline shows as \x0A and cannot break the line. The limit applies to the bytes taken from the
// path; escapes and the closing dots can make the result longer.
std::string EchoedPath(const std::string& path) {
  size_t shown = std::min(path.size(), kEchoedPathBytes);
  // Looks at the first byte left out. If the cut falls inside "é" (C3 A9), that byte is A9, so the
  // cut moves back to C3 and drops the whole character.
  while (shown < path.size() && shown > 0 &&
         (static_cast<unsigned char>(path[shown]) & 0xC0) == 0x80) {
    --shown;  // a UTF-8 continuation byte: the character starts before it
  }
  std::string out;
  for (size_t i = 0; i < shown; ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += path[i];
    }
  }
  return shown < path.size() ? out + "..." : out;
}

// An absolute name is returned as written; any other is taken from the labels file's folder and
// tidied as text, without looking at the disk: folder "data" with "../a.png" gives "a.png".
std::string LabelledPath(const LabelSet& set, const std::string& name) {
  const std::filesystem::path entry = PathFromUtf8(name);
  if (entry.is_absolute()) {
    return name;
  }
  return Utf8FromPath((PathFromUtf8(set.folder) / entry).lexically_normal());
}

}  // namespace bizcard_tool
