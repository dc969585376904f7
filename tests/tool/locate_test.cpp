// locate_test.cpp -- `bizcard locate`, `watch --locate` and `evaluate` with the cards column:
// the answers, exit statuses, JSON, overlay and labels, against the card locator's own
//
// Tests in the NeedsLocatorTest fixture need the locator to find the synthetic card; every
// other test holds whatever the locator answers on a frame that holds one.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bizcard_analysis.h"
#include "image_makers.h"
#include "mini_json.h"
#include "test_support.h"
#include "tool_checks.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

namespace fs = std::filesystem;
using mini_json::Kind;
using mini_json::Value;

// Paints small synthetic frames, runs the bizcard tool on them and compares exit status, text,
// JSON, overlay and reports with what the picture must give. The painter hands back the card's
// true corners along with the picture, so the same numbers serve as label and as expected answer.
// The makers below return file contents; a test writes them under relative names and passes those
// names to the tool. Frame size and grey levels are shared by the painter, the stream maker and
// the pixel checks, and the headers spell out 640 and 480 as text, so a change here must be made
// there too.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
// Also the level of the blank frames, so the overlay test can work out the exact dimmed value of a
// pixel from it.
constexpr uint8_t kDesk = 60;
// The step from desk to paper is 175 levels, and the blend in CardPgm stays between these two
// values, so it always fits a byte.
constexpr uint8_t kPaper = 235;

// A position in image pixels with y growing downwards. Whole numbers are pixel borders, so the
// middle of the top-left pixel is (0.5, 0.5). A corner may lie outside the frame.
struct Point {
  double x;
  double y;
};

// A white card of 86 x 54 proportion (258 x 162 pixels) on dark grey, turned `degrees`
// about (cx, cy), its edges anti-aliased by 4 x 4 samples a pixel; `corners` gets its
// corners in the order rule (clockwise as seen, from the one nearest the top-left).
std::string CardPgm(double degrees, double cx, double cy, Point (&corners)[4]) {
  // With y pointing down, a positive angle turns the card clockwise as seen.
  const double angle = degrees * 3.14159265358979323846 / 180;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // Half the sides, 258 / 2 = 129 and 162 / 2 = 81, listed clockwise on the screen from the
  // unturned top-left corner. The reordering further down relies on this direction.
  const double half[4][2] = {{-129, -81}, {129, -81}, {129, 81}, {-129, 81}};
  for (int k = 0; k < 4; ++k) {
    // The turn is applied about the card's own centre and the shift to (cx, cy) comes after it. At
    // 20 degrees about (320, 240) the first corner becomes about (226.5, 119.8) and the second
    // about (468.9, 208.0).
    corners[k] = {cx + half[k][0] * c - half[k][1] * s, cy + half[k][0] * s + half[k][1] * c};
  }
  // Collected row by row from the top without padding, which is the order a binary PGM holds its
  // samples in.
  std::string pixels;
  for (int32_t r = 0; r < kHeight; ++r) {
    for (int32_t col = 0; col < kWidth; ++col) {
      // Counts how many of the pixel's 16 sample points fall on the card, which gives the share of
      // paper in the pixel.
      int inside = 0;
      for (int sample = 0; sample < 16; ++sample) {
        // The low part of the sample number picks the column and the high part the row, at 0.125,
        // 0.375, 0.625 and 0.875 of the pixel. This keeps the samples symmetrical about the
        // pixel's middle, so the painted edge agrees with the exact corners instead of being
        // shifted by half a pixel.
        const double x = col + (sample % 4 + 0.5) / 4 - cx;
        const double y = r + (sample / 4 + 0.5) / 4 - cy;
        // The point turned back into the card's own axes.
        inside += std::fabs(x * c + y * s) <= 129 && std::fabs(-x * s + y * c) <= 81 ? 1 : 0;
      }
      // The product comes before the division, so partial cover is kept: 0 samples give 60, 8 give
      // 60 + 1400 / 16 = 147 and 16 give 235.
      pixels += static_cast<char>(kDesk + (kPaper - kDesk) * inside / 16);
    }
  }
  // From the corner nearest (0, 0), the order turning clockwise on the screen kept.
  int first = 0;
  // Compares squared distances, which order the same way as distances. A tie keeps the earlier
  // corner, because the comparison is strict.
  for (int k = 1; k < 4; ++k) {
    const double near = corners[k].x * corners[k].x + corners[k].y * corners[k].y;
    first = near < corners[first].x * corners[first].x + corners[first].y * corners[first].y
                ? k
                : first;
  }
  // The rotation needs a second array: writing straight into the corners would overwrite ones
  // still to be read. With first = 3 the order becomes 3, 0, 1, 2, which is still clockwise.
  Point turned[4];
  for (int k = 0; k < 4; ++k) {
    turned[k] = corners[(first + k) % 4];
  }
  std::copy(std::begin(turned), std::end(turned), corners);
  // The header has no comment line and the samples run to the end of the file, so both MonoStream
  // and the direct library call can find the pixels by counting back from the end.
  return "P5\n640 480\n255\n" + pixels;
}

// The card most tests use, wholly inside the frame: its corners lie near (226.5, 119.8), (468.9,
// 208.0), (413.5, 360.2) and (171.1, 272.0), in that order.
std::string CardPgm(Point (&corners)[4]) {
  return CardPgm(20, 320, 240, corners);
}

// A picture of one level has no edge anywhere, so no card can be found in it whatever the
// locator's limits. The sides are widened before they are multiplied, so the byte count is not
// worked out in 32 bits.
std::string UniformPgm(int32_t width, int32_t height, uint8_t value) {
  return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
         std::string(static_cast<size_t>(width) * static_cast<size_t>(height),
                     static_cast<char>(value));
}

// The pixels of a PGM made here, as frames of a YUV4MPEG2 stream.
std::string MonoStream(const std::vector<std::string>& pgms, const char* interlace = "Ip") {
  // The interlace tag is a parameter because one test needs a stream marked top field first
  // ("It"); the default "Ip" means progressive. Cmono means that a frame holds the grey plane
  // alone, with no chroma bytes after it.
  std::string stream = "YUV4MPEG2 W640 H480 F25:1 " + std::string(interlace) + " A1:1 Cmono\n";
  for (const std::string& pgm : pgms) {
    // Takes the last 640 x 480 = 307200 bytes, whatever the length of the PGM header. The picture
    // must have exactly that size: with a shorter string the start position wraps round and substr
    // throws.
    stream += "FRAME\n" + pgm.substr(pgm.size() - static_cast<size_t>(kWidth) * kHeight);
  }
  return stream;
}

// "x,y x,y x,y x,y" for a labels file.
std::string CardsCell(const Point (&corners)[4]) {
  // An empty cell marks the first corner, so the separating space goes between corners and not in
  // front of them.
  std::string cell;
  for (const Point& p : corners) {
    char text[64];
    // Three decimals move a coordinate by at most 0.0005 pixel, which is why the test reading the
    // label back allows 1e-3.
    std::snprintf(text, sizeof text, "%s%.3f,%.3f", cell.empty() ? "" : " ", p.x, p.y);
    cell += text;
  }
  return cell;
}

// The two fixtures differ in name alone, so that a test filter can run one group without the
// other.
class LocateCommandTest : public InTempDir {};
class NeedsLocatorTest : public InTempDir {};

// ---------------------------------------------------------------------------------------
// `bizcard locate`: answers and exit status, whatever the locator finds

TEST_F(LocateCommandTest, ExitStatusAndLinesAreInsOverEveryKindOfInput) {
  // These inputs cover a plain file, a frame below the size limit, a stream and a directory. The
  // blank frames have a certain answer, so whole lines of output can be compared without knowing
  // how well the locator detects.
  WriteString("blank.pgm", UniformPgm(kWidth, kHeight, kDesk));
  WriteString("tiny.pgm", UniformPgm(40, 63, kDesk));
  WriteString("clip.y4m", MonoStream({UniformPgm(kWidth, kHeight, kDesk)}));
  // The directory has to exist before the file inside it is written.
  fs::create_directory("frames");
  WriteString("frames/a.pgm", UniformPgm(kWidth, kHeight, kDesk));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  // Status 1 means that the frames were judged and no card was found; 2 means that some input
  // could not be opened or judged. Trouble wins over an answer wherever it stands in the list, and
  // the other inputs are still answered: missing.png comes first, yet blank.pgm gets its line.
  const Case cases[] = {
      {{"blank.pgm"}, 1, "blank.pgm: 0 (no card)\n", ""},
      // The band-based commands refuse a 640 x 480 frame; a 40 x 63 one is the locator's own
      // refusal, and like every "cannot judge" it is exit 2.
      {{"tiny.pgm"}, 2, "tiny.pgm: cannot judge: frame smaller than 64 x 64 pixels (40x63)\n", ""},
      {{"clip.y4m"}, 1, "clip.y4m: 0 (no card)\n", ""},
      {{"frames"}, 1, DirectoryEntry("frames", "a.pgm") + ": 0 (no card)\n", ""},
      {{"missing.png", "blank.pgm"},
       2,
       "blank.pgm: 0 (no card)\n",
       "bizcard: missing.png: cannot open: No such file or directory\n"},
      {{"blank.pgm", "tiny.pgm"},
       2,
       "blank.pgm: 0 (no card)\ntiny.pgm: cannot judge: frame smaller than 64 x 64 pixels "
       "(40x63)\n",
       ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"locate"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[0]);
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  // The same bytes through standard input, where the answer line carries "-" in place of a file
  // name.
  const std::string piped = ReadString("blank.pgm");
  const ToolRun stdinRun = RunTool({"locate", "-"}, &piped);
  EXPECT_EQ(stdinRun.out, "-: 0 (no card)\n");
  // The same frame put to the band-based command, which needs 938 rows. The two commands therefore
  // have separate size limits, and a frame refused by one may be judged by the other.
  EXPECT_EQ(RunTool({"in", "blank.pgm"}).out,
            "blank.pgm: cannot judge: frame shorter than 938 rows (640x480)\n");
}

TEST_F(LocateCommandTest, JsonObjectsCarryStatusDumpFailureInterlaceAndTheFigures) {
  WriteString("blank.pgm", UniformPgm(kWidth, kHeight, kDesk));
  WriteString("tiny.pgm", UniformPgm(40, 63, kDesk));
  WriteString("clip.y4m", MonoStream({UniformPgm(kWidth, kHeight, kDesk)}, "It"));
  const ToolRun run =
      RunTool({"locate", "--json", "blank.pgm", "tiny.pgm", "clip.y4m", "missing.png"});
  EXPECT_EQ(run.status, 2);
  const std::vector<std::string> lines = Lines(run.out);
  // One object per input in the order given, the file that cannot be opened included. The indexes
  // below depend on that.
  ASSERT_EQ(lines.size(), 4u) << run.out;
  std::vector<Value> objects;
  for (const std::string& line : lines) {
    objects.push_back(ParseJson(line));
    EXPECT_EQ(objects.back()["command"].text, "locate");
    EXPECT_EQ(objects.back()["status"].kind, Kind::kString);
  }
  // A judged frame without a card still explains itself: the miss is a string and the best score a
  // number, though their values are left open because they depend on the locator.
  const Value& blank = objects[0];
  EXPECT_EQ(blank["status"].text, "judged");
  EXPECT_EQ(blank["answer"].number, 0);
  EXPECT_EQ(blank["cardCount"].number, 0);
  EXPECT_EQ(blank["cards"].kind, Kind::kArray);
  EXPECT_EQ(blank["miss"].kind, Kind::kString);
  EXPECT_EQ(blank["bestScore"].kind, Kind::kNumber);
  EXPECT_GE(blank["scale"].number, 1);
  EXPECT_EQ(blank["dumpFailure"].text, "none");
  EXPECT_EQ(blank["width"].number, kWidth);
  // A PGM carries no interlace tag, so the member is left out altogether and is not written as
  // null.
  EXPECT_FALSE(blank.Has("interlace"));
  const Value& tiny = objects[1];
  EXPECT_EQ(tiny["status"].text, "frame_too_small");
  // The answer is 0 here as well as for the blank frame, so a reader of the JSON must look at the
  // status to tell "no card" from "not judged".
  EXPECT_EQ(tiny["answer"].number, 0);
  // Nothing was searched, so there is neither a reason for a miss nor a score; both members are
  // present but null.
  EXPECT_EQ(tiny["miss"].kind, Kind::kNull);
  EXPECT_EQ(tiny["bestScore"].kind, Kind::kNull);
  EXPECT_EQ(tiny["dumpFailure"].text, "none");
  // Comes from the "It" tag given to MonoStream above.
  EXPECT_EQ(objects[2]["interlace"].text, "top_first");
  EXPECT_EQ(objects[3]["status"].text, "error");
  EXPECT_EQ(objects[3]["file"].text, "missing.png");
}

TEST_F(LocateCommandTest, ExplainSaysTheStatusScaleCandidatesAndWhyThereIsNoCard) {
  WriteString("blank.pgm", UniformPgm(kWidth, kHeight, kDesk));
  const ToolRun run = RunTool({"locate", "--explain", "blank.pgm"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.out);
  // The answer line and the four detail lines checked below must exist before they are indexed.
  ASSERT_GE(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[1], "  status: judged: the answer stands");
  // For scale, candidates and miss just the label is compared, since the text after it depends on
  // the locator.
  EXPECT_EQ(lines[2].rfind("  scale: ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("  candidates: ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4].rfind("  miss: ", 0), 0u) << lines[4];

  WriteString("tiny.pgm", UniformPgm(40, 63, kDesk));
  // Compared whole, which shows that a refused frame gets its status line and no scale, candidates
  // or miss line after it.
  EXPECT_EQ(RunTool({"locate", "--explain", "tiny.pgm"}).out,
            "tiny.pgm: cannot judge: frame smaller than 64 x 64 pixels (40x63)\n"
            "  status: frame too small to locate cards in: fewer than 64 rows or columns\n");
}

TEST_F(LocateCommandTest, AnOverlayIsWrittenForAFrameTheLocatorLookedAtAndNoOther) {
  WriteString("blank.pgm", UniformPgm(kWidth, kHeight, kDesk));
  WriteString("tiny.pgm", UniformPgm(40, 63, kDesk));
  // Finding no card does not stop the overlay: the status is 1 and the picture is written all the
  // same.
  EXPECT_EQ(RunTool({"locate", "--overlay", "blank.png", "blank.pgm"}).status, 1);
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(ReadRgbPng("blank.png", &width, &height, &rgb));
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  // The frame dimmed to three quarters, the legend in a corner.
  EXPECT_EQ(rgb[(240 * static_cast<size_t>(kWidth) + 320) * 3], kDesk * 3 / 4);
  EXPECT_EQ(RunTool({"locate", "--overlay", "tiny.png", "tiny.pgm"}).status, 2);
  EXPECT_FALSE(fs::exists("tiny.png"));
  // One output name cannot serve two inputs, so the count is refused even when both are the same
  // file.
  const ToolRun two = RunTool({"locate", "--overlay", "o.png", "blank.pgm", "blank.pgm"});
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.err.rfind("bizcard locate: --overlay takes exactly one FILE", 0), 0u) << two.err;
}

TEST_F(LocateCommandTest, TheLocatorsOptionsAreCheckedBeforeAnyFrameIsRead) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // None of the files named here is ever written. An error about the option, and not about opening
  // the file, is what shows that the options are checked first. Giving --min-area 0.7 alone is
  // refused against the default maximum of 0.6, so the pair is compared after defaults are filled
  // in.
  const Case cases[] = {
      {{"locate", "--min-area", "0", "a.png"},
       "bizcard locate: --min-area takes a share of the frame above 0 and at most 1, not '0'"},
      {{"locate", "--max-area=1.5", "a.png"},
       "bizcard locate: --max-area takes a share of the frame above 0 and at most 1, not '1.5'"},
      {{"locate", "--min-proportion", "0.9", "a.png"},
       "bizcard locate: --min-proportion takes a ratio of 1 or more, not '0.9'"},
      {{"locate", "--min-score", "1.01", "a.png"},
       "bizcard locate: --min-score takes a score from 0 to 1, not '1.01'"},
      {{"locate", "--min-score", "nan", "a.png"},
       "bizcard locate: --min-score takes a plain decimal number, not 'nan'"},
      {{"locate", "--min-area", "1e-2", "a.png"},
       "bizcard locate: --min-area takes a plain decimal number, not '1e-2'"},
      {{"locate", "--min-area", "0.7", "a.png"},
       "bizcard locate: --min-area 0.7 is above --max-area 0.6"},
      {{"locate", "--min-proportion", "2", "--max-proportion", "1.5", "a.png"},
       "bizcard locate: --min-proportion 2 is above --max-proportion 1.5"},
      {{"watch", "--min-score", "0.3", "a.y4m"},
       "bizcard watch: --min-score goes with --locate or --trigger"},
      {{"evaluate", "--max-area", "0.3", "l.tsv"},
       "bizcard evaluate: --max-area goes with --locate or --motion"},
      {{"in", "--min-score", "0.3", "a.png"},
       "bizcard in: --min-score goes with 'locate', 'watch' and 'evaluate'"},
      {{"in", "--locate", "a.png"}, "bizcard in: --locate goes with 'watch' and 'evaluate'"},
  };
  for (const Case& c : cases) {
    ExpectUsageError(c.args, c.err);
  }
  // Limits within their ranges are taken, the edges of the ranges among them.
  WriteString("blank.pgm", UniformPgm(kWidth, kHeight, kDesk));
  // Equal lower and upper limits are accepted, as are the ends of the ranges: a share of 1, a
  // score of 0 and a proportion of 1.
  const ToolRun taken = RunTool({"locate", "--min-area", "1", "--max-area", "1", "--min-score", "0",
                                 "--min-proportion", "1", "--max-proportion", "1", "blank.pgm"});
  EXPECT_EQ(taken.err, "");
  EXPECT_EQ(taken.out, "blank.pgm: 0 (no card)\n");
}

// ---------------------------------------------------------------------------------------
// `bizcard watch --locate`

TEST_F(LocateCommandTest, WatchWithLocateAddsAColumnAnObjectAndASummaryLineAndNothingWithout) {
  const std::string blank = UniformPgm(kWidth, kHeight, kDesk);
  WriteString("clip.y4m", MonoStream({blank, blank}));
  // The run without --locate gives both the status to compare with and the proof that the output
  // does not mention the locator unless asked.
  const ToolRun plain = RunTool({"watch", "clip.y4m"});
  EXPECT_FALSE(Contains(plain.out, "locate")) << plain.out;
  const ToolRun run = RunTool({"watch", "--locate", "clip.y4m"});
  // The band-based answers cannot be judged on 480 rows: trouble, as without --locate.
  EXPECT_EQ(run.status, plain.status);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out;
  // The band-based columns show "?" and "-" because 480 rows are too few for them, while the
  // locator judges the same frame and answers 0.
  EXPECT_EQ(lines[0], "frame 0  in ?  change -  still -  locate 0  clip.y4m#0");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  the locator found no card in any frame"),
            lines.end())
      << run.out;

  const ToolRun json = RunTool({"watch", "--locate", "--json", "clip.y4m"});
  const std::vector<std::string> objects = Lines(json.out);
  // Two frames make two objects, and the summary comes last, so index 1 is the second frame and
  // index 2 the summary.
  ASSERT_EQ(objects.size(), 3u) << json.out;
  const Value frame = ParseJson(objects[1]);
  EXPECT_EQ(frame["locate"]["status"].text, "judged");
  EXPECT_EQ(frame["locate"]["dumpFailure"].text, "none");
  // With no card in either frame the list of runs is present but empty.
  EXPECT_EQ(ParseJson(objects[2])["summary"]["locateRuns"].items.size(), 0u);
  EXPECT_FALSE(ParseJson(Lines(RunTool({"watch", "--json", "clip.y4m"}).out)[1]).Has("locate"));
}

// ---------------------------------------------------------------------------------------
// `bizcard evaluate` and the cards column

TEST_F(LocateCommandTest, ABadCardsCellIsRefusedWithItsLine) {
  WriteString("blank.pgm", UniformPgm(kWidth, kHeight, kDesk));
  // A valid outline, 100 x 50 pixels, used as the good part of a cell, so that the fault under
  // test is the one reported.
  const std::string square = "10,10 110,10 110,60 10,60";
  struct Case {
    std::string cell;
    std::string reason;
  };
  const Case cases[] = {
      {"10,10 110,10 110,60", "line 2: cards: card 1 has 3 corners x,y, needs 4"},
      {square + "; 10,10 20,10", "line 2: cards: card 2 has 2 corners x,y, needs 4"},
      {square + ";", "line 2: cards: card 2 is empty"},
      {"10,10 110,1e1 110,60 10,60",
       "line 2: cards: card 1: '110,1e1' is not a corner x,y of two plain numbers"},
      {"10,10 110,inf 110,60 10,60",
       "line 2: cards: card 1: '110,inf' is not a corner x,y of two plain numbers"},
      {"10,10 110,10 110,60 10,2000000",
       "line 2: cards: card 1: a corner lies more than 1048580 pixels from the origin"},
      {square + " cut cut", "line 2: cards: card 1: cut given twice"},
      {square + " torn", "line 2: cards: card 1: 'torn' is neither cut nor covered"},
      {square + " cut covered cut",
       "line 2: cards: card 1: more than four corners and the words cut and covered"},
      // Two corners swapped: the sides cross.
      {"10,10 110,60 110,10 10,60",
       "line 2: cards: card 1: its corners make no convex outline (two the same, three in a "
       "line, or sides that cross)"},
      {"10,10 60,10 110,10 10,60",
       "line 2: cards: card 1: its corners make no convex outline (two the same, three in a "
       "line, or sides that cross)"},
      {[&square] {
         std::string cell = square;
         // Sixteen more copies after the first make 17 cards, one above the limit.
         for (int i = 0; i < 16; ++i) {
           cell += ";" + square;
         }
         return cell;
       }(),
       "line 2: cards: more than 16 cards"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    WriteString("labels.tsv", "image\tcards\nblank.pgm\t" + c.cell + "\n");
    const ToolRun run = RunTool({"evaluate", "labels.tsv"});
    EXPECT_EQ(run.status, 2);
    // A bad cell refuses the whole labels file: nothing goes to standard output, although
    // blank.pgm itself could be read.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "bizcard: labels.tsv: " + c.reason + "\n");
  }
  // The card and cards columns state the same fact in two ways, so a contradiction is refused in
  // either direction.
  WriteString("labels.tsv", "image\tcard\tcards\nblank.pgm\tyes\tnone\n");
  EXPECT_EQ(RunTool({"evaluate", "labels.tsv"}).err,
            "bizcard: labels.tsv: line 2: card is yes, but cards says none\n");
  WriteString("labels.tsv", "image\tcard\tcards\nblank.pgm\tno\t" + square + "\n");
  EXPECT_EQ(RunTool({"evaluate", "labels.tsv"}).err,
            "bizcard: labels.tsv: line 2: card is no, but cards lists a card\n");
}

// Without the locator evaluate prints what it printed before; with it, the same first and
// the locator's part after it, whatever the locator finds.
TEST_F(LocateCommandTest, TheLocatorsPartFollowsAnOutputThatStaysAsItWas) {
  Point corners[4];
  WriteString("card.pgm", CardPgm(corners));
  WriteString("blank.pgm", UniformPgm(kWidth, kHeight, kDesk));
  const std::string labels = kSamples + "/labels.tsv";
  const ToolRun before = RunTool({"evaluate", labels});
  const ToolRun with = RunTool({"evaluate", "--locate", labels});
  // The earlier output must be an exact prefix of the new one, so the locator's part may be added
  // at the end but may not alter or interrupt what came before.
  EXPECT_EQ(with.out.substr(0, before.out.size()), before.out);
  const std::string part = with.out.substr(before.out.size());
  EXPECT_EQ(part.rfind("\nlocate: where do the cards lie in the image?\n  7 labelled, ", 0), 0u)
      << part;
  // The column widths are part of the comparison, so a change in the table's layout fails here
  // too.
  EXPECT_TRUE(
      Contains(part, "  in, expected yes                   3             2             1\n"))
      << part;

  const Value plainJson = ParseJson(RunTool({"evaluate", "--json", labels}).out);
  const Value locateJson = ParseJson(RunTool({"evaluate", "--json", "--locate", labels}).out);
  EXPECT_FALSE(plainJson.Has("locate"));
  EXPECT_FALSE(plainJson["items"].items[0].Has("locate"));
  // The members present without the locator must stay, with the same JSON kinds. The items are
  // left out of the loop because they gain a locate member, which the lines around it check.
  for (const auto& [name, value] : plainJson.members) {
    if (name != "items") {
      EXPECT_EQ(locateJson[name].kind, value.kind) << name;
    }
  }
  EXPECT_EQ(locateJson["locate"]["labelled"].number, 7);
  // A pair line labels no card: it has no locate label.
  EXPECT_EQ(locateJson["items"].items[7]["locate"].kind, Kind::kNull);

  // A cards column asks for the locator by itself; the two-line set is scored in full.
  WriteString("set.tsv", "image\tcards\ncard.pgm\t" + CardsCell(corners) + "\nblank.pgm\tnone\n");
  const ToolRun set = RunTool({"evaluate", "set.tsv"});
  // Either status is right, depending on whether the locator finds the card; 2 would mean trouble.
  // The check on the closing line below ties status 0 to full agreement, so the two cannot drift
  // apart.
  EXPECT_TRUE(set.status == 0 || set.status == 1) << set.err;
  EXPECT_TRUE(Contains(set.out, "\nlocate: where do the cards lie in the image?\n  2 labelled, "))
      << set.out;
  EXPECT_TRUE(Contains(set.out, "  whole cards: 1 labelled, ")) << set.out;
  EXPECT_TRUE(Contains(set.out, "  card-free frames: 1 labelled, ")) << set.out;
  EXPECT_EQ(set.status == 0, Contains(set.out, "the locator agrees with all 2 labels\n"))
      << set.out;
  const Value doc = ParseJson(RunTool({"evaluate", "--json", "set.tsv"}).out);
  const Value& first = doc["items"].items[0]["locate"];
  EXPECT_EQ(first["label"].text, "cards");
  ASSERT_EQ(first["cards"].items.size(), 1u);
  // Reads the first corner's x back from the label, about 226.48, within the rounding of
  // CardsCell.
  EXPECT_NEAR(first["cards"].items[0]["corners"].items[0].items[0].number, corners[0].x, 1e-3);
  EXPECT_EQ(doc["items"].items[1]["locate"]["expected"].text, "no");
}

// The label says there is no card and none was reported, yet the line counts against the locator,
// because a refusal is not the answer "no". The status is 1, a disagreement, where the locate
// command gives 2 for the same frame.
TEST_F(LocateCommandTest, AFrameTheLocatorCannotJudgeIsADisagreement) {
  WriteString("tiny.pgm", UniformPgm(40, 63, kDesk));
  WriteString("labels.tsv", "image\tcards\ntiny.pgm\tnone\n");
  const ToolRun run = RunTool({"evaluate", "labels.tsv"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Contains(run.out, "  frames the locator cannot judge: 1\n")) << run.out;
  EXPECT_TRUE(Contains(run.out,
                       "  tiny.pgm: cannot judge: frame smaller than 64 x 64 pixels "
                       "(40x63)\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "the locator disagrees with 1 of 1 labels\n")) << run.out;
}

TEST_F(LocateCommandTest, ReportsWithTheLocatorDrawTheCardsAsLabelledAndFound) {
  Point corners[4];
  WriteString("card.pgm", CardPgm(corners));
  // Labelled far from where it lies: a disagreement with or without a card found.
  const Point elsewhere[4] = {{10, 10}, {110, 10}, {110, 70}, {10, 70}};
  WriteString("labels.tsv", "image\tcards\ncard.pgm\t" + CardsCell(elsewhere) + " covered\n");
  const ToolRun run = RunTool({"evaluate", "--report", "e.html", "labels.tsv"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string page = ReadString("e.html");
  EXPECT_TRUE(Contains(page, "<h2>locate: where do the cards lie in the image?</h2>"));
  // The labelled outline is drawn in image pixels with two decimals, in the order the label lists
  // its corners.
  EXPECT_TRUE(Contains(page,
                       "<polygon class=\"truth\" points=\"10.00,10.00 110.00,10.00 "
                       "110.00,70.00 10.00,70.00\">"))
      << page.substr(0, 2000);
  EXPECT_TRUE(Contains(page, "id=\"locate-verdict\""));

  // Watch's report gives the locator a band of its own.
  WriteString("clip.y4m", MonoStream({UniformPgm(kWidth, kHeight, kDesk)}));
  EXPECT_EQ(RunTool({"watch", "--locate", "--report", "w.html", "clip.y4m"}).err, "");
  EXPECT_TRUE(Contains(ReadString("w.html"), "data-band=\"locate\""));
  // The same clip without --locate, to show that the band comes from the option and not from the
  // clip.
  RunTool({"watch", "--report", "plain.html", "clip.y4m"});
  EXPECT_FALSE(Contains(ReadString("plain.html"), "data-band=\"locate\""));
}

// ---------------------------------------------------------------------------------------
// With the locator's detections: run these once it finds the synthetic card

TEST_F(NeedsLocatorTest, TheTurnedCardIsFoundWithItsCornersInTheOrderRule) {
  Point corners[4];
  WriteString("card.pgm", CardPgm(corners));
  const ToolRun text = RunTool({"locate", "card.pgm"});
  EXPECT_EQ(text.status, 0) << text.out << text.err;
  EXPECT_EQ(Lines(text.out).at(0), "card.pgm: 1 (1 card)");
  EXPECT_EQ(Lines(text.out).at(1).rfind("  card 1: score ", 0), 0u);

  const ToolRun json = RunTool({"locate", "--json", "card.pgm"});
  const Value doc = ParseJson(json.out);
  ASSERT_EQ(doc["cards"].items.size(), 1u) << json.out;
  const Value& card = doc["cards"].items[0];
  // Corners are compared index by index, so the right outline listed from another corner, or the
  // other way round, fails. One pixel is the error allowed to the locator's measurement.
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(card["corners"].items[k].items[0].number, corners[k].x, 1.0) << k;
    EXPECT_NEAR(card["corners"].items[k].items[1].number, corners[k].y, 1.0) << k;
  }
  EXPECT_NEAR(card["longSide"].number, 258, 2);
  EXPECT_NEAR(card["shortSide"].number, 162, 2);
  EXPECT_FALSE(card["cut"].boolean);
  EXPECT_FALSE(card["covered"].boolean);
  EXPECT_GE(card["score"].number, BIZCARD_LOCATE_MIN_SCORE);

  // The JSON carries the library's corners to a millionth of a pixel.
  const std::string pgm = ReadString("card.pgm");
  // The samples are the last 307200 bytes of the file, so the library is given the same pixels the
  // tool decodes.
  const auto* pixels = reinterpret_cast<const unsigned char*>(
      pgm.data() + pgm.size() - static_cast<size_t>(kWidth) * kHeight);
  const bizcard_frame frame = bizcard_packed_frame(pixels, kWidth, kHeight);
  bizcard_card cards[BIZCARD_MAX_CARDS];
  bizcard_locate_result result;
  // The caller provides the array for the cards and states its capacity; cards_written then tells
  // how many entries may be read, which is why it is checked before the first is used.
  bizcard_locate_result_init(&result);
  result.cards = cards;
  result.card_capacity = BIZCARD_MAX_CARDS;
  // The null options match the tool's run above, which set no limits of its own. Different
  // settings could move the corners by more than the millionth allowed below.
  ASSERT_EQ(bizcard_locate(&frame, nullptr, &result), BIZCARD_JUDGED);
  ASSERT_EQ(result.cards_written, 1u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(card["corners"].items[k].items[0].number, cards[0].corners[k].x, 1e-6);
    EXPECT_NEAR(card["corners"].items[k].items[1].number, cards[0].corners[k].y, 1e-6);
  }
  // A second run must give the same bytes, so the output may not depend on anything that varies
  // between runs.
  EXPECT_EQ(RunTool({"locate", "--json", "card.pgm"}).out, json.out);
}

TEST_F(NeedsLocatorTest, TheOverlayDrawsAWholeCardGreenWithItsFirstCornerRinged) {
  Point corners[4];
  WriteString("card.pgm", CardPgm(corners));
  ASSERT_EQ(RunTool({"locate", "--overlay", "card.png", "card.pgm"}).status, 0);
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(ReadRgbPng("card.png", &width, &height, &rgb));
  // Cuts the coordinates down to the pixel containing the point and returns its three channels.
  // There is no range check, so a point must lie inside the picture, as it does for the centred
  // card.
  const auto pixel = [&](double x, double y) {
    const size_t at =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return std::vector<int>{rgb[at], rgb[at + 1], rgb[at + 2]};
  };
  // The middle of each side lies on the outline.
  for (int k = 0; k < 4; ++k) {
    const Point& a = corners[k];
    const Point& b = corners[(k + 1) % 4];
    // The exact colour is required, so the outline must cover these pixels without blending. For
    // the first side the point is about (347.7, 163.9).
    EXPECT_EQ(pixel((a.x + b.x) / 2, (a.y + b.y) / 2), (std::vector<int>{0, 230, 60})) << k;
  }
  // The ring around the first corner is white.
  bool ring = false;
  // Searches 17 pixels along the row six above the corner, here row 113 from column 218 to 234.
  // Any white pixel there will do, so the test does not fix the ring's exact radius or thickness.
  for (int dx = -8; dx <= 8; ++dx) {
    ring = ring || pixel(corners[0].x + dx, corners[0].y - 6) == std::vector<int>{255, 255, 255};
  }
  EXPECT_TRUE(ring);
}

TEST_F(NeedsLocatorTest, ACardPastTheFramesEdgeIsFlaggedCut) {
  Point corners[4];
  // With the centre at x = 560 the second corner lies at about x = 708.9, beyond the frame's 640
  // columns, so part of the card is missing from the picture.
  WriteString("cut.pgm", CardPgm(20, 560, 240, corners));
  const ToolRun json = RunTool({"locate", "--json", "cut.pgm"});
  EXPECT_EQ(json.status, 0) << json.out;
  const Value doc = ParseJson(json.out);
  ASSERT_EQ(doc["cards"].items.size(), 1u) << json.out;
  EXPECT_TRUE(doc["cards"].items[0]["cut"].boolean);
  // The reported corner lies outside the frame: a cut card is given with its full outline and not
  // clipped at the edge.
  EXPECT_GT(doc["cards"].items[0]["corners"].items[1].items[0].number, kWidth);
}

TEST_F(NeedsLocatorTest, EvaluateAgreesWithATwoLineSetAndDumpsGoWhereAsked) {
  Point corners[4];
  WriteString("card.pgm", CardPgm(corners));
  WriteString("blank.pgm", UniformPgm(kWidth, kHeight, kDesk));
  Point cut[4];
  WriteString("cut.pgm", CardPgm(20, 560, 240, cut));
  // A whole card, an empty frame and a cut card, each labelled with the true answer, so status 0
  // needs the locator to be right on all three, the cut flag included.
  WriteString("set.tsv", "image\tcards\ncard.pgm\t" + CardsCell(corners) +
                             "\nblank.pgm\tnone\ncut.pgm\t" + CardsCell(cut) + " cut\n");
  const ToolRun run = RunTool({"evaluate", "set.tsv"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Contains(run.out, "  whole cards: 1 labelled, 1 found, 1 of them flagged whole\n"));
  // The corner figures count every card found, and then the whole ones alone.
  EXPECT_TRUE(Contains(run.out, " of 2 within 2 %\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "  the same for the whole cards alone: median ")) << run.out;
  EXPECT_TRUE(Contains(run.out, ", 1 of 1 within 2 %\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "the locator agrees with all 3 labels\n")) << run.out;

  // The status is 1 although card.pgm holds a card, because the blank frame beside it has none.
  ASSERT_EQ(RunTool({"locate", "--dumps", "d", "card.pgm", "blank.pgm"}).status, 1);
  EXPECT_EQ(ListFiles("d/000000"),
            (std::vector<std::string>{"locate_edges.bmp", "locate_reduced.bmp"}));
  // The blank frame goes first, so the card is in frame 1, and a summary that named the wrong
  // frame or counted from one would show.
  WriteString("clip.y4m", MonoStream({ReadString("blank.pgm"), ReadString("card.pgm")}));
  const ToolRun watch = RunTool({"watch", "--locate", "clip.y4m"});
  EXPECT_TRUE(Contains(watch.out, "\nframe 1  in ?  change -  still -  locate 1 (1)  clip.y4m#1\n"))
      << watch.out;
  EXPECT_TRUE(Contains(watch.out, "  the locator found cards in frame 1\n")) << watch.out;
}

}  // namespace
}  // namespace bizcard_test
