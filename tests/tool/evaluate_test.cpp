// evaluate_test.cpp -- `bizcard evaluate`: the labels file, the counting, the deciding
// figures and the exit status, against the drop-in exports' answers
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bizcard.h"
#include "bizcard_analysis.h"
#include "mini_json.h"
#include "read/grey_image.h"
#include "test_support.h"
#include "tool_checks.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

namespace fs = std::filesystem;
using bizcard_tool::GreyFrame;
using mini_json::Kind;
using mini_json::Value;

// A bare name such as labels.tsv has an empty parent_path, and create_directories reports an error
// for an empty path, so "." stands in for it. With set/labels.tsv the folder set is made first if
// it is not there yet.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path().empty() ? "." : path.parent_path());
  WriteString(path, text);
}

// Builds a binary PGM in memory: a text header with the size and the top grey value 255, then one
// byte per pixel, row after row. `pixels` must hold width * height bytes; nothing here checks
// that.
std::string Pgm(int32_t width, int32_t height, const Bytes& pixels) {
  return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
         std::string(pixels.begin(), pixels.end());
}

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
// After a failed load the test goes on with whatever the frame then holds, and the path and reason
// are in the failure.
GreyFrame Load(const std::string& path) {
  GreyFrame frame;
  std::string reason;
  EXPECT_TRUE(bizcard_tool::LoadGreyImage(path, &frame, &reason)) << path << ": " << reason;
  return frame;
}

int Int(const Value& v) {
  return static_cast<int>(v.number);
}

// `expected` is the row's key in the JSON table, "expectedYes" or "expectedNo", not the plain
// "yes" or "no" that the items carry.
int Count(const Value& table, const char* expected, const char* answered) {
  return static_cast<int>(table[expected][answered].number);
}

// The tests below create files under relative names and pass the same names to the tool, so they
// count on the fixture's folder being the current one for both.
class EvaluateTest : public InTempDir {};

// ---------------------------------------------------------------------------------------
// The samples' labelled set

TEST_F(EvaluateTest, TheSamplesGiveTheTablesAndDisagreementsOfExpectedMd) {
  // The status is 1, not 2: each frame could be read, but some answers differ from their labels.
  // An empty stderr shows that a disagreement is a result and not an error.
  const ToolRun run = RunTool({"evaluate", kSamples + "/labels.tsv"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "");
  // Each fragment spans whole lines with their padding, so a shifted column fails as well as a
  // wrong count. The figures hang together: the card table adds up to 3 + 2 + 1 + 0 + 1 + 0 = 7
  // labelled, of which 3 + 1 = 4 agree; 7 + 3 + 3 gives the 13 answers; and the 2 "no" and 1
  // "cannot judge" for an expected yes are the 3 disagreements.
  const char* const fragments[] = {
      "card: is a card lying in the image?\n"
      "  7 labelled, 4 agree\n"
      "                  answered yes   answered no  cannot judge\n"
      "  expected yes               3             2             1\n"
      "  expected no                0             1             0\n",
      "change: has the picture changed from previous to image?\n"
      "  3 labelled, 3 agree\n",
      "still: does the picture stand still from previous to image?\n"
      "  3 labelled, 3 agree\n",
      "3 disagreements:\n"
      "  card_far.png: no card found, expected yes: stopped at the contrast test (the strongest "
      "5 % of differences start at bin 7, must be 11 or above)\n"
      "  card_back.png: no card found, expected yes: none of 4 shapes passed screening (3 too "
      "thin, 1 too sparse)\n"
      "  webcam_480.png: cannot judge, expected yes: frame shorter than 938 rows (640x480)\n",
      "3 of 13 answers disagree with the labels\n",
  };
  for (const char* fragment : fragments) {
    EXPECT_NE(run.out.find(fragment), std::string::npos) << fragment << "\nnot in:\n" << run.out;
  }
}

// Every answer counted is the drop-in export's for the same pixels, and the tables add up
// the answers listed.
TEST_F(EvaluateTest, EveryAnswerIsTheExportsAndTheTablesCountThem) {
  const ToolRun run = RunTool({"evaluate", "--json", kSamples + "/labels.tsv"});
  EXPECT_EQ(run.status, 1) << run.err;
  const Value doc = ParseJson(run.out);
  ASSERT_EQ(doc.kind, Kind::kObject);
  EXPECT_FALSE(doc["agree"].boolean);
  // Counts by question, then expected label, then answer. Looking up a combination that never came
  // up yields 0, so the empty cells of the tool's tables are compared too.
  std::map<std::string, std::map<std::string, std::map<std::string, int>>> tallied;
  int disagreements = 0;
  ASSERT_EQ(doc["items"].items.size(), 10u);
  for (const Value& item : doc["items"].items) {
    const std::string image = kSamples + "/" + item["image"].text;
    SCOPED_TRACE(item["image"].text);
    const GreyFrame current = Load(image);
    for (const char* question : {"card", "change", "still"}) {
      const Value& q = item[question];
      // A question the labels leave open is null in the item. It gets no answer, so it must not
      // enter the tally.
      if (q.kind == Kind::kNull) {
        continue;
      }
      int exported = 0;
      if (std::string(question) == "card") {
        exported = ChkBizcardIn(current.pixels.data(), current.width, current.height);
      } else {
        // The exports take a single width and height for both frames, so a pair in the samples'
        // labels must have the same size. The current frame goes first and the previous one
        // second.
        const GreyFrame previous = Load(kSamples + "/" + item["previous"].text);
        exported = std::string(question) == "change"
                       ? ChkBizcardChange(current.pixels.data(), previous.pixels.data(),
                                          current.width, current.height)
                       : ChkBizcardStill(current.pixels.data(), previous.pixels.data(),
                                         current.width, current.height);
      }
      const std::string& answered = q["answered"].text;
      // The export answers 0 for a frame it cannot judge; evaluate says which it was.
      EXPECT_EQ(answered == "yes" ? 1 : 0, exported) << question;
      // Checked in both directions, which holds for this set only: a pair of unequal size or a
      // frame too narrow to compare is also "cannot judge", as the cases of
      // ExitStatusSaysWhetherEveryAnswerAgrees show. A sample of that kind added to the labels
      // would fail here.
      EXPECT_EQ(answered == "cannotJudge", current.height < BIZCARD_BAND_ROWS) << question;
      // An expected label is yes or no, so "cannotJudge" never agrees, not even where the export's
      // 0 would match an expected no.
      EXPECT_EQ(q["agrees"].boolean, answered == q["expected"].text) << question;
      EXPECT_FALSE(q["decidedBy"].text.empty());
      EXPECT_EQ(q["figures"].kind, Kind::kObject);
      ++tallied[question][q["expected"].text][answered];
      disagreements += q["agrees"].boolean ? 0 : 1;
    }
  }
  for (const char* question : {"card", "change", "still"}) {
    const Value& table = doc["questions"][question];
    // Pairs the table's row key with the label used in the tally. The first pair is spelled out as
    // std::pair because the loop takes the element type from it; the second is then converted to
    // that type.
    for (const auto& [row, expected] : {std::pair{"expectedYes", "yes"}, {"expectedNo", "no"}}) {
      for (const char* answered : {"yes", "no", "cannotJudge"}) {
        EXPECT_EQ(Count(table, row, answered), tallied[question][expected][answered])
            << question << " " << row << " " << answered;
      }
    }
  }
  EXPECT_EQ(static_cast<int>(doc["disagreed"].number), disagreements);
  // ASSERT, since the lines below index the third entry and must not run on a shorter list.
  ASSERT_EQ(doc["disagreements"].items.size(), 3u);
  EXPECT_EQ(doc["disagreements"].items[2]["subject"].text, "webcam_480.png");
  EXPECT_EQ(doc["disagreements"].items[2]["answered"].text, "cannotJudge");
  EXPECT_EQ(doc["disagreements"].items[2]["decidedBy"].text,
            "frame shorter than 938 rows (640x480)");
}

// ---------------------------------------------------------------------------------------
// Sets made here: the exit status and the deciding figure of each way to disagree

TEST_F(EvaluateTest, ExitStatusSaysWhetherEveryAnswerAgrees) {
  // The frames live beside the labels in set/, so that every name is relative to it.
  fs::create_directories("set/sub");
  fs::copy_file(kSamples + "/desk.png", "set/desk.png");
  fs::copy_file(kSamples + "/card.png", "set/sub/card.png");
  fs::copy_file(kSamples + "/card_again.png", "card_again.png");  // outside: reached by ..
  // 480 rows are fewer than the 938 needed, so this frame cannot be judged even on its own.
  WriteText("set/short.pgm", Pgm(640, 480, UniformFrame(640, 480, 128)));
  // 960 rows are enough, so that only the width of 120 columns can be the reason for refusing this
  // pair.
  WriteText("set/narrow_a.pgm", Pgm(120, 960, RandomFrame(120, 960, 1)));
  WriteText("set/narrow_b.pgm", Pgm(120, 960, RandomFrame(120, 960, 2)));
  // 940 rows pass the minimum of 938, but desk.png has 960. The pair is therefore refused for its
  // unequal sizes and not for being too short.
  WriteText("set/tall.pgm", Pgm(640, 940, UniformFrame(640, 940, 90)));
  struct Case {
    const char* name;
    std::string rows;  // after the header "image previous card change still"
    int status;
    std::string output;  // a line of the output, or "" for none to look for
  };
  // The first case mixes "-", empty cells and rows that end early, all meaning "no label", and
  // yields one answer per row. An unjudged frame disagrees whether yes or no was expected. The
  // pair desk.png and sub/card.png differs in 6.3 % of places: too much for still (at most 2 %),
  // though below the 7 % a change needs. In the last case missing.png is left out of the count, so
  // 1 answer agrees, yet the status is 2.
  const Case cases[] = {
      {"all agree",
       "desk.png\t-\tno\nsub/card.png\t\tyes\n../card_again.png\tsub/card.png\t\t\tyes\n", 0,
       "all 3 answers agree with the labels"},
      {"a card missed", "desk.png\t-\tyes\n", 1,
       "  desk.png: no card found, expected yes: stopped at the contrast test (span 12, must "
       "exceed 60)"},
      {"a card seen where none is", "sub/card.png\t-\tno\n", 1,
       "  sub/card.png: card found, expected no: accepted boxes cover 26.4 % of 5 % needed (2 of "
       "2 shapes accepted)"},
      {"cannot judge a frame that holds a card", "short.pgm\t-\tyes\n", 1,
       "  short.pgm: cannot judge, expected yes: frame shorter than 938 rows (640x480)"},
      {"cannot judge a frame that holds none", "short.pgm\t-\tno\n", 1,
       "  short.pgm: cannot judge, expected no: frame shorter than 938 rows (640x480)"},
      {"a change missed", "../card_again.png\tsub/card.png\t-\tyes\n", 1,
       "  ../card_again.png vs sub/card.png: not changed, expected yes: 0.0 % of places changed, "
       "at least 7 % needed"},
      {"not still", "desk.png\tsub/card.png\t-\t-\tyes\n", 1,
       "  desk.png vs sub/card.png: not still, expected yes: 6.3 % of places changed, at most 2 % "
       "allowed"},
      {"sizes differ", "tall.pgm\tdesk.png\t-\tno\tno\n", 1,
       "  tall.pgm vs desk.png: cannot judge a change, expected no: sizes differ (640x940 and "
       "640x960)"},
      {"too narrow to compare", "narrow_a.pgm\tnarrow_b.pgm\t-\t-\tno\n", 1,
       "  narrow_a.pgm vs narrow_b.pgm: cannot judge stillness, expected no: nothing compared: "
       "the window "
       "holds no place in a frame 120 columns wide"},
      {"a frame that cannot be read", "missing.png\t-\tyes\ndesk.png\t-\tno\n", 2,
       "all 1 answers agree with the labels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText("set/labels.tsv", "image\tprevious\tcard\tchange\tstill\n" + c.rows);
    // Run from the folder above set/, so desk.png is found only if names are resolved against the
    // labels file's folder and not the current one.
    const ToolRun run = RunTool({"evaluate", "set/labels.tsv"});
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Compares whole lines, so the two leading spaces of a disagreement and the end of its text
    // count as well.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.output), lines.end())
        << c.output << "\nnot a line of:\n"
        << run.out;
    if (c.status == 2) {
      EXPECT_EQ(run.err,
                "bizcard: set/labels.tsv:2: missing.png: cannot open: No such file or directory\n");
    } else {
      EXPECT_EQ(run.err, "");
    }
  }
}

// ---------------------------------------------------------------------------------------
// The labels file

TEST_F(EvaluateTest, TheLabelsFileTakesColumnsInAnyOrderCommentsAndCrLf) {
  fs::copy_file(kSamples + "/desk.png", "desk.png");
  fs::copy_file(kSamples + "/card.png", "card.png");
  WriteText("labels.tsv",
            "# a comment before the header\r\n\r\n"
            "Still\tPREVIOUS\timage\tcard\r\n"
            "  \t \t desk.png \tNo\r\n"
            "# and one among the lines\r\n"
            "YES\tcard.png\tcard.png\t-\r\n"
            "\t\tcard.png\tyes");  // no newline at the end
  const ToolRun run = RunTool({"evaluate", "--json", "labels.tsv"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const Value doc = ParseJson(run.out);
  ASSERT_EQ(doc["items"].items.size(), 3u);
  const Value& first = doc["items"].items[0];
  EXPECT_EQ(Int(first["line"]), 4);
  EXPECT_EQ(first["image"].text, "desk.png");
  EXPECT_EQ(first["previous"].kind, Kind::kNull);
  EXPECT_EQ(first["card"]["expected"].text, "no");
  EXPECT_EQ(first["still"].kind, Kind::kNull);
  const Value& second = doc["items"].items[1];
  EXPECT_EQ(second["previous"].text, "card.png");
  // The frame is compared with itself, so nothing can differ and the answer must be still.
  EXPECT_EQ(second["still"]["answered"].text, "yes");
  EXPECT_EQ(second["card"].kind, Kind::kNull);
  EXPECT_EQ(Int(doc["items"].items[2]["line"]), 7);

  // From standard input the names are relative to the current folder, here the same one.
  const Bytes bytes = ReadFile("labels.tsv");
  const std::string text(bytes.begin(), bytes.end());
  const ToolRun piped = RunTool({"evaluate", "-"}, &text);
  EXPECT_EQ(piped.status, 0) << piped.err;
  // The two reports must be equal to the byte, so the text output cannot depend on where the
  // labels came from.
  EXPECT_EQ(piped.out, RunTool({"evaluate", "labels.tsv"}).out);
}

TEST_F(EvaluateTest, AMistakeInTheLabelsFileIsNamedWithItsLineAndNothingIsJudged) {
  fs::copy_file(kSamples + "/desk.png", "desk.png");
  const std::string header = "image\tprevious\tcard\tchange\tstill\n";
  struct Case {
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"",
       "no header line (image, previous, card, change, still, cards, sequence, time, placement, "
       "take, tab-separated)"},
      {"# only a comment\n",
       "no header line (image, previous, card, change, still, cards, sequence, time, placement, "
       "take, tab-separated)"},
      {header, "no labelled frame after the header"},
      {"image\tcard\tcolour\n",
       "line 1: unknown column 'colour' (the header names image, "
       "previous, card, change, still, cards, sequence, time, placement, take)"},
      {"image\tcard\tCard\n", "line 1: column card named twice"},
      {"card\tchange\n", "line 1: the header names no image column"},
      {header + "desk.png\t-\tmaybe\n", "line 2: card must be yes, no or - (not 'maybe')"},
      {header + "desk.png\t-\t1\n", "line 2: card must be yes, no or - (not '1')"},
      {header + "desk.png\t-\t-\tyes\n", "line 2: change and still need a previous image"},
      {header + "desk.png\tdesk.png\n",
       "line 2: nothing expected: give card, change or still as "
       "yes or no, or cards"},
      {header + "\t-\tyes\n", "line 2: no image named"},
      {header + "desk.png\t-\tno\t-\t-\tyes\n", "line 2: 6 cells, the header names 5 columns"},
      {header + "\ndesk.png\t-\tno\nde\x01sk.png\t-\tno\t\x1b[31m\n",
       "line 4: change must be yes, no or - (not '\\x1B[31m')"},
      {header + std::string("desk.png\0.png\t-\tno\n", 18),
       "not a labels file (it holds a NUL byte)"},
      // Paths as long as Linux takes, and not a byte more; the path is not echoed.
      {header + std::string(4097, 'd') + "\t-\tno\n", "line 2: image path longer than 4096 bytes"},
      {header + "desk.png\t" + std::string(4097, 'd') + "\t-\tyes\n",
       "line 2: previous path longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    WriteText("labels.tsv", c.text);
    // Each mistake is run in both forms. As text the reason goes to stderr and stdout stays empty;
    // with --json stdout still holds a document, with the same reason in "error".
    const ToolRun run = RunTool({"evaluate", "labels.tsv"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "bizcard: labels.tsv: " + c.reason + "\n");
    const ToolRun json = RunTool({"evaluate", "--json", "labels.tsv"});
    EXPECT_EQ(json.status, 2);
    const Value doc = ParseJson(json.out);
    EXPECT_EQ(doc["labels"].text, "labels.tsv");
    EXPECT_EQ(doc["error"].text, c.reason);
  }
  fs::create_directory("folder");
  EXPECT_EQ(RunTool({"evaluate", "missing.tsv"}).err,
            "bizcard: missing.tsv: cannot open: No such file or directory\n");
  EXPECT_EQ(RunTool({"evaluate", "folder"}).err, "bizcard: folder: cannot read: Is a directory\n");
  // Neither file exists: the number of names alone must be refused, before either is opened.
  const ToolRun two = RunTool({"evaluate", "a.tsv", "b.tsv"});
  EXPECT_EQ(two.status, 2);
  EXPECT_NE(two.err.find("needs one LABELS file"), std::string::npos) << two.err;
}

TEST_F(EvaluateTest, AFrameThatIsNotARegularFileIsRefusedWithoutWaitingOnIt) {
  BIZCARD_SKIP_ON_WINDOWS("FIFOs and devices made with mknod");
  fs::copy_file(kSamples + "/card.png", "card.png");
  // A FIFO no one writes into would hold the run in its open for ever (the run's watchdog
  // ends it after a minute); a device would be read without end.
  ASSERT_EQ(mkfifo("fifo.png", 0600), 0) << std::strerror(errno);
  fs::create_directory("folder.png");
  // `labels` and `troubles` grow together, so each expected message carries the line its row lands
  // on: the header is 1, the FIFO 2 and the folder 3.
  std::string labels = "image\tcard\nfifo.png\tyes\nfolder.png\tyes\n";
  std::string troubles =
      "bizcard: labels.tsv:2: fifo.png: not a regular file (a FIFO)\n"
      "bizcard: labels.tsv:3: folder.png: cannot open: Is a directory\n";
  // Making a device node takes privileges that an ordinary user lacks. Where the call fails, the
  // row and its message are both left out and the rest of the test still holds.
  if (mknod("zero.png", S_IFCHR | 0666, makedev(1, 5)) == 0) {
    labels += "zero.png\tyes\n";
    troubles += "bizcard: labels.tsv:4: zero.png: not a regular file (a character device)\n";
  }
  // The good frame comes last, so its count of 1 shows that the run went on past the refused
  // files, though the status stays 2.
  labels += "card.png\tyes\n";
  WriteText("labels.tsv", labels);
  const ToolRun run = RunTool({"evaluate", "labels.tsv"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, troubles);
  EXPECT_NE(run.out.find("  1 labelled, 1 agree\n"), std::string::npos) << run.out;

  // A link to a regular file is one; the labels file itself may be a stream.
  fs::create_symlink("card.png", "link.png");
  const std::string linked = "image\tcard\nlink.png\tyes\n";
  const ToolRun piped = RunTool({"evaluate", "-"}, &linked);
  EXPECT_EQ(piped.status, 0) << piped.err;
}

TEST_F(EvaluateTest, AMessageShowsTheFirst256BytesOfALongPath) {
  // 4096 bytes of one-letter folders: taken, and named in the message by its start only.
  std::string path;
  // 2047 rounds of two bytes give 4094, and "xx" makes it 4096, the longest path the labels file
  // may hold. The run thus gets as far as opening the file instead of stopping at the length
  // check.
  while (path.size() < 4094) {
    path += "d/";
  }
  path += "xx";
  WriteText("labels.tsv", "image\tcard\n" + path + "\tyes\n");
  const ToolRun run = RunTool({"evaluate", "labels.tsv"});
  EXPECT_EQ(run.status, 2);
  const std::string start = "bizcard: labels.tsv:2: " + path.substr(0, 256) + "...: cannot open: ";
  // Only the start is compared, as the system's own reason follows it. The limit of 64 more bytes
  // below makes sure the rest of the path does not come after it.
  EXPECT_EQ(run.err.substr(0, start.size()), start);
  EXPECT_EQ(Lines(run.err).size(), 1u);
  EXPECT_LT(run.err.size(), start.size() + 64) << run.err;
}

TEST_F(EvaluateTest, AnOversizedLabelsFileIsRefusedUnread) {
  {
    // The inner block closes the stream, so the file has its full size on disk before the tool
    // runs. The header is a valid one, which leaves the size as the reason for the refusal.
    std::ofstream big("big.tsv", std::ios::binary);
    big << "image\tcard\n";
    // Seeking past the end and writing one byte sets the size without writing the 16 MiB between.
    // The byte lands at offset 16777217, so the file is 16777218 bytes long, 2 over the limit of
    // 16777216.
    big.seekp((int64_t{16} << 20) + 1);
    big << "\n";
  }
  const ToolRun run = RunTool({"evaluate", "big.tsv"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "bizcard: big.tsv: labels file larger than 16 MiB\n");
}

}  // namespace
}  // namespace bizcard_test
