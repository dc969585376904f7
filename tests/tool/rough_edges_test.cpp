// rough_edges_test.cpp -- what a new user runs into first: every command taking its inputs
// the same way, sources that cannot be opened, the overlay's formats and legend, luma
// ranges, and why each box was rejected
#include <stb_easy_font.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "image_makers.h"
#include "mini_json.h"
#include "read/grey_image.h"
#include "test_support.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

namespace fs = std::filesystem;
using bizcard_tool::GreyFrame;

const std::string kCard = kSamples + "/card.png";
const std::string kDesk = kSamples + "/desk.png";

// Reads the first line only. Empty output makes at(0) throw, which fails the test, while a line
// that does not parse is recorded as a failure and gives back the value as the parser left it.
mini_json::Value ParseLine(const std::string& text) {
  mini_json::Value value;
  std::string error;
  EXPECT_TRUE(mini_json::Parse(Lines(text).at(0), &value, &error)) << error << " in: " << text;
  return value;
}

class RoughEdgesTest : public InTempDir {};

// ---------------------------------------------------------------------------------------
// Inputs

TEST_F(RoughEdgesTest, InAndWatchTakeDirectoriesAndStandardInputAlike) {
  fs::create_directories("frames/raw");
  fs::copy_file(kDesk, "frames/b.png");
  fs::copy_file(kCard, "frames/a.png");
  fs::copy_file(kCard, "frames/.thumb.png");  // hidden: passed over without a word
  WriteString("frames/notes.txt", "not a frame");
  // Two entries are counted, not three, since the hidden file is left out of the message. The
  // folder is named with a trailing slash, and its contents are not searched.
  const std::string skipped =
      "bizcard: frames: skipped 2 entries that are not image files: notes.txt, raw/\n";

  const ToolRun in = RunTool({"in", "frames"});
  EXPECT_EQ(in.status, 1);
  // The answers come in order of name, although b.png was copied into the folder first.
  EXPECT_EQ(in.out, DirectoryEntry("frames", "a.png") + ": 1 (card present)\n" +
                        DirectoryEntry("frames", "b.png") + ": 0 (no card)\n");
  EXPECT_EQ(in.err, skipped);
  const ToolRun watch = RunTool({"watch", "frames"});
  // `in` exits 1 on these same two files because one has no card, but `watch` exits 0: the two
  // commands do not share one rule for their status.
  EXPECT_EQ(watch.status, 0);
  EXPECT_EQ(Lines(watch.out).at(1),
            "frame 1  in 0  change 1  still 0  " + DirectoryEntry("frames", "b.png"));
  EXPECT_EQ(watch.err, skipped);

  // The files of a directory are files like any other: one dump folder each.
  EXPECT_EQ(RunTool({"in", "--dumps", "d", "frames", kCard}).status, 1);
  // The folder numbers run on across the inputs: a.png and b.png from the directory take 0 and 1,
  // and the card named after it takes 2.
  for (const char* folder : {"d/000000", "d/000001", "d/000002"}) {
    EXPECT_TRUE(FileExists(std::string(folder) + "/trivo_shrink.bmp")) << folder;
  }

  const std::string card = ReadString(kCard);
  // The string passed as second argument is what the tool finds on standard input. "-" keeps its
  // place among the inputs, so its answer comes first.
  const ToolRun piped = RunTool({"in", "-", kDesk}, &card);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "-: 1 (card present)\n" + kDesk + ": 0 (no card)\n");
  // Both sides are the same bytes, once piped and once read from the file, so the comparison must
  // come out as still.
  const ToolRun still = RunTool({"still", "-", kCard}, &card);
  EXPECT_EQ(still.status, 0) << still.err;
  EXPECT_EQ(still.out, "- vs " + kCard + ": 1 (still)\n");

  // A directory with nothing to answer is an error for `in`, which answers the rest.
  fs::create_directory("empty");
  const ToolRun none = RunTool({"in", "empty", kCard});
  // Trouble with one input outranks the good answer for the other: the card alone would have given
  // 0.
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, kCard + ": 1 (card present)\n");
  EXPECT_EQ(none.err, "bizcard: empty: no image files in the directory\n");
}

TEST_F(RoughEdgesTest, ChangeAndStillTakeTwoImagesAndStandardInputOnce) {
  fs::create_directory("frames");
  fs::copy_file(kCard, "frames/a.png");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The last case names one directory twice and is refused for the number of arguments, even
  // though that directory holds one image. Once the arguments are accepted, what counts is the
  // images found, as the checks after the loop show.
  const Case cases[] = {
      {{"change", "frames", kCard},
       "bizcard: frames: is a directory; 'change' compares two image files\n"},
      {{"still", kCard, "frames"},
       "bizcard: frames: is a directory; 'still' compares two image files\n"},
      {{"change", "-", "-"},
       "bizcard change: '-' (standard input) given for both CURRENT and PREVIOUS (see 'bizcard "
       "change --help')\n"},
      {{"in", "-", kCard, "-"},
       "bizcard in: '-' (standard input) given more than once (see 'bizcard in --help')\n"},
      {{"watch", "-", "-"},
       "bizcard watch: '-' (standard input) given more than once (see 'bizcard watch --help')\n"},
      {{"in", "--overlay", "o.png", "frames", "frames"},
       "bizcard in: --overlay takes exactly one FILE (see 'bizcard in --help')\n"},
  };
  const std::string card = ReadString(kCard);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    // Every case is given the card on standard input, so a command that wrongly went on to read
    // "-" would have an image to answer and would show it in its output.
    const ToolRun run = RunTool(c.args, &card);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  // A directory of one image is one image: it may have an overlay, a directory of two not.
  EXPECT_EQ(RunTool({"in", "--overlay", "o.png", "frames"}).status, 0);
  // The same directory now holds two images, so the command accepted a moment ago must fail, and
  // without leaving a file under the overlay's name.
  fs::copy_file(kDesk, "frames/b.png");
  const ToolRun two = RunTool({"in", "--overlay", "p.png", "frames"});
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.err, "bizcard: frames: --overlay takes one image; the directory holds 2\n");
  EXPECT_FALSE(fs::exists("p.png"));
}

TEST_F(RoughEdgesTest, WatchStopsBeforeAnyFrameWhenASourceCannotBeOpened) {
  fs::create_directory("empty");
  WriteString("locked.y4m", ReadString(kSamples + "/put_down.y4m"));
  // No permissions at all: the file exists and can be found, but opening it fails, which is a
  // different error from a name that is not there.
  chmod("locked.y4m", 0);
  struct Case {
    std::vector<std::string> args;
    std::string err;
    bool unprivileged;  // root reads any file: the locked one is read as nobody
  };
  const Case cases[] = {
      {{"watch", "/nonexistent"},
       "bizcard: /nonexistent: cannot open: No such file or directory\n",
       false},
      {{"watch", kCard, "missing.y4m"},
       "bizcard: missing.y4m: cannot open: No such file or directory\n",
       false},
      {{"watch", "empty"}, "bizcard: empty: no image files in the directory\n", false},
      {{"watch", kCard, "locked.y4m"},
       "bizcard: locked.y4m: cannot open: Permission denied\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    if (c.unprivileged && ToolIsWindows()) {
      continue;  // Wine runs only as the owner of its prefix
    }
    RunSetup setup;
    setup.unprivileged = c.unprivileged;
    const ToolRun run = RunTool(c.args, setup);
    EXPECT_EQ(run.status, 2);
    // Two of the cases begin with a good card image. Nothing may be printed for it, so every
    // source has to be opened before the first frame is answered.
    EXPECT_EQ(run.out, "") << "no frame and no summary";
    EXPECT_EQ(run.err, c.err);
  }
  // A JSON consumer gets the error as an object, and nothing else.
  const ToolRun json = RunTool({"watch", "--json", "/nonexistent"});
  EXPECT_EQ(json.status, 2);
  // With --json the error goes to standard output, where the consumer reads, and takes the place
  // of both the frames and the summary.
  EXPECT_EQ(json.out,
            "{\"command\":\"watch\",\"source\":\"/"
            "nonexistent\",\"status\":\"error\",\"error\":\"cannot open: No such "
            "file or directory\"}\n");
}

// ---------------------------------------------------------------------------------------
// Explained

std::string Pgm(int32_t width, int32_t height, const Bytes& pixels) {
  // Binary PGM with a maximum of 255 has one byte a pixel, row by row. `pixels` must hold exactly
  // width * height bytes; this helper does not check it.
  return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
         std::string(pixels.begin(), pixels.end());
}

// Loads the sample afresh on each call, so a test may change its copy. A failed load is recorded,
// but the caller still gets the frame.
GreyFrame Card() {
  GreyFrame card;
  std::string reason;
  EXPECT_TRUE(bizcard_tool::LoadGreyImage(kCard, &card, &reason)) << reason;
  return card;
}

TEST_F(RoughEdgesTest, ExplainSaysWhatLabellingGaveNoResultMeans) {
  // Noise: every cell an edge, more shapes than labelling has room for.
  WriteString("noise.pgm", Pgm(640, 960, RandomFrame(640, 960, 1)));
  const ToolRun json = RunTool({"in", "--json", "noise.pgm"});
  // Makes sure that the noise really ends in this outcome; otherwise the wording checked below
  // would belong to some other result.
  ASSERT_EQ(ParseLine(json.out)["outcome"].text, "no_component_set");
  const ToolRun run = RunTool({"in", "--explain", "noise.pgm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("  components: labelling gave no result (no_component_set): the edge "
                         "map at T\n    held no candidate cell, or more shapes than labelling "
                         "has room for, or its\n    memory was refused; it stops there and "
                         "answers no card\n"),
            std::string::npos)
      << run.out;
}

TEST_F(RoughEdgesTest, ExplainGivesEveryBoxItsPlaceInGridCellsAndWhyItWasRejected) {
  WriteString("specks.pgm", SpeckledCardsPgm(Card()));
  // The JSON answer is the reference here: it has every box with its figures, and the explained
  // text of a second run over the same file is checked against it.
  const mini_json::Value figures = ParseLine(RunTool({"in", "--json", "specks.pgm"}).out);
  const std::vector<mini_json::Value>& boxes = figures["boxes"].items;
  const std::vector<std::string> lines = Lines(RunTool({"in", "--explain", "specks.pgm"}).out);
  const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("  boxes, ", 0) == 0;
  });
  ASSERT_NE(heading, lines.end());
  // Cell (r, c) maps to frame row bandTop + 4r and column 1 + 4c. The overlay test finds the
  // corners of the boxes by the same rule.
  EXPECT_EQ(*heading,
            "  boxes, in grid cells relative to the band (cell (r, c) stands for the "
            "4 x 4 frame pixels from row " +
                std::to_string(static_cast<int>(figures["bandTop"].number)) +
                " + 4r, column 1 + 4c):");
  // Twenty accepted boxes, then twenty rejected ones, then a line for the rest.
  const std::vector<std::string> listed(heading + 1, lines.end());
  // 20 accepted + 20 rejected + 1 closing line = 41. This also shows that there are at least 20 of
  // each, so the unsigned subtractions below cannot wrap.
  ASSERT_EQ(listed.size(), 41u);
  const auto accepted = static_cast<size_t>(figures["acceptedCount"].number);
  EXPECT_EQ(listed.back(), "    ... and " + std::to_string(accepted - 20) + " more accepted, " +
                               std::to_string(boxes.size() - accepted - 20) +
                               " more rejected (--json lists every box)");
  std::set<std::string> reasons;
  bool rejectedYet = false;
  // The condition stops one short of the end because the last line is the count of the boxes not
  // listed, which has no box to parse.
  for (size_t i = 0; i + 1 < listed.size(); ++i) {
    SCOPED_TRACE(listed[i]);
    size_t index = 0;
    int left = 0, right = 0, top = 0, bottom = 0, cells = 0;
    char verdict[200] = {};
    // Seven conversions must succeed. The verdict takes the rest of the line, spaces included, and
    // its limit of 199 leaves room for the terminating zero in the 200-byte buffer.
    ASSERT_EQ(std::sscanf(listed[i].c_str(),
                          "    box %zu: columns %d-%d, rows %d-%d, %d cells: %199[^\n]", &index,
                          &left, &right, &top, &bottom, &cells, verdict),
              7);
    // A wrong index must stop the test here, since it is used to subscript the JSON boxes right
    // after.
    ASSERT_LT(index, boxes.size());
    const mini_json::Value& box = boxes[index];
    EXPECT_EQ(left, static_cast<int>(box["left"].number));
    EXPECT_EQ(right, static_cast<int>(box["right"].number));
    EXPECT_EQ(top, static_cast<int>(box["top"].number));
    EXPECT_EQ(bottom, static_cast<int>(box["bottom"].number));
    EXPECT_EQ(cells, static_cast<int>(box["pixelCount"].number));
    std::string name = box["screening"].text;
    // JSON spells a verdict with underscores and the text with spaces, as in too_thin and "too
    // thin". Only the start is compared, because figures may follow the name.
    std::replace(name.begin(), name.end(), '_', ' ');
    EXPECT_EQ(std::string(verdict).rfind(name, 0), 0u);
    rejectedYet = rejectedYet || !box["accepted"].boolean;
    EXPECT_TRUE(box["accepted"].boolean || rejectedYet);
    // Once a rejected box has been seen, an accepted one may not follow. The index check alone
    // would not notice a wrong order.
    EXPECT_FALSE(box["accepted"].boolean && rejectedYet) << "an accepted box after a rejected one";
    // Screening measures a box between its outermost cells' centres.
    const int width = right - left;
    const int height = bottom - top;
    // A box over columns 5-7 fills three cells but has a width of 7 - 5 = 2, so it is too thin,
    // and the message must quote 2.
    if (name == "too thin") {
      EXPECT_EQ(std::string(verdict), "too thin (width " + std::to_string(width) + ", height " +
                                          std::to_string(height) + "; both must be 3 or more)");
      EXPECT_TRUE(width < 3 || height < 3);
    }
    reasons.insert(name);
  }
  // Without both kinds of verdict in the list, the check on their order would have had nothing to
  // compare.
  EXPECT_TRUE(reasons.count("accepted") == 1 && reasons.size() >= 2) << "accepted and rejected";
}

// ---------------------------------------------------------------------------------------
// Luma range

// Full-range grey squeezed into video's 16-235, and stretched back as the README says:
// (v - 16) * 255 / 219 rounded, clamped. Written out here, not taken from the tool.
uint8_t Squeezed(uint8_t v) {
  // Adding 127 before dividing by 255 rounds to the nearest step. 0 becomes 16; 255 becomes 16 +
  // 219 = 235; 128 gives 28159 / 255 = 110, so 126.
  return static_cast<uint8_t>(16 + (v * 219 + 127) / 255);
}
uint8_t Stretched(uint8_t v) {
  // Values outside 16-235 are clamped first, so 5 counts as 0 above black and 250 as the full 219.
  const int above = v < 16 ? 0 : v > 235 ? 219 : v - 16;
  // Numerator and denominator are doubled so that the added half, 219, is a whole number. For 126:
  // above is 110, and (56100 + 219) / 438 = 128, the value that was squeezed to 126 before.
  return static_cast<uint8_t>((2 * above * 255 + 219) / (2 * 219));
}

// The sample clip with every pixel mapped, and `tags` added to its header.
std::string MappedClip(uint8_t (*map)(uint8_t), const std::string& tags) {
  const std::string clip = ReadString(kSamples + "/put_down.y4m");
  // The stream header is the first line. `tags` goes in right before its line end, so a tag has to
  // bring the space that separates it from the others.
  const size_t headerEnd = clip.find('\n');
  std::string out = clip.substr(0, headerEnd) + tags + "\n";
  const size_t plane = 320 * 940;
  // A frame is the 6 bytes "FRAME\n" and then 320 * 940 = 300800 pixels, so the step is fixed and
  // frame headers with parameters would not fit. A plane cut short at the end is not copied.
  for (size_t at = headerEnd + 1; at + 6 + plane <= clip.size(); at += 6 + plane) {
    out += "FRAME\n";
    for (size_t i = 0; i < plane; ++i) {
      out += static_cast<char>(map(static_cast<uint8_t>(clip[at + 6 + i])));
    }
  }
  return out;
}

// Not the identity: 256 levels go into 220, so some of them merge. 3 and 4 both become 19 and come
// back as 3. The clip made with this map carries the same loss as an expanded one and can be
// compared with it exactly.
uint8_t SqueezedAndStretched(uint8_t v) {
  return Stretched(Squeezed(v));
}

// The figures of a `watch --json` run that depend on the pixels, frame by frame.
std::vector<std::string> Figures(const ToolRun& run) {
  std::vector<std::string> figures;
  for (const std::string& line : Lines(run.out)) {
    mini_json::Value frame;
    std::string error;
    EXPECT_TRUE(mini_json::Parse(line, &frame, &error)) << error;
    // The summary line has none of the per-frame fields read below.
    if (frame.Has("summary")) {
      continue;
    }
    std::string text;
    for (const char* name : {"contrastSpan", "contrastT", "threshold", "acceptedArea"}) {
      text += std::to_string(static_cast<long long>(frame["in"][name].number)) + " ";
    }
    for (const char* question : {"change", "still"}) {
      // A frame without a comparison gets "-" in place of the number, so every line has the same
      // number of words.
      text += frame[question].kind == mini_json::Kind::kNull
                  ? "- "
                  : std::to_string(static_cast<long long>(frame[question]["changed"].number)) + " ";
    }
    // The range stands last and after a space, a layout that WithRange relies on when it exchanges
    // it.
    figures.push_back(text + (frame.Has("lumaRange") ? frame["lumaRange"].text : "undeclared"));
  }
  return figures;
}

std::vector<std::string> WithRange(std::vector<std::string> figures, const std::string& range) {
  for (std::string& line : figures) {
    // Cuts the line right after its last space and puts `range` there. The argument is taken by
    // value, so the caller's figures stay as they were.
    line.resize(line.rfind(' ') + 1);
    line += range;
  }
  return figures;
}

TEST_F(RoughEdgesTest, LimitedRangeLumaIsExpandedBeforeTheLibrarySeesIt) {
  WriteString("tagged.y4m", MappedClip(Squeezed, " XCOLORRANGE=LIMITED"));
  WriteString("untagged.y4m", MappedClip(Squeezed, ""));
  WriteString("full.y4m", MappedClip(SqueezedAndStretched, " XCOLORRANGE=FULL"));
  const std::vector<std::string> expanded = Figures(RunTool({"watch", "--json", "full.y4m"}));
  const std::vector<std::string> asGiven = Figures(RunTool({"watch", "--json", "untagged.y4m"}));
  ASSERT_EQ(expanded.size(), 6u);
  // The ranges are blanked on both sides so that only the pixel figures are compared. Were they
  // equal, the cases below would pass whether or not the tool expanded anything.
  ASSERT_NE(WithRange(asGiven, ""), WithRange(expanded, "")) << "the range must matter here";

  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> figures;
  };
  // The option outranks the stream's tag: --luma=full leaves the tagged clip as it is, and its
  // answers must then name no range, like those of the untagged clip. With auto and no tag nothing
  // is expanded either.
  const Case cases[] = {
      {{"watch", "--json", "tagged.y4m"}, WithRange(expanded, "limited")},
      {{"watch", "--json", "--luma", "limited", "untagged.y4m"}, WithRange(expanded, "limited")},
      {{"watch", "--json", "--luma=full", "tagged.y4m"}, asGiven},
      {{"watch", "--json", "--luma", "auto", "untagged.y4m"}, asGiven},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 2] + " " + c.args.back());
    EXPECT_EQ(Figures(RunTool(c.args)), c.figures);
  }
  const ToolRun explained = RunTool({"watch", "--explain", "tagged.y4m"});
  EXPECT_EQ(Lines(explained.out).at(1),
            "  luma: limited range 16-235 (the stream's "
            "XCOLORRANGE=LIMITED), expanded to 0-255 before the "
            "analysis");

  // Images say nothing of their range: --luma limited expands them, for every command.
  GreyFrame card = Card();
  GreyFrame squeezed = card;
  GreyFrame stretched = card;
  for (size_t i = 0; i < card.pixels.size(); ++i) {
    squeezed.pixels[i] = Squeezed(card.pixels[i]);
    // Stretched from the squeezed value, not from the original, so that the rounding loss is the
    // one the tool meets when it expands the squeezed file.
    stretched.pixels[i] = Stretched(squeezed.pixels[i]);
  }
  const auto pgm = [](const GreyFrame& frame) {
    return Pgm(frame.width, frame.height, Bytes(frame.pixels.begin(), frame.pixels.end()));
  };
  WriteString("squeezed.pgm", pgm(squeezed));
  WriteString("stretched.pgm", pgm(stretched));
  const ToolRun in = RunTool({"in", "--json", "--luma", "limited", "squeezed.pgm"});
  const ToolRun inExpected = RunTool({"in", "--json", "stretched.pgm"});
  // The two answers differ in the file name and in the lumaRange field, both ahead of "status".
  // From there on they must agree to the last byte.
  const std::string tail = inExpected.out.substr(inExpected.out.find("\"status\""));
  EXPECT_EQ(in.out,
            "{\"command\":\"in\",\"file\":\"squeezed.pgm\",\"lumaRange\":\"limited\"," + tail);
  const ToolRun change =
      RunTool({"change", "--explain", "--luma", "limited", "squeezed.pgm", kDesk});
  EXPECT_EQ(Lines(change.out).at(1),
            "  luma: limited range 16-235 (--luma limited), expanded to "
            "0-255 before the analysis");
}

// ---------------------------------------------------------------------------------------
// Overlay

TEST_F(RoughEdgesTest, TheOverlayIsWrittenInTheFormatItsNameSays) {
  // This PNG is the reference for the size, pixels and piped bytes of all the overlays that
  // follow.
  ASSERT_EQ(RunTool({"in", "--overlay", "boxes.png", kCard}).status, 0);
  GreyFrame png;
  std::string reason;
  ASSERT_TRUE(bizcard_tool::LoadGreyImage("boxes.png", &png, &reason)) << reason;
  struct Case {
    std::string name;
    std::string signature;
  };
  const Case cases[] = {{"boxes.JPG", "\xFF\xD8\xFF"},
                        {"boxes.jpeg", "\xFF\xD8\xFF"},
                        {"boxes.bmp", "BM"},
                        {"mixed.Png", "\x89PNG"}};  // not boxes.Png: Windows would take boxes.png
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = RunTool({"in", "--overlay", c.name, kCard});
    ASSERT_EQ(run.status, 0) << run.err;
    // Compares the first bytes of the file, so a PNG merely named .jpg would be found out. The
    // upper-case and mixed endings show that the case of the letters does not matter.
    EXPECT_EQ(ReadString(c.name).compare(0, c.signature.size(), c.signature), 0);
    GreyFrame picture;
    ASSERT_TRUE(bizcard_tool::LoadGreyImage(c.name, &picture, &reason)) << reason;
    EXPECT_EQ(picture.width, png.width);
    EXPECT_EQ(picture.height, png.height);
    // JPEG is lossy, so for it only the dimensions checked above are held to the PNG.
    if (c.signature != "\xFF\xD8\xFF") {
      EXPECT_EQ(picture.pixels, png.pixels) << "a lossless format holds the same picture";
    }
  }

  // '-' is PNG on standard output, and the answer moves to standard error.
  for (const bool json : {false, true}) {
    std::vector<std::string> args = {"in", "--overlay", "-", kCard};
    // Inserted right after the command's name; behind "--overlay" it would be taken for the output
    // file.
    if (json) {
      args.insert(args.begin() + 1, "--json");
    }
    const ToolRun piped = RunTool(args);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.rawOut, ReadString("boxes.png"));
    EXPECT_EQ(piped.err.rfind(json ? "{\"command\":\"in\"" : kCard + ": 1 (card present)\n", 0), 0u)
        << piped.err;
  }
  // The dash must have been understood as standard output and not as the name of a file to create.
  EXPECT_FALSE(fs::exists("-"));

  // A name of no format the tool writes is refused before anything is read or written.
  for (const std::string name : {"boxes.gif", "boxes", "boxes.png.txt", "-.png/"}) {
    SCOPED_TRACE(name);
    const ToolRun run = RunTool({"in", "--overlay", name, kCard});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Only the start of the message is pinned, up to the quoted name; what comes after may change
    // without touching this test.
    EXPECT_EQ(run.err.rfind("bizcard in: --overlay writes .png, .jpg, .jpeg or .bmp files or "
                            "'-', not '" +
                                name + "'",
                            0),
              0u)
        << run.err;
    EXPECT_FALSE(fs::exists(name));
  }
}

struct Rgb {
  uint8_t r, g, b;
  // The defaulted operator compares all three channels, so a colour has to match exactly, with no
  // tolerance.
  bool operator==(const Rgb&) const = default;
};

// The colours the README gives the boxes, by screening name.
Rgb BoxColour(const std::string& screening) {
  static const std::map<std::string, Rgb> kColours = {
      {"accepted", {0, 230, 60}},       {"too_thin", {230, 40, 40}},
      {"too_small", {255, 140, 0}},     {"spans_view", {255, 0, 255}},
      {"too_large", {150, 90, 40}},     {"too_tall", {0, 220, 220}},
      {"too_sparse", {255, 150, 190}},  {"too_solid", {170, 120, 255}},
      {"not_screened", {160, 160, 160}}};
  // at() throws for a name that is not in the table, so a new screening verdict fails the test
  // until its colour is added here.
  return kColours.at(screening);
}

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int32_t x, int32_t y) const {
    // Rows lie one after another with no padding, three bytes a pixel. Nothing checks x and y, so
    // callers must keep them inside the picture.
    const uint8_t* p =
        &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    return {p[0], p[1], p[2]};
  }
};

// Whether a filled square of `side` pixels in `colour` lies anywhere in the picture: a
// legend's swatch, since the boxes are only outlined.
bool HasSwatch(const Picture& picture, Rgb colour, int32_t side) {
  for (int32_t y = 0; y + side <= picture.height; ++y) {
    for (int32_t x = 0, run = 0; x < picture.width; ++x) {
      // `run` counts the matching pixels in a row that end at x. Once it reaches `side`, the
      // square's top row is known to be filled from x - side + 1 to x, and only the rows below
      // need a look.
      run = picture.At(x, y) == colour ? run + 1 : 0;
      bool filled = run >= side;
      // No access leaves the picture: the outer loop keeps y + side within the height, and a run
      // of `side` pixels means that x - dx is never negative.
      for (int32_t dy = 1; filled && dy < side; ++dy) {
        for (int32_t dx = 0; filled && dx < side; ++dx) {
          filled = picture.At(x - dx, y + dy) == colour;
        }
      }
      if (filled) {
        return true;
      }
    }
  }
  return false;
}

// Whether `text` is drawn in white somewhere, as the font draws it `scale` pixels a unit:
// the only white in an overlay is the legend's text (the frame is dimmed to 3/4).
bool HasText(const Picture& picture, const std::string& text, int32_t scale) {
  std::string copy = text;
  // 300 bytes a character hold four quads of 64 bytes each, and one character more keeps the
  // buffer from being empty. The text is copied since the font function takes a pointer to
  // non-const characters.
  std::vector<char> vertices((copy.size() + 1) * 300);
  const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, vertices.data(),
                                        static_cast<int>(vertices.size()));
  std::vector<std::pair<int32_t, int32_t>> lit;
  for (int q = 0; q < quads; ++q) {
    float a[2];
    float b[2];
    // A quad is four vertices of 16 bytes, each starting with x and y as floats. Bytes 0 and 32
    // are opposite corners, top left and bottom right, so the two describe the whole rectangle.
    std::memcpy(a, vertices.data() + static_cast<size_t>(q) * 64, sizeof a);
    std::memcpy(b, vertices.data() + static_cast<size_t>(q) * 64 + 32, sizeof b);
    // Corners are scaled after conversion to whole font units, so at scale 3 a quad from 2 to 4
    // covers pixels 6 to 11.
    for (auto y = static_cast<int32_t>(a[1]) * scale; y < static_cast<int32_t>(b[1]) * scale; ++y) {
      for (auto x = static_cast<int32_t>(a[0]) * scale; x < static_cast<int32_t>(b[0]) * scale;
           ++x) {
        lit.emplace_back(x, y);
      }
    }
  }
  const Rgb white{255, 255, 255};
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      // The first lit pixel of the text placed here: then all of them.
      const int32_t ox = x - lit[0].first;
      const int32_t oy = y - lit[0].second;
      if (!(picture.At(x, y) == white)) {
        continue;
      }
      bool all = true;
      // Starts at 1 because the pixel at (x, y) stands for the first lit one and is white already.
      // Unlit pixels are not looked at, so a solid white area would match any text that fits in
      // it.
      for (size_t i = 1; all && i < lit.size(); ++i) {
        const int32_t px = ox + lit[i].first;
        const int32_t py = oy + lit[i].second;
        // The bounds come first in the condition, as At does no check of its own and text placed
        // near an edge can reach outside.
        all = px >= 0 && py >= 0 && px < picture.width && py < picture.height &&
              picture.At(px, py) == white;
      }
      if (all) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(RoughEdgesTest, TheOverlayColoursBoxesByVerdictWithALegendAndTheDecidingFigure) {
  WriteString("specks.pgm", SpeckledCardsPgm(Card()));
  struct Case {
    std::string frame;
    int32_t scale;      // legend pixels a font unit: one more for every 1280 columns
    std::string shown;  // the start of the legend's first line
  };
  // By the rule of one more for every 1280 columns, a scale of 3 belongs to a frame 2560 to 3839
  // pixels wide, so the speckled picture tests the enlarged legend and the samples the plain one.
  const Case cases[] = {
      {kCard, 1, "card present: accepted boxes cover 26.4 % of 5 % needed"},
      {kDesk, 1, "no card: stopped at the contrast test"},
      {"specks.pgm", 3, "no card: accepted boxes cover"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    const ToolRun run = RunTool({"in", "--json", "--overlay", "boxes.png", c.frame});
    ASSERT_LE(run.status, 1) << run.err;
    Picture picture;
    ASSERT_TRUE(ReadRgbPng("boxes.png", &picture.width, &picture.height, &picture.rgb));
    EXPECT_TRUE(HasText(picture, c.shown, c.scale)) << c.shown;
    const mini_json::Value figures = ParseLine(run.out);
    const int bandTop = static_cast<int>(figures["bandTop"].number);
    // Every verdict in the frame has its swatch, and some box of it is drawn in its colour
    // (others may be drawn over).
    std::map<std::string, bool> seen;
    for (const mini_json::Value& box : figures["boxes"].items) {
      const std::string& screening = box["screening"].text;
      // The top left corner of a box by the cell rule: left 10 and top 5 lie at column 41, row
      // bandTop + 20. Outlines pass through that pixel, so its colour tells the verdict.
      const Rgb corner = picture.At(1 + 4 * static_cast<int>(box["left"].number),
                                    bandTop + 4 * static_cast<int>(box["top"].number));
      // The entry is created even when the colour does not match, so a verdict whose boxes were
      // all drawn over or left out stays false and is reported below.
      seen[screening] = seen[screening] || corner == BoxColour(screening);
    }
    for (const auto& [screening, drawn] : seen) {
      EXPECT_TRUE(drawn) << "no " << screening << " box in its colour";
      // A swatch is 7 font units on a side: 7 pixels at scale 1 and 21 at scale 3.
      EXPECT_TRUE(HasSwatch(picture, BoxColour(screening), 7 * c.scale)) << screening;
    }
    // Pins how much the loop covered: six different verdicts in the speckled picture, one in the
    // card, and none in the desk, which stops at the contrast test and has no boxes.
    EXPECT_EQ(seen.size(), c.frame == "specks.pgm" ? 6u : c.frame == kCard ? 1u : 0u);
    // The band and the labelling margin always have theirs.
    EXPECT_TRUE(HasSwatch(picture, {40, 120, 255}, 7 * c.scale));
    EXPECT_TRUE(HasSwatch(picture, {255, 210, 0}, 7 * c.scale));
  }
}

}  // namespace
}  // namespace bizcard_test
