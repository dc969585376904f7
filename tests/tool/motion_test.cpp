// motion_test.cpp -- `bizcard motion`: the answers, exit statuses, JSON, --explain, the
// measure's options and the overlay, against the motion measure's own answers
//
// Tests in the NeedsMeasureTest fixture need the measure to tell the painted pairs apart (a
// card laid down moved, a change of light did not); every other test holds whatever the
// measure answers.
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

// Runs the tool's motion command on painted desk frames and checks its exit status, text, JSON,
// overlay and dumps. Most tests first call WritePairs, which leaves the named PGM files that the
// command lines then refer to. Status 0 stands for a change, 1 for a steady pair and 2 for
// trouble, and the tests lean on that throughout. One test also calls the library directly on the
// same pixels and compares its figures with the tool's JSON.
DeskScene WithCard() {
  DeskScene scene;
  scene.card = true;
  return scene;
}

DeskScene Lit(int offset) {
  DeskScene scene = WithCard();
  scene.offset = offset;
  return scene;
}

// The pairs the tests put to the measure, as files: a desk, a card laid on it, the card
// again, the card in more light, a frame of another size and one too small.
void WritePairs() {
  // The default scene is the bare desk; the expected messages rely on its being 640x480.
  WriteString("desk.pgm", PgmFile(PaintDesk({})));
  WriteString("card.pgm", PgmFile(PaintDesk(WithCard())));
  // Painted from the same scene as card.pgm, so tests can expect a steady answer with exact zero
  // figures whatever the measure's thresholds.
  WriteString("again.pgm", PgmFile(PaintDesk(WithCard())));
  // The two offsets straddle the default drift limit of 6 grey levels that --explain prints: 3 is
  // within it, 20 is beyond it.
  WriteString("drift.pgm", PgmFile(PaintDesk(Lit(3))));
  WriteString("lamp.pgm", PgmFile(PaintDesk(Lit(20))));
  DeskScene small;
  small.width = 320;
  small.height = 240;
  WriteString("small.pgm", PgmFile(PaintDesk(small)));
  // Both sides fall below the 64 pixel minimum, the height by just one.
  small.width = 40;
  small.height = 63;
  WriteString("tiny.pgm", PgmFile(PaintDesk(small)));
}

// The two fixtures add nothing to InTempDir. They differ in name so that a gtest filter can run or
// leave out the tests that depend on the measure's verdict.
class MotionCommandTest : public InTempDir {};
class NeedsMeasureTest : public InTempDir {};

// ---------------------------------------------------------------------------------------
// Whatever the measure finds

TEST_F(MotionCommandTest, AnIdenticalPairIsSteadyAndBadPairsAreTroubleWithBothFilesNamed) {
  WritePairs();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  // The split between the streams is part of what is checked: a pair that was read but cannot be
  // judged gets its answer on standard output, while a file that cannot be used is reported on
  // standard error with standard output left empty. Both end with status 2.
  const Case cases[] = {
      {{"card.pgm", "again.pgm"}, 1, "card.pgm vs again.pgm: 0 (steady)\n", ""},
      {{"card.pgm", "small.pgm"},
       2,
       "card.pgm vs small.pgm: cannot judge: sizes of CURRENT and PREVIOUS differ (640x480 and "
       "320x240)\n",
       ""},
      {{"tiny.pgm", "tiny.pgm"},
       2,
       "tiny.pgm vs tiny.pgm: cannot judge: frame smaller than 64 x 64 pixels (40x63)\n",
       ""},
      // Both bad files are named; a good one the measure would refuse is named with them.
      {{"missing.png", "tiny.pgm"},
       2,
       "",
       "bizcard: missing.png: cannot open: No such file or directory\n"
       "bizcard: tiny.pgm: cannot judge: frame smaller than 64 x 64 pixels (40x63)\n"},
      {{"card.pgm", "."}, 2, "", "bizcard: .: is a directory; 'motion' compares two image files\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"motion"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Names the pair in any failure below, since the loop shares the same three expectations
    // between all cases.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  // The bytes of card.pgm are fed in as standard input, so the pair is the steady one again; the
  // answer names that side "-".
  const std::string piped = ReadString("card.pgm");
  EXPECT_EQ(RunTool({"motion", "-", "again.pgm"}, &piped).out, "- vs again.pgm: 0 (steady)\n");
  // One standard input cannot supply two frames, so the pair is refused as a usage error.
  const ToolRun twice = RunTool({"motion", "-", "-"}, &piped);
  EXPECT_EQ(twice.status, 2);
  // rfind with position 0 can match only at the start, so comparing it with 0 is a prefix test. It
  // is used throughout to leave the rest of a message free to change.
  EXPECT_EQ(twice.err.rfind("bizcard motion: '-' (standard input) given for both CURRENT and "
                            "PREVIOUS",
                            0),
            0u)
      << twice.err;
  EXPECT_EQ(
      RunTool({"motion", "card.pgm"}).err.rfind("bizcard motion: needs CURRENT and PREVIOUS", 0),
      0u);
}

TEST_F(MotionCommandTest, JsonCarriesTheStatusTheFiguresAndNullWhereNothingWasJudged) {
  WritePairs();
  const ToolRun run = RunTool({"motion", "--json", "card.pgm", "desk.pgm"});
  // Whether the card counts as moved is left to the measure here, so either verdict passes and
  // only trouble fails. The checks below tie the JSON to whichever status came back.
  EXPECT_TRUE(run.status == 0 || run.status == 1) << run.err;
  const Value doc = ParseJson(run.out);
  EXPECT_EQ(doc["command"].text, "motion");
  EXPECT_EQ(doc["current"].text, "card.pgm");
  EXPECT_EQ(doc["previous"].text, "desk.pgm");
  EXPECT_EQ(doc["status"].text, "judged");
  EXPECT_EQ(doc["answer"].number, run.status == 0 ? 1 : 0);
  // answer and steady must be opposites: steady 1 goes with answer 0.
  EXPECT_EQ(doc["answer"].number, doc["steady"].number == 1 ? 0 : 1);
  for (const char* figure : {"movedShare", "brightnessShift", "gain", "noise"}) {
    // The kind is compared because Value::number is 0 by default, so a null would otherwise look
    // like a real zero. A key that is absent altogether makes operator[] throw, which also fails
    // the test.
    EXPECT_EQ(doc[figure].kind, Kind::kNumber) << figure;
  }
  EXPECT_GE(doc["scale"].number, 1);
  EXPECT_EQ(doc["regions"].items.size(), static_cast<size_t>(doc["regionCount"].number));
  EXPECT_EQ(doc["width"].number, 640);
  EXPECT_EQ(doc["dumpFailure"].text, "none");
  // Six decimals, printed the same way on every build.
  const size_t at = run.out.find("\"gain\":");
  ASSERT_NE(at, std::string::npos);
  // The 7 is the length of "gain": with its quotes and colon. For "gain":1.000000, the slice is
  // the 8 characters up to the comma; the point is at index 1, and 8 - 1 - 1 gives 6 decimals.
  // This needs another field to follow gain, to supply the comma.
  const std::string gain = run.out.substr(at + 7, run.out.find(',', at) - at - 7);
  EXPECT_EQ(gain.size() - gain.find('.') - 1, 6u) << gain;

  // A refused pair still yields a full JSON line: answer stays the number 0, but the figures
  // become null, so that a reader cannot take them for measured zeros.
  const ToolRun tiny = RunTool({"motion", "--json", "tiny.pgm", "tiny.pgm"});
  EXPECT_EQ(tiny.status, 2);
  const Value refused = ParseJson(tiny.out);
  EXPECT_EQ(refused["status"].text, "frame_too_small");
  EXPECT_EQ(refused["answer"].number, 0);
  for (const char* figure :
       {"movedShare", "regionCount", "brightnessShift", "gain", "noise", "scale"}) {
    EXPECT_EQ(refused[figure].kind, Kind::kNull) << figure;
  }
  // An unreadable file is reported in JSON too, with the file at fault named in its own field.
  const ToolRun missing = RunTool({"motion", "--json", "missing.png", "desk.pgm"});
  EXPECT_EQ(ParseJson(missing.out)["status"].text, "error");
  EXPECT_EQ(ParseJson(missing.out)["file"].text, "missing.png");
}

// The JSON carries the library's own figures and regions, from the same pixels.
TEST_F(MotionCommandTest, JsonHoldsTheLibrarysAnswerToAMillionth) {
  // The frames are kept in memory as well as written out, so the library call below works on the
  // pixels the tool reads from the files.
  const GreyFrame current = PaintDesk(WithCard());
  const GreyFrame previous = PaintDesk({});
  WriteString("card.pgm", PgmFile(current));
  WriteString("desk.pgm", PgmFile(previous));
  const Value doc = ParseJson(RunTool({"motion", "--json", "card.pgm", "desk.pgm"}).out);
  const bizcard_frame now = bizcard_packed_frame(current.pixels.data(), 640, 480);
  const bizcard_frame before = bizcard_packed_frame(previous.pixels.data(), 640, 480);
  bizcard_rect regions[BIZCARD_MAX_MOTION_REGIONS];
  bizcard_motion_result result;
  bizcard_motion_result_init(&result);
  // The caller owns the storage for the regions. The capacity tells the library how many fit, and
  // regions_written how many entries of the array may be read afterwards.
  result.regions = regions;
  result.region_capacity = BIZCARD_MAX_MOTION_REGIONS;
  ASSERT_EQ(bizcard_motion(&now, &before, nullptr, &result), BIZCARD_JUDGED);
  EXPECT_EQ(doc["moved"].number, result.moved);
  EXPECT_EQ(doc["steady"].number, result.steady);
  // Rounding to six decimals moves a figure by at most half a unit in the last place, which is
  // 5e-7: 0.1234564 is printed as 0.123456, off by 4e-7.
  EXPECT_NEAR(doc["movedShare"].number, result.moved_share, 5e-7);
  EXPECT_NEAR(doc["brightnessShift"].number, result.brightness_shift, 5e-7);
  EXPECT_NEAR(doc["gain"].number, result.gain, 5e-7);
  EXPECT_NEAR(doc["noise"].number, result.noise, 5e-7);
  EXPECT_EQ(doc["scale"].number, result.scale);
  // An assertion that stops the test, because the loop indexes the parsed list by the library's
  // count and a shorter list would be read past its end.
  ASSERT_EQ(doc["regions"].items.size(), result.regions_written);
  for (size_t i = 0; i < result.regions_written; ++i) {
    const Value& r = doc["regions"].items[i];
    EXPECT_EQ(r["left"].number, regions[i].left) << i;
    EXPECT_EQ(r["top"].number, regions[i].top) << i;
    EXPECT_EQ(r["right"].number, regions[i].right) << i;
    EXPECT_EQ(r["bottom"].number, regions[i].bottom) << i;
  }
}

TEST_F(MotionCommandTest, ExplainNamesTheStatusAreaNoiseBrightnessShareAndScale) {
  WritePairs();
  const ToolRun run = RunTool({"motion", "--explain", "card.pgm", "again.pgm"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.out);
  // Stops here on a wrong count, since the lines are then indexed up to 6.
  ASSERT_EQ(lines.size(), 7u) << run.out;
  EXPECT_EQ(lines[0], "card.pgm vs again.pgm: 0 (steady)");
  EXPECT_EQ(lines[1], "  status: judged: the answer stands");
  EXPECT_EQ(lines[2], "  area: the whole frame (640x480)");
  EXPECT_EQ(lines[3].rfind("  noise: ", 0), 0u) << lines[3];
  // The two frames are identical, so shift and gain can be given to the last digit. Noise and
  // scale are the measure's own, and only their labels are checked.
  EXPECT_EQ(lines[4].rfind("  brightness: +0.00 levels, gain 1.0000; steady allows 6 (--drift)", 0),
            0u)
      << lines[4];
  EXPECT_EQ(lines[5].rfind("  moved: 0.00 % of the area in 0 regions", 0), 0u) << lines[5];
  EXPECT_EQ(lines[6].rfind("  scale: ", 0), 0u) << lines[6];

  // R and B are exclusive, while the explanation prints the last column and row included: 576
  // becomes 575 and 432 becomes 431.
  const ToolRun narrowed =
      RunTool({"motion", "--explain", "--area", "64,48,576,432", "card.pgm", "again.pgm"});
  EXPECT_EQ(Lines(narrowed.out).at(2), "  area: columns 64-575, rows 48-431 (--area)");
  const ToolRun tiny = RunTool({"motion", "--explain", "tiny.pgm", "tiny.pgm"});
  // With nothing measured, the explanation stops after the status; there are no noise, brightness
  // or scale lines.
  EXPECT_EQ(tiny.out,
            "tiny.pgm vs tiny.pgm: cannot judge: frame smaller than 64 x 64 pixels (40x63)\n"
            "  status: frame too small to locate cards in: fewer than 64 rows or columns\n");
}

// The image names in the table are never created, so a complaint about the option rather than a
// missing file shows that the check came first.
TEST_F(MotionCommandTest, TheMeasuresOptionsAreCheckedBeforeAnyFrameIsRead) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The near misses matter most: 10 to 73 is 63 columns, one short of 64, and 100 to 10 gives a
  // negative width that meets the same message. "-1" after --drift has to be read as its value,
  // not as another option. The last four rows use a valid option with the wrong command or without
  // its partner.
  const Case cases[] = {
      {{"motion", "--noise-factor", "0", "a.png", "b.png"},
       "bizcard motion: --noise-factor takes a factor above 0, not '0'"},
      {{"motion", "--noise-factor", "1e2", "a.png", "b.png"},
       "bizcard motion: --noise-factor takes a plain decimal number, not '1e2'"},
      {{"motion", "--min-region", "1.5", "a.png", "b.png"},
       "bizcard motion: --min-region takes a share of the area from 0 to 1, not '1.5'"},
      {{"motion", "--drift", "-1", "a.png", "b.png"},
       "bizcard motion: --drift takes grey levels from 0 to 255, not '-1'"},
      {{"motion", "--drift=256", "a.png", "b.png"},
       "bizcard motion: --drift takes grey levels from 0 to 255, not '256'"},
      {{"motion", "--area", "0,0,100", "a.png", "b.png"},
       "bizcard motion: --area takes four whole pixel numbers L,T,R,B, not '0,0,100'"},
      {{"motion", "--area", "0,0,100,100,5", "a.png", "b.png"},
       "bizcard motion: --area takes four whole pixel numbers L,T,R,B, not '0,0,100,100,5'"},
      {{"motion", "--area", "0,-1,100,100", "a.png", "b.png"},
       "bizcard motion: --area takes four whole pixel numbers L,T,R,B, not '0,-1,100,100'"},
      {{"motion", "--area", "10,0,73,100", "a.png", "b.png"},
       "bizcard motion: --area 10,0,73,100 holds less than 64 x 64 pixels (R - L and B - T)"},
      {{"motion", "--area", "100,0,10,100", "a.png", "b.png"},
       "bizcard motion: --area 100,0,10,100 holds less than 64 x 64 pixels (R - L and B - T)"},
      {{"watch", "--drift", "3", "a.y4m"}, "bizcard watch: --drift goes with --trigger"},
      {{"evaluate", "--area", "0,0,64,64", "l.tsv"}, "bizcard evaluate: --area goes with --motion"},
      {{"in", "--noise-factor", "2", "a.png"},
       "bizcard in: --noise-factor goes with 'motion', 'watch' and 'evaluate'"},
      {{"motion", "--trigger", "a.png", "b.png"},
       "bizcard motion: --trigger goes with 'watch' only"},
  };
  for (const Case& c : cases) {
    ExpectUsageError(c.args, c.err);
  }
  // The edges of the ranges are taken.
  WritePairs();
  // 0 and 255 are the ends of their ranges, and 640,480 is allowed as R,B because those are
  // exclusive. The test checks just the start of the answer, as such settings leave the verdict to
  // the measure.
  const ToolRun taken = RunTool({"motion", "--min-region", "0", "--drift", "255", "--noise-factor",
                                 "0.5", "--area", "0,0,640,480", "card.pgm", "again.pgm"});
  EXPECT_EQ(taken.err, "");
  EXPECT_EQ(taken.out.rfind("card.pgm vs again.pgm: ", 0), 0u) << taken.out;
}

TEST_F(MotionCommandTest, AnAreaOutsideTheFrameCannotBeJudged) {
  WritePairs();
  // The area is large enough to pass the option check, so it can be refused only once the frame's
  // width is known. That makes it a pair that cannot be judged, answered on standard output,
  // rather than a usage error.
  const ToolRun run = RunTool({"motion", "--area", "600,0,700,480", "card.pgm", "again.pgm"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out,
            "card.pgm vs again.pgm: cannot judge: the area columns 600-699, rows 0-479 (--area) "
            "reaches outside the 640x480 frame\n");
  EXPECT_EQ(
      ParseJson(RunTool({"motion", "--json", "--area", "600,0,700,480", "card.pgm", "again.pgm"})
                    .out)["status"]
          .text,
      "bad_area");
}

TEST_F(MotionCommandTest, TheOverlayIsTheCurrentFrameDrawnOnAndNoneForAPairNotLookedAt) {
  WritePairs();
  // A steady pair still gets its overlay; the status 1 is the verdict, not a failure to write.
  ASSERT_EQ(RunTool({"motion", "--overlay", "o.png", "card.pgm", "again.pgm"}).status, 1);
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(ReadRgbPng("o.png", &width, &height, &rgb));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  // The card's middle, dimmed as the other overlays dim the frame.
  const GreyFrame card = PaintDesk(WithCard());
  // Row 240, column 320, three bytes a pixel: the offset is (153600 + 320) * 3 = 461760, the red
  // byte. Dimming is integer arithmetic, so a grey of 201 gives 150.
  EXPECT_EQ(rgb[(240 * size_t{640} + 320) * 3], card.pixels[240 * size_t{640} + 320] * 3 / 4);
  // A narrowed area is outlined in blue along its edge.
  ASSERT_EQ(
      RunTool({"motion", "--overlay", "a.png", "--area", "64,48,576,432", "card.pgm", "again.pgm"})
          .status,
      1);
  ASSERT_TRUE(ReadRgbPng("a.png", &width, &height, &rgb));
  // Column 64 is the area's left edge, and row 240 lies midway between 48 and 432, clear of the
  // corners.
  const size_t edge = (240 * size_t{640} + 64) * 3;
  EXPECT_EQ((std::vector<int>{rgb[edge], rgb[edge + 1], rgb[edge + 2]}),
            (std::vector<int>{40, 120, 255}));

  // The pair is refused before there is anything to draw, so no file may be left behind.
  EXPECT_EQ(RunTool({"motion", "--overlay", "t.png", "tiny.pgm", "tiny.pgm"}).status, 2);
  EXPECT_FALSE(fs::exists("t.png"));
  // With the image on standard output, the answer line moves to standard error to keep the two
  // apart. A PNG begins with the byte 0x89, hence the letters are looked for from index 1.
  const ToolRun piped = RunTool({"motion", "--overlay", "-", "card.pgm", "again.pgm"});
  EXPECT_EQ(piped.rawOut.substr(1, 3), "PNG");
  EXPECT_EQ(piped.err, "card.pgm vs again.pgm: 0 (steady)\n");
}

// ---------------------------------------------------------------------------------------
// With the measure's answers: run these once it tells the painted pairs apart

TEST_F(NeedsMeasureTest, ACardLaidDownMovedAndAChangeOfLightDidNot) {
  WritePairs();
  struct Case {
    const char* current;
    const char* previous;
    int status;
    std::string answer;  // the start of the line after "CURRENT vs PREVIOUS: "
  };
  // Laying the card down and taking it away both count as moved. The drift of 3 levels passes as
  // steady, while the 20 of the lamp gives status 0 for brightness alone. The "+2" prefix leaves
  // the later digits open, so 20.00 and 20.31 both match, but 19.99 would not.
  const Case cases[] = {
      {"card.pgm", "desk.pgm", 0, "1 (moved: "},
      {"desk.pgm", "card.pgm", 0, "1 (moved: "},
      {"drift.pgm", "card.pgm", 1, "0 (steady)"},
      {"lamp.pgm", "card.pgm", 0, "1 (brightness shifted by +2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " vs " + c.previous);
    const ToolRun run = RunTool({"motion", c.current, c.previous});
    EXPECT_EQ(run.status, c.status) << run.out;
    const std::string subject = std::string(c.current) + " vs " + c.previous + ": ";
    EXPECT_EQ(run.out.rfind(subject + c.answer, 0), 0u) << run.out;
  }
  // The card's region, listed under the answer, holds the card's middle.
  const Value doc = ParseJson(RunTool({"motion", "--json", "card.pgm", "desk.pgm"}).out);
  ASSERT_GE(doc["regions"].items.size(), 1u);
  const Value& region = doc["regions"].items[0];
  // 320,240 is the centre of the 640x480 frame, so these four checks bracket the card's middle
  // without fixing the region's exact edges.
  EXPECT_LT(region["left"].number, 320);
  EXPECT_GT(region["right"].number, 320);
  EXPECT_LT(region["top"].number, 240);
  EXPECT_GT(region["bottom"].number, 240);
  const ToolRun text = RunTool({"motion", "card.pgm", "desk.pgm"});
  EXPECT_EQ(Lines(text.out).at(1).rfind("  region 1: columns ", 0), 0u) << text.out;
}

// Each run takes a pair that is answered 1 by default and sets one option that should turn it
// steady, so an option that was parsed but not passed on would show up as status 0. For instance,
// the lamp's 20 levels exceed the default 6 but not the 30 given here.
TEST_F(NeedsMeasureTest, TheOptionsReachTheMeasure) {
  WritePairs();
  // Twenty levels of light are steady when the drift allowed is larger.
  EXPECT_EQ(RunTool({"motion", "--drift", "30", "lamp.pgm", "card.pgm"}).status, 1);
  // A region must cover the whole area to count: the card's does not.
  EXPECT_EQ(RunTool({"motion", "--min-region", "1", "card.pgm", "desk.pgm"}).out,
            "card.pgm vs desk.pgm: 0 (steady)\n");
  // Outside the area examined nothing moved.
  EXPECT_EQ(RunTool({"motion", "--area", "0,0,100,100", "card.pgm", "desk.pgm"}).status, 1);
}

TEST_F(NeedsMeasureTest, TheOverlayOutlinesTheMovedRegionAndDumpsGoWhereAsked) {
  WritePairs();
  ASSERT_EQ(RunTool({"motion", "--overlay", "o.png", "card.pgm", "desk.pgm"}).status, 0);
  // A second run on the same pair supplies the region's coordinates, so the test need not know
  // where the card is painted.
  const Value doc = ParseJson(RunTool({"motion", "--json", "card.pgm", "desk.pgm"}).out);
  ASSERT_GE(doc["regions"].items.size(), 1u);
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(ReadRgbPng("o.png", &width, &height, &rgb));
  const Value& region = doc["regions"].items[0];
  const auto left = static_cast<size_t>(region["left"].number);
  // Halfway down the region's left edge, away from its corners. With top 100 and bottom 300 this
  // is row 200.
  const auto middle = static_cast<size_t>((region["top"].number + region["bottom"].number) / 2);
  const size_t at = (middle * 640 + left) * 3;
  // All three channels are compared, which tells the region's outline from the blue one used for a
  // narrowed area.
  EXPECT_EQ((std::vector<int>{rgb[at], rgb[at + 1], rgb[at + 2]}), (std::vector<int>{255, 70, 40}));

  ASSERT_EQ(RunTool({"motion", "--dumps", "d", "card.pgm", "desk.pgm"}).status, 0);
  // The whole listing is compared, so an extra file in the directory fails the test just as a
  // missing one does.
  EXPECT_EQ(ListFiles("d"),
            (std::vector<std::string>{"motion_difference.bmp", "motion_moved.bmp"}));
}

}  // namespace
}  // namespace bizcard_test
