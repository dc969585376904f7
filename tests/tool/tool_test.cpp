// tool_test.cpp -- the bizcard tool, run as a user runs it, against the library's answers
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bizcard.h"
#include "image_makers.h"
#include "mini_json.h"
#include "read/grey_image.h"
#include "test_support.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

namespace fs = std::filesystem;
using bizcard_tool::GreyFrame;
using mini_json::Kind;
using mini_json::Value;

std::string Sample(const std::string& name) {
  return kSamples + "/" + name;
}

// A failed load marks the test as failed but still returns the frame, because gtest's ASSERT
// macros cannot be used in a function that returns a value.
GreyFrame LoadSample(const std::string& name) {
  GreyFrame frame;
  std::string reason;
  EXPECT_TRUE(bizcard_tool::LoadGreyImage(Sample(name), &frame, &reason)) << name << ": " << reason;
  return frame;
}

// A binary PGM with the same grey in every pixel, so a test can choose the frame's size freely and
// knows there is nothing to see in it. The factors are widened before they are multiplied.
std::string Pgm(int32_t width, int32_t height, uint8_t value) {
  return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
         std::string(static_cast<size_t>(width) * static_cast<size_t>(height),
                     static_cast<char>(value));
}

// The clip's frames, read here independently of the tool's stream reader (mono only).
struct Clip {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<std::string> frames;
};

// Relies on the layout of the sample clips: W and H come first in the header, and each frame is
// the 6 bytes "FRAME\n" followed by width * height grey bytes.
Clip ReadMonoClip(const std::string& path) {
  const std::string bytes = ReadString(path);
  Clip clip;
  const size_t headerEnd = bytes.find('\n');
  std::sscanf(bytes.c_str(), "YUV4MPEG2 W%d H%d", &clip.width, &clip.height);
  EXPECT_NE(bytes.find("Cmono"), std::string::npos);
  const size_t plane = static_cast<size_t>(clip.width) * static_cast<size_t>(clip.height);
  // Steps from one frame line to the next by 6 + plane bytes. The bound admits whole frames only,
  // so a partial frame at the end is left out.
  for (size_t at = headerEnd + 1; at + 6 + plane <= bytes.size(); at += 6 + plane) {
    EXPECT_EQ(bytes.compare(at, 6, "FRAME\n"), 0);
    clip.frames.push_back(bytes.substr(at + 6, plane));
  }
  return clip;
}

// The pointer is into the string's own storage and holds only while that string lives unchanged.
const uint8_t* Pixels(const std::string& frame) {
  return reinterpret_cast<const uint8_t*>(frame.data());
}

// A line that does not parse fails the test with its text quoted, and the caller goes on with
// whatever value the parser left.
Value ParseJson(const std::string& line) {
  Value value;
  std::string error;
  EXPECT_TRUE(mini_json::Parse(line, &value, &error)) << error << " in: " << line;
  return value;
}

// Looks at `number` and not at `kind`, so a test that cares whether a member is null has to check
// its kind as well.
int Int(const Value& v) {
  return static_cast<int>(v.number);
}

// The tests name the files they make by relative paths. RunTool starts the child in the current
// directory, so such a name means the same file to the test and to the tool.
class ToolTest : public InTempDir {};

// ---------------------------------------------------------------------------------------
// Answers

TEST_F(ToolTest, AnswersOnTheSamplesAreTheLibrarys) {
  struct Case {
    std::string command;
    std::string current;
    std::string previous;  // empty for `in`
    int expected;          // as samples/EXPECTED.md lists it
  };
  // Both pairs that are asked for `change` and `still` give opposite answers: the moved card is 1
  // and 0, the card taken again is 0 and 1.
  const Case cases[] = {
      {"in", "desk.png", "", 0},
      {"in", "card.png", "", 1},
      {"in", "card_again.png", "", 1},
      {"in", "card_moved.png", "", 1},
      {"change", "card_moved.png", "card.png", 1},
      {"still", "card_moved.png", "card.png", 0},
      {"change", "card_again.png", "card.png", 0},
      {"still", "card_again.png", "card.png", 1},
      {"change", "card.png", "desk.png", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.current + " " + c.previous);
    const GreyFrame current = LoadSample(c.current);
    int library = 0;
    std::vector<std::string> args = {c.command, "--json", Sample(c.current)};
    if (c.command == "in") {
      library = ChkBizcardIn(current.pixels.data(), current.width, current.height);
    } else {
      // The exports take one width and height for both frames, here those of the current one, so
      // the two samples of a pair must be of the same size.
      const GreyFrame previous = LoadSample(c.previous);
      library = c.command == "change"
                    ? ChkBizcardChange(current.pixels.data(), previous.pixels.data(), current.width,
                                       current.height)
                    : ChkBizcardStill(current.pixels.data(), previous.pixels.data(), current.width,
                                      current.height);
      args.push_back(Sample(c.previous));
    }
    // The library is held to the listed answer first and the tool to the library afterwards, so a
    // failure shows which of the two moved.
    EXPECT_EQ(library, c.expected);
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.err, "");
    // The exit status turns the answer round, as shell commands do: answer 1 exits with 0, answer
    // 0 exits with 1.
    EXPECT_EQ(run.status, library == 1 ? 0 : 1);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Int(ParseJson(lines[0])["answer"]), library);
  }
}

TEST_F(ToolTest, InAnswersEveryFileAndSaysYesOnlyWhenAllHoldACard) {
  const ToolRun both = RunTool({"in", Sample("card.png"), Sample("card_moved.png")});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out, Sample("card.png") + ": 1 (card present)\n" + Sample("card_moved.png") +
                          ": 1 (card present)\n");
  const ToolRun mixed = RunTool({"in", Sample("card.png"), Sample("desk.png")});
  // One file without a card is enough for status 1, yet both files still get their line.
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(Lines(mixed.out).size(), 2u);
}

// The clip's answers, frame by frame, as a host calling the exports would get them.
struct ClipAnswers {
  // `change` and `still` are one entry shorter than `in`, because the first frame has nothing
  // before it: their entry i - 1 belongs to frame i.
  std::vector<int> in, change, still;
};

// Calls the exports on each frame and its direct predecessor. Six frames give six answers for `in`
// and five each for `change` and `still`.
ClipAnswers LibraryAnswers(const Clip& clip) {
  ClipAnswers answers;
  for (size_t i = 0; i < clip.frames.size(); ++i) {
    const uint8_t* frame = Pixels(clip.frames[i]);
    answers.in.push_back(ChkBizcardIn(frame, clip.width, clip.height));
    if (i > 0) {
      const uint8_t* before = Pixels(clip.frames[i - 1]);
      answers.change.push_back(ChkBizcardChange(frame, before, clip.width, clip.height));
      answers.still.push_back(ChkBizcardStill(frame, before, clip.width, clip.height));
    }
  }
  return answers;
}

// Compares a `watch --json` run with the library line by line: one object for each frame in order,
// then one for the summary.
void ExpectWatchJson(const ToolRun& run, const ClipAnswers& expected) {
  const std::vector<std::string> lines = Lines(run.out);
  // The count is asserted before lines are indexed. A failure leaves only this helper; the calling
  // test goes on.
  ASSERT_EQ(lines.size(), expected.in.size() + 1) << run.out << run.err;
  for (size_t i = 0; i < expected.in.size(); ++i) {
    const Value line = ParseJson(lines[i]);
    EXPECT_EQ(Int(line["frame"]), static_cast<int>(i));
    EXPECT_EQ(Int(line["in"]["answer"]), expected.in[i]) << "frame " << i;
    // Frame 0 must carry an explicit null for both comparisons, not an answer of 0, which would
    // claim that a comparison took place.
    if (i == 0) {
      EXPECT_EQ(line["change"].kind, Kind::kNull);
      EXPECT_EQ(line["still"].kind, Kind::kNull);
    } else {
      EXPECT_EQ(Int(line["change"]["answer"]), expected.change[i - 1]) << "frame " << i;
      EXPECT_EQ(Int(line["still"]["answer"]), expected.still[i - 1]) << "frame " << i;
    }
  }
  const Value summary = ParseJson(lines.back())["summary"];
  EXPECT_EQ(Int(summary["frames"]), static_cast<int>(expected.in.size()));
}

TEST_F(ToolTest, WatchOnAPipedStreamGivesOneLinePerFrameWithTheLibrarysAnswers) {
  const std::string stream = ReadString(Sample("put_down.y4m"));
  const ClipAnswers expected = LibraryAnswers(ReadMonoClip(Sample("put_down.y4m")));
  // As samples/EXPECTED.md lists them.
  EXPECT_EQ(expected.in, (std::vector<int>{0, 1, 1, 1, 1, 1}));
  // Five entries for frames 1 to 5. The first 1 in `still` is entry 3, which is frame 4, and that
  // is the stillFrom expected of the summary below.
  EXPECT_EQ(expected.change, (std::vector<int>{1, 1, 1, 0, 0}));
  EXPECT_EQ(expected.still, (std::vector<int>{0, 0, 0, 1, 1}));

  const ToolRun run = RunTool({"watch", "--json", "-"}, &stream);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ExpectWatchJson(run, expected);
  const Value summary = ParseJson(Lines(run.out).back())["summary"];
  // The card is seen from frame 1 to the last frame without a break, so there must be exactly one
  // run.
  ASSERT_EQ(summary["cardRuns"].items.size(), 1u);
  EXPECT_EQ(Int(summary["cardRuns"].items[0]["from"]), 1);
  EXPECT_EQ(Int(summary["cardRuns"].items[0]["to"]), 5);
  EXPECT_EQ(Int(summary["cardRuns"].items[0]["stillFrom"]), 4);

  // The same clip read by path instead of from standard input: the answers stay the same, but the
  // frames are now labelled with the path and their number in the stream. Status 0 stands although
  // frame 0 holds no card.
  const ToolRun text = RunTool({"watch", Sample("put_down.y4m")});
  EXPECT_EQ(text.status, 0);
  const std::vector<std::string> lines = Lines(text.out);
  // Six frame lines followed by three lines of summary, so index 7 is the second line of the
  // summary.
  ASSERT_EQ(lines.size(), 9u) << text.out;
  EXPECT_EQ(lines[0], "frame 0  in 0  change -  still -  " + Sample("put_down.y4m") + "#0");
  EXPECT_EQ(lines[4], "frame 4  in 1  change 0  still 1  " + Sample("put_down.y4m") + "#4");
  EXPECT_EQ(lines[7], "  card present from frame 1 to 5, still from 4");
}

// unused
TEST_F(ToolTest, WatchTakesTheYPlaneOfEveryChromaLayout) {
  const Clip clip = ReadMonoClip(Sample("put_down.y4m"));
  const ClipAnswers expected = LibraryAnswers(clip);
  const size_t w = static_cast<size_t>(clip.width);
  const size_t h = static_cast<size_t>(clip.height);
  // Pairs a header tag with the number of bytes that follow the Y plane in each frame.
  struct Layout {
    const char* tag;  // "" leaves C out: 4:2:0 is the default
    size_t chroma;
  };
  // Halved sides are rounded up, as odd sizes need. A frame of 5 by 3 would carry 2 * 3 * 2 = 12
  // bytes in 4:2:0, 2 * 3 * 3 = 18 in 4:2:2, 30 in 4:4:4 and 45 with alpha.
  const Layout layouts[] = {{"", 2 * ((w + 1) / 2) * ((h + 1) / 2)},
                            {" C420paldv", 2 * ((w + 1) / 2) * ((h + 1) / 2)},
                            {" C422", 2 * ((w + 1) / 2) * h},
                            {" C444", 2 * w * h},
                            {" C444alpha", 3 * w * h}};
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.tag);
    std::string stream = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) +
                         " F25:1 Ip" + layout.tag + "\n";
    // The frame line carries a parameter here, so a reader that skipped a fixed 6 bytes instead of
    // reading up to the newline would fall out of step at the first frame.
    for (const std::string& frame : clip.frames) {
      // Chroma bytes that would look like a frame if the reader took them for one.
      stream += "FRAME Ixyz\n" + frame + std::string(layout.chroma, 'F');
    }
    // The expected answers are those of the mono clip: whatever the layout, only the Y plane may
    // count.
    ExpectWatchJson(RunTool({"watch", "--json", "-"}, &stream), expected);
  }
}

TEST_F(ToolTest, WatchNamesAStreamsInterlacingWithItsFigures) {
  // One even grey frame of 200 by 940, just above the 938 rows and well above the 85 columns that
  // the tool asks for, so it is judged and the answer is a plain 0.
  const std::string frame = "FRAME\n" + std::string(200 * 940, '\x80');
  struct Case {
    const char* tag;
    const char* json;     // the member, "" for none
    const char* explain;  // the line, "" for none
  };
  // " Ip" gives a JSON member but no line under --explain: progressive frames need no remark,
  // while the two other tags get both.
  const Case cases[] = {
      {"", "", ""},
      {" Ip", ",\"interlace\":\"progressive\"", ""},
      {" Ib", ",\"interlace\":\"bottom_first\"",
       "  interlace: bottom field first (the stream's Ib); the two fields are analysed woven "
       "together as one frame\n"},
      {" I?", ",\"interlace\":\"unknown\"", "  interlace: unknown (the stream's I?)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string stream = std::string("YUV4MPEG2 W200 H940 Cmono") + c.tag + "\n" + frame;
    const ToolRun json = RunTool({"watch", "--json", "-"}, &stream);
    // rfind with position 0 tests how the text starts. Because the expected start runs from
    // "source" straight to "in", the case without a tag also proves that no interlace member is
    // written.
    EXPECT_EQ(
        json.out.rfind("{\"frame\":0,\"source\":\"stdin#0\"" + std::string(c.json) + ",\"in\":", 0),
        0u)
        << json.out;
    const ToolRun text = RunTool({"watch", "--explain", "-"}, &stream);
    const std::string first = "frame 0  in 0  change -  still -  stdin#0\n";
    // The explanation of `in` must follow directly, so an interlace line that should not be there
    // fails the comparison too.
    EXPECT_EQ(text.out.rfind(first + c.explain + "  in: no card\n", 0), 0u) << text.out;
  }
}

TEST_F(ToolTest, WatchTakesImagesAndDirectoriesInNameOrder) {
  // b.png is copied before a.png, so an order of creation would differ from the order of names.
  // The card is in a.png and must therefore come out as frame 0.
  fs::create_directory("frames");
  fs::copy_file(Sample("desk.png"), "frames/b.png");
  fs::copy_file(Sample("card.png"), "frames/a.png");
  WriteString("frames/notes.txt", "not a frame");  // not an image name: passed over
  const ToolRun run = RunTool({"watch", "frames"});
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> lines = Lines(run.out);
  // Two frame lines and at least one line of summary; the wording of the summary is left to other
  // tests.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "frame 0  in 1  change -  still -  " + DirectoryEntry("frames", "a.png"));
  EXPECT_EQ(lines[1], "frame 1  in 0  change 1  still 0  " + DirectoryEntry("frames", "b.png"));
}

// ---------------------------------------------------------------------------------------
// JSON and overlay

TEST_F(ToolTest, JsonLinesParseAndCarryTheFigures) {
  const ToolRun in = RunTool({"in", "--json", Sample("card.png"), Sample("desk.png")});
  const std::vector<std::string> lines = Lines(in.out);
  ASSERT_EQ(lines.size(), 2u);
  const Value card = ParseJson(lines[0]);
  EXPECT_EQ(card["command"].text, "in");
  EXPECT_EQ(card["file"].text, Sample("card.png"));
  EXPECT_EQ(card["outcome"].text, "full_course");
  EXPECT_EQ(Int(card["width"]), 640);
  EXPECT_EQ(Int(card["bandTop"]), 11);
  // The product is written out to show the sides, 140 by 215, which make 30100.
  EXPECT_EQ(Int(card["innerArea"]), 140 * 215);
  // Counts the accepted boxes independently, so that the list of boxes and the acceptedCount
  // beside it cannot drift apart.
  int accepted = 0;
  for (const Value& box : card["boxes"].items) {
    accepted += box["accepted"].boolean ? 1 : 0;
    // A rejected box names the first screening condition it failed.
    EXPECT_EQ(box["screening"].text == "accepted", box["accepted"].boolean);
  }
  EXPECT_EQ(accepted, Int(card["acceptedCount"]));
  // The list holds the rejected boxes as well, one entry for each component.
  EXPECT_EQ(card["boxes"].items.size(), static_cast<size_t>(Int(card["componentCount"])));
  EXPECT_EQ(Int(card["dumpsWritten"]), 0);
  EXPECT_EQ(Int(card["dumpsFailed"]), 0);
  // The desk stops at the contrast test: what it never reached is null, not made up.
  const Value desk = ParseJson(lines[1]);
  EXPECT_EQ(desk["outcome"].text, "contrast_failed");
  EXPECT_EQ(desk["contrastSpan"].kind, Kind::kNumber);
  EXPECT_EQ(desk["threshold"].kind, Kind::kNull);
  EXPECT_EQ(desk["componentCount"].kind, Kind::kNull);

  const ToolRun still = RunTool({"still", "--json", Sample("card_again.png"), Sample("card.png")});
  const Value figures = ParseJson(Lines(still.out).at(0));
  EXPECT_EQ(figures["command"].text, "still");
  EXPECT_EQ(Int(figures["firstColumn"]), 90);
  // 215 * 60 = 12900 places were compared, again written as a product to keep the two sides
  // visible.
  EXPECT_EQ(Int(figures["compared"]), 215 * 60);
  EXPECT_EQ(Int(figures["limitPercent"]), 2);
}

TEST_F(ToolTest, JsonListsEveryBoxOfAFrameWithHundredsOfComponents) {
  WriteString("specks.pgm", SpeckledCardsPgm(LoadSample("card.png")));
  const ToolRun run = RunTool({"in", "--json", "specks.pgm"});
  EXPECT_EQ(run.err, "");
  const Value line = ParseJson(Lines(run.out).at(0));
  EXPECT_EQ(line["outcome"].text, "full_course");
  // More boxes than the tool's first array holds (256): it must ask again for the rest.
  const int components = Int(line["componentCount"]);
  EXPECT_GT(components, 256);
  // The list must be complete: a tool that stopped at its first 256 boxes would still write valid
  // JSON and would be caught by this count.
  ASSERT_EQ(line["boxes"].items.size(), static_cast<size_t>(components));
  int accepted = 0;
  // Each box is checked, those past the 256th included, so that entries fetched by the second
  // request have to make sense as well.
  for (const Value& box : line["boxes"].items) {
    accepted += box["accepted"].boolean ? 1 : 0;
    EXPECT_EQ(box["screening"].text == "accepted", box["accepted"].boolean);
    EXPECT_NE(box["screening"].text, "unknown");
    EXPECT_LE(Int(box["left"]), Int(box["right"]));
    EXPECT_LE(Int(box["top"]), Int(box["bottom"]));
  }
  EXPECT_EQ(accepted, Int(line["acceptedCount"]));
}

TEST_F(ToolTest, JsonStaysValidForAwkwardFileNames) {
  // The quote, the backslash and the tab all need escaping inside a JSON string, and the byte 0xff
  // can never occur in UTF-8.
  const std::string name = std::string("we\"ird\\na\tme\xff") + ".png";
  fs::copy_file(Sample("desk.png"), name);
  const ToolRun run = RunTool({"in", "--json", name});
  const Value line = ParseJson(Lines(run.out).at(0));
  // The first 11 characters end with the "m" after the tab. The comparison stops before the 0xff
  // byte, so the test does not fix what the tool writes in its place.
  EXPECT_EQ(line["file"].text.substr(0, 11), "we\"ird\\na\tm");
}

TEST_F(ToolTest, OverlayIsAPngOfTheFrameSizeWithTheBoxesWhereTheFiguresPutThem) {
  const ToolRun run = RunTool({"in", "--json", "--overlay", "out.png", Sample("card.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
  // The picture has to be readable before a pixel is looked up, so this check ends the test when
  // it fails.
  ASSERT_TRUE(ReadRgbPng("out.png", &width, &height, &rgb));
  const uint8_t* pixels = rgb.data();
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 960);
  const Value figures = ParseJson(Lines(run.out).at(0));
  const int bandTop = Int(figures["bandTop"]);
  bool sawAccepted = false;
  for (const Value& box : figures["boxes"].items) {
    if (!box["accepted"].boolean) {
      continue;
    }
    sawAccepted = true;
    // Cell (r, c) is frame pixel (B + 4r, 1 + 4c): the box's top-left corner is drawn there.
    const int x = 1 + 4 * Int(box["left"]);
    const int y = bandTop + 4 * Int(box["top"]);
    // Rows are 640 pixels of three bytes each: the corner at 41,31 starts at byte (31 * 640 + 41)
    // * 3 = 59643.
    const uint8_t* p = pixels + (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3;
    // Green must lead both red and blue by more than 100. A pixel of the grey frame has three
    // equal parts and cannot pass by chance.
    EXPECT_GT(p[1], p[0] + 100) << "no accepted-box colour at " << x << "," << y;
    EXPECT_GT(p[1], p[2] + 100) << "no accepted-box colour at " << x << "," << y;
  }
  // Without this check a run that accepted no box would skip the whole loop and pass.
  EXPECT_TRUE(sawAccepted);
}

// ---------------------------------------------------------------------------------------
// Errors

TEST_F(ToolTest, EachBadFileGetsOneLineAndStatusTwoWhileTheOthersAreAnswered) {
  const Bytes card = ReadFile(Sample("card.png"));
  WriteString("notes.png", "shopping list: milk, eggs\n");
  // The length 8 is given because the header holds zero bytes, at the first of which a plain C
  // string would end.
  WriteString("scan.tif", std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0'));
  WriteString("empty.png", "");
  // The first 4000 bytes keep the PNG's signature, so the file is recognised as a PNG and has to
  // be reported as cut short, not as something else.
  WriteString("cut.png", std::string(card.begin(), card.begin() + 4000));
  // A directory whose name ends like an image's: it is the kind of entry, not the name, that must
  // decide the message.
  fs::create_directory("folder.png");
  struct Case {
    const char* file;
    const char* reason;
  };
  const Case cases[] = {
      {"missing.png", "cannot open: No such file or directory"},
      {"folder.png", "no image files in the directory"},
      {"notes.png", "not an image"},
      {"empty.png", "not an image (empty file)"},
      {"scan.tif", "unsupported format (TIFF)"},
      {"cut.png", "truncated PNG file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The bad file stands between two good ones, so the answer for desk.png proves that the tool
    // carried on after the error.
    const ToolRun run = RunTool({"in", Sample("card.png"), c.file, Sample("desk.png")});
    // An error outranks the answers: the same run without the bad file would end with 1, because
    // desk.png holds no card.
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> errors = Lines(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    // Only the start of the line is compared, so further detail may follow the reason.
    EXPECT_EQ(errors[0].rfind(std::string("bizcard: ") + c.file + ": " + c.reason, 0), 0u)
        << errors[0];
    EXPECT_EQ(run.out,
              Sample("card.png") + ": 1 (card present)\n" + Sample("desk.png") + ": 0 (no card)\n");
  }
}

TEST_F(ToolTest, ComparisonsOfFramesOfTwoSizesCannotBeJudgedAndUnreadableFilesAreNamed) {
  // 1000 rows are enough for the library, so the difference in size is the one thing that stands
  // in the way.
  WriteString("taller.pgm", Pgm(640, 1000, 90));
  const ToolRun run = RunTool({"change", Sample("card.png"), "taller.pgm"});
  EXPECT_EQ(run.status, 2);
  // A pair that cannot be judged is a result and goes to standard output. Standard error stays
  // empty, although the status is 2.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, Sample("card.png") +
                         " vs taller.pgm: cannot judge: sizes of CURRENT and PREVIOUS differ "
                         "(640x960 and 640x1000)\n");
  // With a file that cannot be read there is no pair: every bad file is named at once, a
  // frame the library would not take among them.
  WriteString("short.pgm", Pgm(640, 480, 90));
  // Here the short frame is named on standard error, unlike in a pair whose files could both be
  // read, where the reason is part of the answer on standard output.
  const ToolRun two = RunTool({"still", "missing.png", "short.pgm"});
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.out, "");
  EXPECT_EQ(two.err,
            "bizcard: missing.png: cannot open: No such file or directory\n"
            "bizcard: short.pgm: cannot judge: frame shorter than 938 rows (640x480)\n");
}

// Whatever the library's status, when it is not "judged" every command says "cannot judge"
// with the status in words, exits 2, and its JSON carries the status.
TEST_F(ToolTest, EveryStatusButJudgedIsSaidAsCannotJudge) {
  WriteString("short.pgm", Pgm(640, 480, 90));
  WriteString("one.pgm", Pgm(1, 960, 90));
  WriteString("narrow.pgm", Pgm(60, 960, 90));  // can never reach 5 %: not judged
  WriteString("n100.pgm", Pgm(100, 960, 90));   // room for the change window only
  const std::string narrowText =
      "cannot judge: frame too narrow: fewer than 2 columns, or 85 or fewer for a card to be "
      "seen (60x960)";
  // `out` is the text line without its newline, and `status` is the name that the same run must
  // carry in its JSON.
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string status;
  };
  const Case cases[] = {
      {{"in", "short.pgm"},
       "short.pgm: cannot judge: frame shorter than 938 rows (640x480)",
       "too_short"},
      {{"in", "one.pgm"},
       "one.pgm: cannot judge: frame narrower than 2 columns (1x960)",
       "too_narrow"},
      {{"in", "narrow.pgm"}, "narrow.pgm: " + narrowText, "too_narrow"},
      {{"change", "short.pgm", "short.pgm"},
       "short.pgm vs short.pgm: cannot judge: frame shorter than 938 rows (640x480)",
       "too_short"},
      {{"change", "n100.pgm", "n100.pgm"}, "n100.pgm vs n100.pgm: 0 (not changed)", "judged"},
      {{"still", "n100.pgm", "n100.pgm"},
       "n100.pgm vs n100.pgm: cannot judge: nothing compared: the window holds no place in a "
       "frame 100 columns wide",
       "nothing_compared"},
      {{"still", Sample("card.png"), "short.pgm"},
       Sample("card.png") + " vs short.pgm: cannot judge: sizes of CURRENT and PREVIOUS differ "
                            "(640x960 and 640x480)",
       "size_mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const ToolRun run = RunTool(c.args);
    // The one judged case compares a frame with itself and answers 0, hence status 1; the rest
    // cannot be judged and give 2.
    EXPECT_EQ(run.status, c.status == "judged" ? 1 : 2);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out + "\n");
    std::vector<std::string> json = c.args;
    // The option goes directly after the command name, which is element 0.
    json.insert(json.begin() + 1, "--json");
    EXPECT_EQ(ParseJson(Lines(RunTool(json).out).at(0))["status"].text, c.status);
  }
  // watch: "?" in the column, the reason under the line.
  const ToolRun watch = RunTool({"watch", "short.pgm", "narrow.pgm"});
  EXPECT_EQ(watch.status, 2);
  EXPECT_EQ(watch.err, "");
  EXPECT_EQ(watch.out,
            "frame 0  in ?  change -  still -  short.pgm\n"
            "  in: cannot judge: frame shorter than 938 rows (640x480)\n"
            "frame 1  in ?  change -  still -  narrow.pgm\n  in: " +
                narrowText +
                "\n"
                "summary: 2 frames, 2 with answers that cannot be judged\n"
                "  no card in any frame\n  the picture never changed\n");
  // The three answers of one frame have separate statuses. At 100 columns `in` and `change` are
  // judged, while `still` finds nothing to compare.
  const ToolRun watchJson = RunTool({"watch", "--json", "n100.pgm", "n100.pgm"});
  const Value second = ParseJson(Lines(watchJson.out).at(1));
  EXPECT_EQ(second["in"]["status"].text, "judged");
  EXPECT_EQ(second["change"]["status"].text, "judged");
  EXPECT_EQ(second["still"]["status"].text, "nothing_compared");
}

TEST_F(ToolTest, ATruncatedStreamIsReportedAfterItsWholeFramesAndTheRestGoesOn) {
  const std::string stream = ReadString(Sample("put_down.y4m"));
  const Clip clip = ReadMonoClip(Sample("put_down.y4m"));
  // A frame in the file is its 6-byte frame line plus the plane.
  const size_t frameBytes = 6 + clip.frames[0].size();
  const size_t header = stream.find('\n') + 1;
  // Keeps the header, two whole frames and half of the third. That half includes the frame line,
  // so 6 bytes fewer of the picture arrive: at 640 by 960, 614406 / 2 - 6 = 307197 of 614400.
  WriteString("cut.y4m", stream.substr(0, header + 2 * frameBytes + frameBytes / 2));
  const ToolRun run = RunTool({"watch", "cut.y4m", Sample("card.png")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "bizcard: cut.y4m: truncated stream (frame 2: " + std::to_string(frameBytes / 2 - 6) +
                " of " + std::to_string(frameBytes - 6) + " bytes)\n");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("frame 0  in 0", 0), 0u);
  EXPECT_EQ(lines[1].rfind("frame 1  in 1", 0), 0u);
  // The frame after the failed one has nothing before it to compare with.
  EXPECT_EQ(lines[2], "frame 3  in 1  change -  still -  " + Sample("card.png"));

  // Two complete frames that are merely too small: the stream itself is in order, so nothing goes
  // to standard error and each frame gets its own reason.
  const std::string shortFrames = "YUV4MPEG2 W320 H480 Cmono\nFRAME\n" +
                                  std::string(320 * 480, 'x') + "FRAME\n" +
                                  std::string(320 * 480, 'x');
  const ToolRun small = RunTool({"watch", "-"}, &shortFrames);
  EXPECT_EQ(small.status, 2);
  EXPECT_EQ(small.err, "");
  // Compares all that comes before the summary, so an extra line between the frames would be
  // noticed.
  EXPECT_EQ(small.out.substr(0, small.out.find("summary")),
            "frame 0  in ?  change -  still -  stdin#0\n"
            "  in: cannot judge: frame shorter than 938 rows (320x480)\n"
            "frame 1  in ?  change -  still -  stdin#1\n"
            "  in: cannot judge: frame shorter than 938 rows (320x480)\n");
  // The header alone is sent, without a frame, so the depth has to be refused from the header.
  const std::string deep = "YUV4MPEG2 W320 H960 C420p10\n";
  const ToolRun tenBit = RunTool({"watch", "-"}, &deep);
  EXPECT_EQ(tenBit.status, 2);
  EXPECT_NE(tenBit.err.find("stdin: unsupported format"), std::string::npos) << tenBit.err;
}

// ---------------------------------------------------------------------------------------
// Dumps

TEST_F(ToolTest, DumpsAreTheExportsFilesAndGoOnlyWhereAsked) {
  const GreyFrame card = LoadSample("card.png");
  const GreyFrame again = LoadSample("card_again.png");
  // The exports write their bitmaps into the current directory, so the test steps into a folder of
  // its own for the two calls and back out before it uses relative names again.
  fs::create_directory("exports");
  fs::current_path("exports");
  ChkBizcardIn(card.pixels.data(), card.width, card.height);
  ChkBizcardStill(again.pixels.data(), card.pixels.data(), card.width, card.height);
  fs::current_path("..");

  // The two runs also cover both spellings of the option, the value as the next argument and the
  // value after "=".
  EXPECT_EQ(RunTool({"in", "--dumps", "in-dumps", Sample("card.png")}).status, 0);
  EXPECT_EQ(RunTool({"still", "--dumps=still-dumps", Sample("card_again.png"), Sample("card.png")})
                .status,
            0);
  // The files are compared byte for byte, so the tool's bitmaps must be the very ones that a
  // caller of the exports gets.
  for (const std::string& name : kPresenceDumps) {
    EXPECT_EQ(ReadFile("in-dumps/" + name), ReadFile("exports/" + name)) << name;
  }
  for (const std::string& name : kStillDumps) {
    EXPECT_EQ(ReadFile("still-dumps/" + name), ReadFile("exports/" + name)) << name;
  }

  // Without --dumps nothing at all is written.
  fs::create_directory("quiet");
  fs::current_path("quiet");
  EXPECT_EQ(RunTool({"watch", Sample("put_down.y4m")}).status, 0);
  EXPECT_EQ(RunTool({"in", Sample("card.png")}).status, 0);
  EXPECT_TRUE(ListFiles(".").empty());
  // Asks the file system directly, so that an empty folder left behind would count as well.
  EXPECT_TRUE(fs::is_empty("."));
  fs::current_path("..");
}

TEST_F(ToolTest, WatchDumpsEachFrameIntoItsOwnFolder) {
  // Neither "d" nor "d/deeper" exists yet, so the tool has to create the whole path before the
  // numbered folders.
  ASSERT_EQ(RunTool({"watch", "--dumps", "d/deeper", Sample("put_down.y4m")}).status, 0);
  // Frame 0 has no frame before it: presence dumps only. Every later frame has all three.
  EXPECT_TRUE(FileExists("d/deeper/000000/trivo_shrink.bmp"));
  EXPECT_FALSE(FileExists("d/deeper/000000/cur.bmp"));
  for (const char* name : {"trivo_cca.bmp", "cur.bmp", "cur_change44.bmp", "cg.cur.smth.sth.bmp"}) {
    EXPECT_TRUE(FileExists(std::string("d/deeper/000005/") + name)) << name;
  }
  // Two neighbouring frames must give different bitmaps, which shows that each folder holds its
  // own frame and not a copy of another's.
  EXPECT_NE(ReadFile("d/deeper/000001/trivo_shrink.bmp"),
            ReadFile("d/deeper/000002/trivo_shrink.bmp"));
  // A plain file has the name that the dump directory needs, so creating the directory must fail.
  WriteString("blocked", "a file where the dump directory should go");
  const ToolRun run = RunTool({"in", "--dumps", "blocked", Sample("card.png")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("bizcard: blocked: cannot create dump directory", 0), 0u) << run.err;
}

TEST_F(ToolTest, BitmapsThatCannotBeWrittenAreNamedAndTheAnswerStands) {
  fs::create_directories("taken/trivo_cca.bmp");  // a directory where a bitmap should go
  const ToolRun run = RunTool({"in", "--json", "--dumps", "taken", Sample("card.png")});
  // The lost bitmap alone makes the status 2; the answer below is still 1, and 4 written and 1
  // failed add up to the 5 of the message.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "bizcard: taken: 1 of 5 bitmaps could not be written\n");
  const Value line = ParseJson(Lines(run.out).at(0));
  EXPECT_EQ(Int(line["answer"]), 1);
  EXPECT_EQ(Int(line["dumpsWritten"]), 4);
  EXPECT_EQ(Int(line["dumpsFailed"]), 1);
  EXPECT_TRUE(FileExists("taken/trivo_shrink.bmp"));
}

TEST_F(ToolTest, TheReasonOfTheFirstFailedBitmapIsNamedAlike) {
  // The same names on every system, so that the JSON of two systems can be compared.
  fs::create_directories("taken/trivo_cca.bmp");  // a directory where a bitmap should go
  const ToolRun json = RunTool({"in", "--json", "--dumps", "taken", Sample("card.png")});
  EXPECT_EQ(ParseJson(Lines(json.out).at(0))["dumpFailure"].text, "refused");
  const ToolRun explained = RunTool({"in", "--explain", "--dumps", "taken", Sample("card.png")});
  // The text is compared up to the opening bracket, so the words inside it may differ between
  // systems.
  EXPECT_NE(explained.out.find("\n  bitmaps: 4 written, 1 could not be written; the first: "
                               "refused ("),
            std::string::npos)
      << explained.out;
  // The counterpart with no failure: the reason is "none" in the JSON, and no line about bitmaps
  // appears.
  const ToolRun written = RunTool(
      {"still", "--json", "--explain", "--dumps", "fine", Sample("card.png"), Sample("card.png")});
  EXPECT_EQ(ParseJson(Lines(written.out).at(0))["dumpFailure"].text, "none");
  EXPECT_EQ(written.out.find("bitmaps:"), std::string::npos) << written.out;
}

TEST_F(ToolTest, ARefusedFrameLeavesNoDumpFolder) {
  WriteString("short.pgm", Pgm(640, 480, 90));
  // With several files the folders are numbered by position. The refused short.pgm would have
  // 000000, and card.png keeps 000001 instead of moving up.
  EXPECT_EQ(RunTool({"in", "--dumps", "files", "short.pgm", Sample("card.png")}).status, 2);
  EXPECT_FALSE(fs::exists("files/000000"));
  EXPECT_TRUE(FileExists("files/000001/trivo_cca.bmp"));
  EXPECT_EQ(RunTool({"watch", "--dumps", "frames", "short.pgm", Sample("card.png")}).status, 2);
  EXPECT_FALSE(fs::exists("frames/000000"));
  EXPECT_TRUE(FileExists("frames/000001/trivo_cca.bmp"));
  // Not even the parent "pair" may appear, so no directory can be made before the frames are
  // accepted.
  EXPECT_EQ(RunTool({"still", "--dumps", "pair/deeper", "short.pgm", "short.pgm"}).status, 2);
  EXPECT_FALSE(fs::exists("pair"));
}

// ---------------------------------------------------------------------------------------
// Command line

TEST_F(ToolTest, CommandLineHelpVersionAndUsageErrors) {
  // `onStdout` tells which stream to check: help and version that were asked for go to standard
  // output with status 0, complaints to standard error with status 2.
  struct Case {
    std::vector<std::string> args;
    int status;
    bool onStdout;
    std::string starts;
  };
  // The image files named here are never created. Each message must be about the arguments, which
  // shows that the command line is checked before a file is opened.
  const Case cases[] = {
      {{"--version"}, 0, true, "bizcard " BIZCARD_EXPECTED_VERSION "\n"},
      {{"--help"}, 0, true, "usage: bizcard COMMAND"},
      {{"in", "--help"}, 0, true, "usage: bizcard in"},
      {{"change", "-h"}, 0, true, "usage: bizcard change"},
      {{"still", "--help"}, 0, true, "usage: bizcard still"},
      {{"help", "watch"}, 0, true, "usage: bizcard watch"},
      {{}, 2, false, "usage: bizcard COMMAND"},
      {{"frobnicate"}, 2, false, "bizcard: unknown command 'frobnicate'"},
      {{"in"}, 2, false, "bizcard in: no FILE given"},
      {{"in", "--bogus", "x.png"}, 2, false, "bizcard in: unknown option '--bogus'"},
      {{"in", "--dumps"}, 2, false, "bizcard in: --dumps needs a value"},
      {{"in", "--overlay", "o.png", "a.png", "b.png"},
       2,
       false,
       "bizcard in: --overlay takes exactly one FILE"},
      {{"watch", "--overlay", "o.png", "a.png"}, 2, false, "bizcard watch: --overlay goes with"},
      {{"change", "a.png"}, 2, false, "bizcard change: needs CURRENT and PREVIOUS"},
      {{"watch"}, 2, false, "bizcard watch: no SOURCE given"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args);
    const std::string& text = c.onStdout ? run.out : run.err;
    SCOPED_TRACE(text);
    EXPECT_EQ(run.status, c.status);
    // A prefix is enough for the help texts and messages. The version's expected text ends with a
    // newline, so nothing may follow the number on its line.
    EXPECT_EQ(text.rfind(c.starts, 0), 0u);
  }
}

}  // namespace
}  // namespace bizcard_test
