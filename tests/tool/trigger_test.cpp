// trigger_test.cpp -- `bizcard watch --trigger` and `bizcard evaluate --motion`: the frame
// rate and the times it gives, the trigger's column, JSON, summary, report and exit status, a
// live pipe, the sequence labels and their scores
//
// Tests in the NeedsTriggerTest fixture need the trigger to fire on a card laid on the painted
// desk; every other test holds whatever the trigger answers (a bare desk never fires).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "image_makers.h"
#include "mini_json.h"
#include "read/frame_clock.h"
#include "test_support.h"
#include "tool_checks.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

using bizcard_tool::FrameClock;
using bizcard_tool::FrameRate;
using mini_json::Kind;
using mini_json::Value;

// Copies one painting, so neighbouring frames are identical byte for byte. Later tests count on
// that: the motion measure must find nothing moved between them.
std::vector<GreyFrame> BareDesk(size_t frames) {
  return std::vector<GreyFrame>(frames, PaintDesk({}));
}

// A hand brings a card in, lays it down and leaves: two frames of bare desk, two of the hand
// with the card, then `still` frames of the card lying alone.
std::vector<GreyFrame> Placement(size_t still) {
  // The counts fix the frame numbers other tests write out: 0 and 1 are bare, 2 and 3 carry the
  // hand, and the card lies alone from frame 4. Placement(8) therefore gives 12 frames, 0 to 11,
  // and the labels of the evaluate test start their placement at 4.
  std::vector<GreyFrame> frames = BareDesk(2);
  for (const double x : {180.0, 300.0}) {
    DeskScene scene;
    scene.card = true;
    scene.cardX = x;
    // The hand is tied to the card's x, so both move 120 pixels together between the two frames.
    scene.handX = x + 150;
    scene.handY = 250;
    scene.handRadius = 60;
    frames.push_back(PaintDesk(scene));
  }
  // One painting is repeated here too: the last change of picture is from frame 3 to frame 4, and
  // every later pair is identical.
  DeskScene lying;
  lying.card = true;
  frames.insert(frames.end(), still, PaintDesk(lying));
  return frames;
}

// The trigger's part of each line of `watch --trigger`: "ready at 1200 ms".
std::vector<std::string> TriggerColumns(const std::string& out) {
  // Cuts the text between "  trigger " and the next double space. From "frame 0  in ?  change -
  // still -  trigger empty at 0 ms  desk.y4m#0" it takes "empty at 0 ms"; a frame that cannot be
  // judged gives "?". The order of the frames is kept, so the index in the result is the frame's
  // number as long as each frame line has the column.
  std::vector<std::string> columns;
  for (const std::string& line : Lines(out)) {
    const size_t at = line.find("  trigger ");
    // rfind from position 0 is a starts-with test. It passes over the summary and explanation
    // lines, which also speak of the trigger but do not begin with "frame ".
    if (line.rfind("frame ", 0) == 0 && at != std::string::npos) {
      // The 10 is the length of "  trigger " with its three spaces. If no double space follows,
      // end is npos and substr runs to the end of the line.
      const size_t end = line.find("  ", at + 10);
      columns.push_back(line.substr(at + 10, end - at - 10));
    }
  }
  return columns;
}

// The frames `watch --trigger --json` says the trigger fired at.
std::vector<size_t> FiresOf(const std::string& jsonLines) {
  // Counts a frame as a fire when its state is "ready". The "holding" frames after it do not
  // count, so one fire gives one entry however long the card goes on lying there.
  std::vector<size_t> fires;
  for (const std::string& line : Lines(jsonLines)) {
    const Value v = ParseJson(line);
    // Has is asked first, so an object without a trigger member is passed over before its state is
    // looked up.
    if (v.Has("trigger") && v["trigger"]["state"].text == "ready") {
      fires.push_back(static_cast<size_t>(v["frame"].number));
    }
  }
  return fires;
}

// Both fixtures add nothing to InTempDir. The second name exists so that a googletest filter such
// as NeedsTriggerTest.* can pick or leave out the tests that depend on a fire.
class TriggerTest : public InTempDir {};
class NeedsTriggerTest : public InTempDir {};

// ---------------------------------------------------------------------------------------
// The clock

TEST(FrameClockTest, RatesAreReadAsWrittenAndRefusedOutsideTheirRange) {
  // The two numbers are compared when parsed is true; in the refused rows they are fillers.
  struct Case {
    const char* text;
    bool parsed;
    int64_t numerator;
    int64_t denominator;
  };
  // A rate comes back as a fraction in lowest terms: "0.5" is 5/10 and so 1/2, "50:2" is 25/1,
  // while 2997/100 has nothing to cancel. Zero on either side of the colon, a sign, an exponent or
  // a second point refuses the text. So does 1000000000:1, which fails here already and not in the
  // range check of RateProblem.
  const Case cases[] = {
      {"25", true, 25, 1},
      {"29.97", true, 2997, 100},
      {"30000:1001", true, 30000, 1001},
      {"0.5", true, 1, 2},
      {"50:2", true, 25, 1},
      {".25", true, 1, 4},
      {"0", false, 0, 0},
      {"", false, 0, 0},
      {"1e3", false, 0, 0},
      {"-5", false, 0, 0},
      {"25:0", false, 0, 0},
      {"25:", false, 0, 0},
      {"1000000000:1", false, 0, 0},
      {"2.5.1", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FrameRate rate;
    EXPECT_EQ(bizcard_tool::ParseFrameRate(c.text, &rate), c.parsed);
    if (c.parsed) {
      EXPECT_EQ(rate.numerator, c.numerator);
      EXPECT_EQ(rate.denominator, c.denominator);
    }
  }
  // Both ends of the range are allowed: 1000 a second is exactly 1 ms a frame, and 1:3600 is one
  // frame an hour. At 1001 a second frame 1 would fall at floor(0.999) = 0 ms, the same time as
  // frame 0. An unset rate, 0:0, has a reason of its own.
  EXPECT_EQ(bizcard_tool::RateProblem({1000, 1}), "");
  EXPECT_EQ(bizcard_tool::RateProblem({1001, 1}),
            "1001 frames a second is faster than 1000: two frames would share a millisecond");
  EXPECT_EQ(bizcard_tool::RateProblem({1, 3600}), "");
  EXPECT_EQ(bizcard_tool::RateProblem({1, 3601}),
            "1:3601 frames a second is slower than one frame in 3600 seconds");
  EXPECT_EQ(bizcard_tool::RateProblem({0, 0}), "no frame rate");
}

TEST(FrameClockTest, TimesComeFromTheIndexWithoutDriftAndARateTakesOverWhereItStarts) {
  // The indices may jump, here from 3 to 29970, since each time is worked out from the index and
  // not from the frame before. Frame 29970 is 29970 * 1001 / 30 = 999999 ms exactly; adding up a
  // rounded 33 ms a frame would give 989010.
  FrameClock clock;
  int64_t ms = -1;
  const FrameRate ntsc{30000, 1001};
  // floor(i * 1000 * 1001 / 30000): the thousandth of a frame never adds up.
  const std::pair<int64_t, int64_t> times[] = {
      {0, 0}, {1, 33}, {2, 66}, {3, 100}, {29970, 999999}, {1000000000, 33366666666}};
  for (const auto& [index, expected] : times) {
    ASSERT_TRUE(bizcard_tool::FrameTimeMs(&clock, ntsc, index, &ms));
    EXPECT_EQ(ms, expected) << index;
  }
  // A new rate must not be applied back to frame 0: at 50 a second frame 10 would then fall at 200
  // ms, behind the 360 ms already given for frame 9. The clock keeps the point where the rate
  // changed, 400 ms at frame 10, and counts on from there: 400 + 2 * 20 = 440 for frame 12.
  FrameClock changing;
  ASSERT_TRUE(bizcard_tool::FrameTimeMs(&changing, {25, 1}, 9, &ms));
  EXPECT_EQ(ms, 360);
  ASSERT_TRUE(bizcard_tool::FrameTimeMs(&changing, {50, 1}, 10, &ms));
  EXPECT_EQ(ms, 400);  // where 25 a second puts frame 10, then 20 ms a frame
  ASSERT_TRUE(bizcard_tool::FrameTimeMs(&changing, {50, 1}, 12, &ms));
  EXPECT_EQ(ms, 440);
  FrameClock slow;
  // 2^62 frames of 3600000 ms each do not fit in 64 bits. The call must answer false instead of
  // giving a wrapped time.
  EXPECT_FALSE(bizcard_tool::FrameTimeMs(&slow, {1, 3600}, int64_t{1} << 62, &ms));
}

// ---------------------------------------------------------------------------------------
// `watch --trigger`: times, columns and exits, whatever the trigger answers

TEST_F(TriggerTest, TheFTagIsReadAndANonsenseRateIsABadHeader) {
  // Cmono has one byte a pixel, so 64 * 64 bytes are the whole frame. The count must match the W
  // and H written below, or the accepted tags would fail for another reason.
  const std::string frame = "FRAME\n" + std::string(64 * 64, '\x30');
  struct Case {
    const char* tag;
    std::string err;  // "" when the stream is taken
  };
  // A zero is taken on both sides together, as 0:0, and refused on one side alone.
  const Case cases[] = {
      {"F25:1", ""},
      {"F30000:1001", ""},
      {"F0:0", ""},  // the format's "unknown"
      {"F25", "frame rate 'F25'"},
      {"F25:0", "frame rate 'F25:0'"},
      {"F0:1", "frame rate 'F0:1'"},
      {"Fx:1", "frame rate 'Fx:1'"},
      {"F1234567890:1", "frame rate 'F1234567890:1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    WriteString("s.y4m", std::string("YUV4MPEG2 W64 H64 ") + c.tag + " Cmono\n" + frame);
    // The command is `locate`, which asks nothing of the trigger: a bad tag is refused when the
    // stream's header is read, with status 2, whether or not the rate would be used.
    const ToolRun run = RunTool({"locate", "s.y4m"});
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
      continue;
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "bizcard: s.y4m: bad YUV4MPEG2 header: " + c.err +
                           " (F followed by NUM:DEN, frames a second, both above 0; F0:0 when "
                           "unknown)\n");
  }
}

// Covers the places a rate can come from, the stream's tag or --fps, and then the sources that
// have neither or whose tag is out of range. The refusals must come with status 2 and before a
// line with a trigger column is printed.
TEST_F(TriggerTest, EachFrameIsTimedByTheStreamsRateOrFpsAndARunWithoutOneIsRefused) {
  WriteString("pal.y4m", MonoY4m(BareDesk(3), "25:1"));
  WriteString("ntsc.y4m", MonoY4m(BareDesk(4), "30000:1001"));
  // An empty rate leaves the stream without a usable one, as the refusal for bare.y4m below shows.
  // The 2000:1 of fast.y4m is a well-formed tag; it is the trigger's clock that cannot use it.
  WriteString("bare.y4m", MonoY4m(BareDesk(2), ""));
  WriteString("fast.y4m", MonoY4m(BareDesk(2), "2000:1"));
  WriteString("desk.pgm", PgmFile(PaintDesk({})));
  std::filesystem::create_directory("frames");
  for (const char* name : {"frames/a.pgm", "frames/b.pgm"}) {
    WriteString(name, PgmFile(PaintDesk({})));
  }
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> columns;
  };
  // --fps wins over the tag: pal.y4m steps by 100 ms at 10 a second, not by its own 40. It also
  // gives a directory its times and makes fast.y4m usable. In the last case frames 0 to 2 run at
  // 40 ms, so frame 3, the first of ntsc.y4m, falls at 120; from there 120 + 33.37 gives 153, then
  // 186.7 gives 186 and 220.1 gives 220.
  const Case cases[] = {
      {{"pal.y4m"}, {"empty at 0 ms", "empty at 40 ms", "empty at 80 ms"}},
      {{"ntsc.y4m"}, {"empty at 0 ms", "empty at 33 ms", "empty at 66 ms", "empty at 100 ms"}},
      {{"--fps", "10", "pal.y4m"}, {"empty at 0 ms", "empty at 100 ms", "empty at 200 ms"}},
      {{"--fps", "4", "frames"}, {"empty at 0 ms", "empty at 250 ms"}},
      {{"--fps", "25", "fast.y4m"}, {"empty at 0 ms", "empty at 40 ms"}},
      // Another source takes over the clock where the one before leaves it.
      {{"pal.y4m", "ntsc.y4m"},
       {"empty at 0 ms", "empty at 40 ms", "empty at 80 ms", "empty at 120 ms", "empty at 153 ms",
        "empty at 186 ms", "empty at 220 ms"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"watch", "--trigger"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args.back());
    const ToolRun run = RunTool(args);
    EXPECT_EQ(TriggerColumns(run.out), c.columns) << run.out << run.err;
    // Stderr may hold other messages; it is held to say nothing of a frame rate.
    EXPECT_FALSE(Contains(run.err, "frame rate")) << run.err;
  }
  struct Refusal {
    std::vector<std::string> args;
    std::string err;
  };
  // A directory is refused under its own name, while a stream is refused at its first frame, hence
  // the "#0".
  const Refusal refusals[] = {
      {{"frames"},
       "bizcard: frames: --trigger needs --fps for a directory of images: they declare no frame "
       "rate\n"},
      {{"desk.pgm"},
       "bizcard: desk.pgm: no frame rate for the trigger's clock: the frame's source declares "
       "none (a stream's F tag); give --fps\n"},
      {{"bare.y4m"},
       "bizcard: bare.y4m#0: no frame rate for the trigger's clock: the frame's source declares "
       "none (a stream's F tag); give --fps\n"},
      {{"fast.y4m"},
       "bizcard: fast.y4m#0: the stream's frame rate F2000:1 gives no frame times (2000 frames a "
       "second is faster than 1000: two frames would share a millisecond); give --fps\n"},
  };
  for (const Refusal& r : refusals) {
    std::vector<std::string> args = {"watch", "--trigger"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    SCOPED_TRACE(r.args[0]);
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, r.err);
    EXPECT_TRUE(TriggerColumns(run.out).empty()) << run.out;
  }
  // Without --trigger the same sources are watched as ever.
  EXPECT_EQ(RunTool({"watch", "bare.y4m"}).err, "");
  // The control for the columns above: without the option the word does not appear at all.
  EXPECT_FALSE(Contains(RunTool({"watch", "pal.y4m"}).out, "trigger"));
}

// The named inputs are not created by this test. Opening one first would bring an error about the
// file in place of the usage error expected here.
TEST_F(TriggerTest, FpsIsCheckedBeforeAnyFrameIsRead) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // "fast" and "0" fail the parsing and share one message. 1500 parses and then fails the range,
  // so its message ends in the reason RateProblem gives. The last three rows hold each option to
  // its own command.
  const Case cases[] = {
      {{"watch", "--fps", "25", "a.y4m"}, "bizcard watch: --fps goes with --trigger"},
      {{"watch", "--trigger", "--fps", "fast", "a.y4m"},
       "bizcard watch: --fps takes frames a second as a plain decimal number or NUM:DEN, not "
       "'fast'"},
      {{"watch", "--trigger", "--fps", "0", "a.y4m"},
       "bizcard watch: --fps takes frames a second as a plain decimal number or NUM:DEN, not '0'"},
      {{"watch", "--trigger", "--fps", "1500", "a.y4m"},
       "bizcard watch: --fps 1500: 1500 frames a second is faster than 1000: two frames would "
       "share a millisecond"},
      {{"in", "--fps", "25", "a.png"}, "bizcard in: --fps goes with 'watch' only"},
      {{"evaluate", "--trigger", "l.tsv"}, "bizcard evaluate: --trigger goes with 'watch' only"},
      {{"watch", "--motion", "a.y4m"}, "bizcard watch: --motion goes with 'evaluate' only"},
  };
  for (const Case& c : cases) {
    ExpectUsageError(c.args, c.err);
  }
}

TEST_F(TriggerTest, ABareDeskNeverFiresAndTheExitIsWatchsOwn) {
  // At 10 frames a second frame i falls at i * 100 ms, which is where the 0, 100 and 200 ms below
  // come from.
  WriteString("desk.y4m", MonoY4m(BareDesk(3), "10:1"));
  const ToolRun run = RunTool({"watch", "--trigger", "desk.y4m"});
  // 480 rows: the band-based answers cannot be judged, so the run is trouble as without it.
  EXPECT_EQ(run.status, RunTool({"watch", "desk.y4m"}).status);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(Lines(run.out).at(0),
            "frame 0  in ?  change -  still -  trigger empty at 0 ms  desk.y4m#0");
  // The newlines on both sides pin the text to a whole line, indentation included.
  EXPECT_TRUE(Contains(run.out, "\n  the trigger never fired\n")) << run.out;

  const ToolRun json = RunTool({"watch", "--trigger", "--json", "desk.y4m"});
  const std::vector<std::string> objects = Lines(json.out);
  // Three frame objects and the summary, which comes last. objects[2] is therefore the last frame
  // and objects[3] the summary.
  ASSERT_EQ(objects.size(), 4u) << json.out;
  const Value frame = ParseJson(objects[2]);
  const Value& trigger = frame["trigger"];
  EXPECT_EQ(trigger["status"].text, "judged");
  EXPECT_EQ(trigger["timeMs"].number, 200);
  EXPECT_EQ(trigger["state"].text, "empty");
  EXPECT_FALSE(trigger["restarted"].boolean);
  // With no card seen the member is still there, as null, and the figures below are still numbers.
  // Their values are left open and just the kind is held.
  EXPECT_EQ(trigger["card"].kind, Kind::kNull);
  EXPECT_EQ(trigger["fired"].number, 0);
  for (const char* figure : {"cardCount", "steadyMs", "movedShare", "brightnessShift"}) {
    EXPECT_EQ(trigger[figure].kind, Kind::kNumber) << figure;
  }
  EXPECT_EQ(ParseJson(objects[3])["summary"]["triggerFires"].items.size(), 0u);

  const ToolRun explained = RunTool({"watch", "--trigger", "--explain", "desk.y4m"});
  EXPECT_TRUE(Contains(explained.out, "\n  trigger: empty at 100 ms\n    status: judged: "))
      << explained.out;
  EXPECT_TRUE(Contains(explained.out, "\n    steady for ")) << explained.out;
}

// Joins two sources of different size in one run. The size change at frame 2 makes the trigger
// start over, while the clock carries on.
TEST_F(TriggerTest, ATooSmallFrameCannotBeJudgedAndALargerOneStartsTheTriggerOver) {
  DeskScene small;
  small.width = 320;
  small.height = 240;
  WriteString("small.y4m", MonoY4m(std::vector<GreyFrame>(2, PaintDesk(small)), "10:1"));
  WriteString("large.y4m", MonoY4m(BareDesk(2), "10:1"));
  // Both sides are now below 64, the height by a single pixel, so the refusal is tried right at
  // its edge.
  small.width = 40;
  small.height = 63;
  WriteString("tiny.y4m", MonoY4m({PaintDesk(small)}, "10:1"));
  const ToolRun run = RunTool({"watch", "--trigger", "--json", "small.y4m", "large.y4m"});
  const std::vector<std::string> objects = Lines(run.out);
  // Two frames from each stream and the summary.
  ASSERT_EQ(objects.size(), 5u) << run.out;
  // Frame 1 has the size of frame 0, so nothing starts over there; frame 2 is the first large one.
  EXPECT_FALSE(ParseJson(objects[1])["trigger"]["restarted"].boolean);
  EXPECT_TRUE(ParseJson(objects[2])["trigger"]["restarted"].boolean);
  // Frame numbers and times run on over both sources: frame 2 is at 2 * 100 = 200 ms, not back at
  // 0, although the trigger has begun again.
  EXPECT_EQ(ParseJson(objects[2])["trigger"]["timeMs"].number, 200);

  const ToolRun tiny = RunTool({"watch", "--trigger", "tiny.y4m"});
  EXPECT_EQ(tiny.status, 2);
  EXPECT_TRUE(Contains(tiny.out, "  trigger ?  tiny.y4m#0\n")) << tiny.out;
  EXPECT_TRUE(Contains(tiny.out,
                       "\n  trigger: cannot judge: frame smaller than 64 x 64 pixels "
                       "(40x63)\n"))
      << tiny.out;
  EXPECT_EQ(ParseJson(Lines(RunTool({"watch", "--trigger", "--json", "tiny.y4m"}).out)
                          .at(0))["trigger"]["status"]
                .text,
            "frame_too_small");
}

// The report is checked by the ids, classes and script text the page is built from, so a change to
// its markup must be made here as well.
TEST_F(TriggerTest, TheReportHasABandOfStatesAndSaysWhenTheTriggerNeverFired) {
  WriteString("desk.y4m", MonoY4m(BareDesk(3), "10:1"));
  EXPECT_EQ(RunTool({"watch", "--trigger", "--report", "r.html", "desk.y4m"}).err, "");
  const std::string page = ReadString("r.html");
  EXPECT_TRUE(Contains(page, "data-band=\"trigger\"")) << page.substr(0, 3000);
  EXPECT_TRUE(Contains(page, "class=\"band t-empty\""));
  EXPECT_TRUE(Contains(page, "id=\"trigger-legend\""));
  EXPECT_TRUE(Contains(page, "id=\"no-fires\""));
  // The page's script lists the bands by name, with the trigger's as the fourth and last.
  EXPECT_TRUE(Contains(page, "var names = [\"card\", \"change\", \"still\", \"trigger\"];"));
  // The same stream without --trigger must have no such band; otherwise the checks above would
  // also pass on a page that carries it in every run.
  RunTool({"watch", "--report", "plain.html", "desk.y4m"});
  EXPECT_FALSE(Contains(ReadString("plain.html"), "data-band=\"trigger\""));
}

// A frame written into the pipe is answered before the next one is written: the trigger's
// state reaches a live feed at once.
TEST_F(TriggerTest, ALivePipeIsAnsweredFrameByFrame) {
  BIZCARD_SKIP_ON_WINDOWS("a pipe held open between the frames");
  const std::string stream = MonoY4m(BareDesk(3), "10:1");
  // The header's length with its newline, so the first "FRAME" starts at this offset.
  const size_t header = stream.find('\n') + 1;
  // "FRAME\n" is 6 bytes and the grey picture 640 * 480, together 307206. Frame i starts at header
  // + i * frameBytes, which holds as long as PaintDesk({}) paints 640 x 480.
  const size_t frameBytes = 6 + size_t{640} * 480;
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  // Pending stdio output is written out before the fork, so the child does not start with its own
  // copy of it.
  std::fflush(nullptr);
  const pid_t tool = fork();
  // The child becomes the tool, with the pipe as its stdin and out.txt as its stdout.
  if (tool == 0) {
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(input[0], 0);
    dup2(out, 1);
    // The child must give up its copy of the write end. If the tool kept it, its own input would
    // stay open and it would not see the end of the stream.
    close(input[1]);
    execl(BIZCARD_TOOL_PATH, BIZCARD_TOOL_PATH, "watch", "--trigger", "-",
          static_cast<char*>(nullptr));
    // Reached if execl fails. _exit ends the child at once, so it does not go on running the tests
    // as a second process.
    _exit(127);
  }
  // With the parent's copy of the read end gone, the tool is the one reader left. Otherwise a
  // write after the tool's death could wait on a full pipe instead of failing.
  close(input[0]);
  const auto send = [&](size_t from, size_t bytes) {
    // A frame can be larger than the pipe holds and write may take fewer bytes than asked, so the
    // loop goes on from where the last write stopped. ASSERT_GT on failure leaves this lambda, not
    // the test.
    for (size_t done = 0; done < bytes;) {
      const ssize_t put = write(input[1], stream.data() + from + done, bytes - done);
      ASSERT_GT(put, 0);
      done += static_cast<size_t>(put);
    }
  };
  // Reads the output file afresh on each call, since the tool is still adding to it.
  const auto frameLines = [] {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(ReadString("out.txt"))) {
      if (line.rfind("frame ", 0) == 0) {
        lines.push_back(line);
      }
    }
    return lines;
  };
  // Looks every 10 ms for at most 30 seconds and returns the count it then finds. A tool that
  // holds its lines back makes the comparison fail with the real number in place of hanging the
  // test.
  const auto waitForLines = [&](size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (frameLines().size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return frameLines().size();
  };
  // The header goes alone, so each later write is exactly one frame.
  send(0, header);
  for (size_t i = 0; i < 3; ++i) {
    send(header + i * frameBytes, frameBytes);
    // The line comes while the pipe is still open and the next frame unwritten.
    EXPECT_EQ(waitForLines(i + 1), i + 1) << "frame " << i;
  }
  // Closing the write end is what ends the stream. It must come before waitpid, or the tool would
  // wait for more input and the test for the tool.
  close(input[1]);
  int status = 0;
  waitpid(tool, &status, 0);
  const std::vector<std::string> lines = frameLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "frame 2  in ?  change -  still -  trigger empty at 200 ms  stdin#2");
}

// ---------------------------------------------------------------------------------------
// The labels of sequences

std::string SequenceHeader() {
  // The columns are in the order in which SequenceLabels writes its fields; the two must change
  // together.
  return "sequence\ttime\timage\tprevious\tchange\tstill\tplacement\ttake\n";
}

TEST_F(TriggerTest, ASequenceFileIsCheckedLineByLine) {
  WriteString("d.pgm", PgmFile(PaintDesk({})));
  const std::string h = SequenceHeader();
  struct Case {
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"sequence\timage\tcard\ns\td.pgm\tno\n",
       "line 1: the header names sequence without time or time without sequence"},
      {"image\tcard\tplacement\nd.pgm\tno\t1\n",
       "line 1: placement and take need the sequence and time columns"},
      {h + "s\t0\td.pgm\t-\t-\t-\t-\t-\n-\t40\td.pgm\td.pgm\tno\tyes\t-\t-\n",
       "line 3: no sequence named"},
      {h + "s\t0.5\td.pgm\t-\t-\t-\t-\t-\n",
       "line 2: time must be whole milliseconds, at most 15 digits (not '0.5')"},
      {h + "s\t0\td.pgm\t-\t-\t-\t0\t-\n",
       "line 2: placement must be a number from 1 or - (not '0')"},
      {h + "s\t0\td.pgm\t-\t-\t-\t1\tmaybe\n", "line 2: take must be yes or - (not 'maybe')"},
      {h + "s\t0\td.pgm\t-\t-\t-\t-\tyes\n", "line 2: take is yes outside a placement"},
      {h + "s\t0\td.pgm\td.pgm\tno\tyes\t-\t-\n",
       "line 2: a sequence's first frame has no previous (-)"},
      {h + "s\t0\td.pgm\t-\t-\t-\t-\t-\ns\t40\td.pgm\tx.pgm\tno\tyes\t-\t-\n",
       "line 3: previous must be the image of the line before, 'd.pgm'"},
      {h + "s\t40\td.pgm\t-\t-\t-\t-\t-\ns\t40\td.pgm\td.pgm\tno\tyes\t-\t-\n",
       "line 3: time 40 is not later than 40 on the line before"},
      {h + "s\t0\td.pgm\t-\t-\t-\t-\t-\nt\t0\td.pgm\t-\t-\t-\t-\t-\ns\t0\td.pgm\t-\t-\t-\t-\t-\n",
       "line 4: sequence 's' resumes after another: its lines must follow one another"},
      {h + "s\t0\td.pgm\t-\t-\t-\t1\t-\ns\t40\td.pgm\td.pgm\tno\tyes\t-\t-\n"
           "s\t80\td.pgm\td.pgm\tno\tyes\t1\t-\n",
       "line 4: placement 1 resumes after other frames: a placement is one run of frames, and a "
       "new one takes a new number"},
      {h + "s\t0\td.pgm\t-\t-\t-\t1\tyes\ns\t40\td.pgm\td.pgm\tno\tyes\t1\tyes\n",
       "line 3: placement 1 has a second take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    WriteString("seq.tsv", c.text);
    const ToolRun run = RunTool({"evaluate", "seq.tsv"});
    EXPECT_EQ(run.status, 2);
    // One bad line refuses the whole file: nothing is scored or printed to stdout before the
    // error.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "bizcard: seq.tsv: " + c.reason + "\n");
  }
}

// "f12.pgm": the frames of a labelled sequence. (Appended piece by piece, which keeps clear of
// GCC 12's false -Wrestrict alarm on "literal" + std::string.)
std::string FrameFile(size_t index) {
  std::string name = "f";
  name += std::to_string(index);
  name += ".pgm";
  return name;
}

// Labels a sequence's frames, all named f0.pgm, f1.pgm, ...: `placement` and `take` by frame
// (0 and false for "-"), change yes where `changed` says so.
std::string SequenceLabels(const std::string& name, size_t frames, int64_t periodMs,
                           const std::vector<int>& placement, const std::vector<bool>& take,
                           const std::vector<bool>& changed) {
  // The vectors may be shorter than the sequence: a missing entry counts as 0 or false. {}
  // therefore means no placements, no takes or no changes.
  std::string text;
  for (size_t i = 0; i < frames; ++i) {
    const std::string image = FrameFile(i);
    const std::string previous = i == 0 ? "-" : FrameFile(i - 1);
    // The first frame has nothing before it, so previous, change and still are all "-" there, even
    // if changed[0] is true.
    const bool pair = i > 0;
    const bool change = pair && i < changed.size() && changed[i];
    // Still is written as the opposite of change. Frame 1 of "s" at 100 ms a frame with changed
    // {false, true} gives, tabs shown as spaces: s 100 f1.pgm f0.pgm yes no - -.
    text += name + "\t" + std::to_string(static_cast<int64_t>(i) * periodMs) + "\t" + image + "\t" +
            previous + "\t" + (pair ? (change ? "yes" : "no") : "-") + "\t" +
            (pair ? (change ? "no" : "yes") : "-") + "\t" +
            (i < placement.size() && placement[i] > 0 ? std::to_string(placement[i]) : "-") + "\t" +
            (i < take.size() && take[i] ? "yes" : "-") + "\n";
  }
  return text;
}

// The position in the vector becomes the file name, so the frames must be written in the order
// SequenceLabels numbers them. A second call overwrites f0.pgm and the following files.
void WriteFrames(const std::vector<GreyFrame>& frames) {
  for (size_t i = 0; i < frames.size(); ++i) {
    WriteString(FrameFile(i), PgmFile(frames[i]));
  }
}

TEST_F(TriggerTest, APlacementOnABareDeskIsMissedWithWhatTheTriggerAnsweredInstead) {
  // Six identical frames make five pairs, which is the 5 in the motion figures below.
  WriteFrames(BareDesk(6));
  // Labelled as if a card lay there from frame 2: the trigger never fires on a bare desk.
  WriteString("seq.tsv",
              SequenceHeader() + SequenceLabels("bare", 6, 100, {0, 0, 1, 1, 1, 1},
                                                {false, false, false, false, false, true}, {}));
  const ToolRun run = RunTool({"evaluate", "seq.tsv"});
  // Status 1 means the file was read and judged but the labels and the answers disagree; a file
  // that cannot be used gives 2.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Contains(run.out,
                       "\ntrigger: when to take the picture?\n"
                       "  1 sequence, 6 frames, 1 placement with a take\n"
                       "  fired once: 0 of 1, missed 1, extra fires 0, fires while "
                       "moving 0\n"
                       "  frames from a placement's first to its fire: none fired once\n"))
      << run.out;
  // The placement covers frames 2 to 5, so four frames are counted, and both the trigger's states
  // and the locator's answers are given for all four.
  EXPECT_TRUE(Contains(run.out,
                       "\n1 trigger disagreement:\n  bare: placement 1 (frames 2-5, take "
                       "at 5) missed: empty in 4; the locator found no card in 4 of 4 "
                       "frames\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "\nthe trigger disagrees with 1 of 1 sequences\n")) << run.out;
  // Identical frames: the measure calls each pair steady, as labelled; the comparisons that
  // need 938 rows cannot judge them, and with the measure beside them that is one line.
  EXPECT_TRUE(Contains(run.out, "\nthe motion measure agrees with all 5 pairs\n")) << run.out;
  // Ten is five pairs times two questions, change and still, each beyond judging on 480 rows.
  EXPECT_TRUE(Contains(run.out,
                       "\n10 disagreements:\n  and 10 answers that cannot be judged on "
                       "frames shorter than 938 rows (the motion part below judges "
                       "their pairs)\n"))
      << run.out;

  const Value doc = ParseJson(RunTool({"evaluate", "--json", "seq.tsv"}).out);
  EXPECT_FALSE(doc["trigger"]["agree"].boolean);
  EXPECT_EQ(doc["trigger"]["missed"].number, 1);
  // With no placement fired once there is no time to settle to measure, so the member is null and
  // not 0.
  EXPECT_EQ(doc["trigger"]["settleFrames"].kind, Kind::kNull);
  const Value& score = doc["trigger"]["sequenceScores"].items.at(0);
  EXPECT_EQ(score["name"].text, "bare");
  EXPECT_EQ(score["placements"].items.at(0)["take"].number, 5);
  EXPECT_EQ(score["problems"].items.size(), 1u);
  EXPECT_TRUE(doc["motion"]["agree"].boolean);
  EXPECT_EQ(doc["motion"]["pairs"].number, 5);
  // All five pairs are labelled still, and the measure says yes to each. The comparison below gets
  // the same five pairs and can judge none of them.
  EXPECT_EQ(doc["motion"]["still"]["motion"]["expectedYes"]["yes"].number, 5);
  // bizcard_still needs 938 rows: beside the measure it cannot judge these.
  EXPECT_EQ(doc["motion"]["still"]["comparison"]["expectedYes"]["cannotJudge"].number, 5);
  // Item 0 is the first frame and has no previous, so there is no motion to report; item 1 is the
  // first pair.
  EXPECT_EQ(doc["items"].items[0]["motion"].kind, Kind::kNull);
  EXPECT_EQ(doc["items"].items[1]["motion"]["still"]["answered"].text, "yes");
  EXPECT_EQ(doc["items"].items[1]["motion"]["still"]["comparison"].text, "cannotJudge");
  EXPECT_EQ(doc["items"].items[3]["trigger"]["state"].text, "empty");
}

// Without --motion evaluate prints what it printed before; with it, the same first and the
// measure's part after it.
TEST_F(TriggerTest, TheMotionPartFollowsAnOutputThatStaysAsItWas) {
  const std::string labels = kSamples + "/labels.tsv";
  const ToolRun before = RunTool({"evaluate", labels});
  const ToolRun with = RunTool({"evaluate", "--motion", labels});
  // Must hold before the cut below: substr throws if its start lies past the end of the string.
  ASSERT_GE(with.out.size(), before.out.size());
  EXPECT_EQ(with.out.substr(0, before.out.size()), before.out);
  const std::string part = with.out.substr(before.out.size());
  // Comparing with 0 holds the motion part to begin right where the earlier output ends, with
  // nothing in between.
  EXPECT_EQ(part.rfind("\nmotion: what moved from previous to image, beyond noise and light?\n"
                       "  3 pairs labelled, ",
                       0),
            0u)
      << part;
  EXPECT_TRUE(Contains(part, "\ntrigger: when to take the picture?\n  no sequence labelled\n"))
      << part;
  const Value plainJson = ParseJson(RunTool({"evaluate", "--json", labels}).out);
  const Value motionJson = ParseJson(RunTool({"evaluate", "--json", "--motion", labels}).out);
  EXPECT_FALSE(plainJson.Has("motion"));
  EXPECT_FALSE(plainJson["items"].items[7].Has("motion"));
  // Compares the kind of each member and not its value. Items and agree are left out of the loop.
  for (const auto& [name, value] : plainJson.members) {
    if (name != "items" && name != "agree") {
      EXPECT_EQ(motionJson[name].kind, value.kind) << name;
    }
  }
  // Three of the samples have a previous image. Item 0 is not one of them and gets null; item 7
  // is, and is looked at more closely below.
  EXPECT_EQ(motionJson["motion"]["pairs"].number, 3);
  EXPECT_EQ(motionJson["items"].items[0]["motion"].kind, Kind::kNull);
  // The samples label no sequence, so their items carry no trigger member even with --motion.
  EXPECT_FALSE(motionJson["items"].items[7].Has("trigger"));
  // The samples are 960 rows: both the measure and the scan band's comparisons judge them.
  EXPECT_EQ(motionJson["items"].items[7]["motion"]["change"]["comparison"].text, "yes");

  // Two identical frames labelled changed: the measure's disagreement has its frames.
  WriteFrames(BareDesk(2));
  // Frame 1 is labelled changed and not still, though its picture equals frame 0, so the measure
  // must contradict both labels. --motion is not given below: the labelled sequence brings the
  // motion part by itself.
  WriteString("seq.tsv", SequenceHeader() + SequenceLabels("s", 2, 100, {}, {}, {false, true}));
  const ToolRun report = RunTool({"evaluate", "--report", "e.html", "seq.tsv"});
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.err, "");
  const std::string page = ReadString("e.html");
  EXPECT_TRUE(Contains(page, "<h2>motion: what moved from previous to image?</h2>"));
  EXPECT_TRUE(Contains(page, "id=\"trigger-counts\""));
  EXPECT_TRUE(Contains(page, "id=\"motion-verdict\""));
  EXPECT_TRUE(Contains(page,
                       "<p class=\"why\" data-question=\"motion\"><b>motion</b><br>not "
                       "changed, expected yes<br>still, expected no<br>nothing moved"))
      << page.substr(page.find("disagreements"), 2000);
  EXPECT_TRUE(Contains(page,
                       "<article class=\"disagreement\" data-line=\"3\"><div "
                       "class=\"thumbs\"><figure class=\"thumb\""));
}

// ---------------------------------------------------------------------------------------
// With the trigger's fires: run these once it fires on the painted card

TEST_F(NeedsTriggerTest, ACardLaidDownFiresOnceAndTheReportShowsIt) {
  // Twelve frames at 100 ms each, with the card lying alone from frame 4, at 400 ms.
  WriteString("put.y4m", MonoY4m(Placement(8), "10:1"));
  const ToolRun run = RunTool({"watch", "--trigger", "put.y4m"});
  // The band-based answers cannot be judged on 480 rows; the fire decides the exit all the same.
  EXPECT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> columns = TriggerColumns(run.out);
  ASSERT_EQ(columns.size(), 12u) << run.out;
  EXPECT_EQ(columns[0], "empty at 0 ms");
  // Where the fire falls is left open. What is held is that there is exactly one, and that the
  // frame after a ready one is holding, so a card left lying does not fire again.
  size_t ready = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    ready += columns[i].rfind("ready at ", 0) == 0 ? 1 : 0;
    if (i > 0 && columns[i - 1].rfind("ready", 0) == 0) {
      EXPECT_EQ(columns[i].rfind("holding at ", 0), 0u) << i;
    }
  }
  EXPECT_EQ(ready, 1u) << run.out;
  const std::vector<size_t> fires =
      FiresOf(RunTool({"watch", "--trigger", "--json", "put.y4m"}).out);
  // An assertion and not an expectation, since fires[0] is read from here on.
  ASSERT_EQ(fires.size(), 1u);
  // The text run and the JSON run must name the same frame. At 10 frames a second its time is the
  // frame number times 100.
  EXPECT_TRUE(Contains(run.out, "\n  the trigger fired at frame " + std::to_string(fires[0]) +
                                    " (" + std::to_string(fires[0] * 100) + " ms)\n"))
      << run.out;
  const std::vector<std::string> objects =
      Lines(RunTool({"watch", "--trigger", "--json", "put.y4m"}).out);
  // Each frame prints one object, starting from frame 0, so the number of the frame is also the
  // index of its line.
  const Value fired = ParseJson(objects.at(fires[0]));
  EXPECT_EQ(fired["trigger"]["card"]["corners"].items.size(), 4u);
  EXPECT_EQ(fired["trigger"]["fired"].number, 1);
  EXPECT_EQ(ParseJson(objects.back())["summary"]["triggerFires"].items.at(0)["frame"].number,
            static_cast<double>(fires[0]));

  ASSERT_EQ(RunTool({"watch", "--trigger", "--report", "r.html", "put.y4m"}).status, 0);
  const std::string page = ReadString("r.html");
  EXPECT_TRUE(Contains(page, "<div class=\"flip fire\" data-frame=\"" + std::to_string(fires[0])))
      << page.substr(0, 2000);
  EXPECT_TRUE(Contains(page, "class=\"band t-ready\""));
  EXPECT_TRUE(Contains(page, "<polygon class=\"card\""));
}

// The same frames labelled four ways around the frame the trigger fires at.
TEST_F(NeedsTriggerTest, EvaluateSortsEachFireIntoItsPlacementOrCallsItExtraOrWhileMoving) {
  // First asks `watch` where the trigger fires on these frames, then builds the labels around that
  // frame. The expectations therefore follow the trigger if its timing changes.
  const std::vector<GreyFrame> frames = Placement(8);
  WriteString("put.y4m", MonoY4m(frames, "10:1"));
  const std::vector<size_t> fires =
      FiresOf(RunTool({"watch", "--trigger", "--json", "put.y4m"}).out);
  ASSERT_EQ(fires.size(), 1u);
  const size_t fire = fires[0];
  // The "outside" case needs room before the fire: its placement runs from 4 to fire - 1 with the
  // take on its last frame. With a fire at 4 that range would be empty and the take would lie
  // outside a placement, which the label file's own check refuses.
  ASSERT_GE(fire, 5u);
  WriteFrames(frames);
  const size_t n = frames.size();
  // Both ends are included: from(4, 11, 1) marks the eight frames 4 to 11 with placement 1 and
  // leaves the others at 0.
  const auto from = [n](size_t first, size_t last, int number) {
    std::vector<int> p(n, 0);
    for (size_t i = first; i <= last; ++i) {
      p[i] = number;
    }
    return p;
  };
  // Marks a single frame; it serves as the take and, in one case, as the changed pair.
  const auto at = [n](size_t frame) {
    std::vector<bool> marks(n, false);
    marks[frame] = true;
    return marks;
  };
  struct Case {
    const char* what;
    std::vector<int> placement;
    std::vector<bool> take;
    std::vector<bool> changed;
    std::string problem;  // "" when it agrees
  };
  // With a fire at frame 6, say, "once" has the take at 6 inside 4-11 and agrees. "Outside" ends
  // the placement at 5, so the fire belongs to none. "Changing" labels the pair from 5 to 6 as
  // changed, so the fire comes while something moves. "No take" keeps the placement but marks no
  // frame as worth a picture.
  const Case cases[] = {
      {"once", from(4, n - 1, 1), at(fire), {}, ""},
      {"outside",
       from(4, fire - 1, 1),
       at(fire - 1),
       {},
       "fired at frame " + std::to_string(fire) + " (" + std::to_string(fire * 100) +
           " ms) outside every placement"},
      {"changing", from(4, n - 1, 1), at(fire), at(fire),
       "fired at frame " + std::to_string(fire) + " (" + std::to_string(fire * 100) +
           " ms) in placement 1, on a pair labelled changed"},
      {"no take",
       from(4, n - 1, 1),
       {},
       {},
       "placement 1 (frames 4-" + std::to_string(n - 1) + ", no take) fired at frame " +
           std::to_string(fire) + " (" + std::to_string(fire * 100) +
           " ms), though it lies settled too short for a picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The images stay as they are and only the labels are rewritten. The 100 ms period must match
    // the 10:1 of put.y4m, so that the trigger gets the same times as in the `watch` run and fires
    // at the same frame.
    WriteString("seq.tsv",
                SequenceHeader() + SequenceLabels("put", n, 100, c.placement, c.take, c.changed));
    const Value doc = ParseJson(RunTool({"evaluate", "--json", "seq.tsv"}).out);
    const Value& score = doc["trigger"]["sequenceScores"].items.at(0);
    if (c.problem.empty()) {
      EXPECT_TRUE(doc["trigger"]["agree"].boolean);
      EXPECT_EQ(doc["trigger"]["firedOnce"].number, 1);
      // Settling is counted from the placement's first frame: a fire at 6 gives 2 frames and 200
      // ms. With a single placement the median and the worst are the same figure.
      EXPECT_EQ(doc["trigger"]["settleFrames"]["median"].number, static_cast<double>(fire - 4));
      EXPECT_EQ(doc["trigger"]["settleMs"]["worst"].number, static_cast<double>((fire - 4) * 100));
      continue;
    }
    // One labelling can raise several problems; the "outside" case also leaves its placement
    // without a fire. The expected text is therefore looked for among all of them.
    ASSERT_GE(score["problems"].items.size(), 1u);
    bool named = false;
    for (const Value& problem : score["problems"].items) {
      named = named || problem.text == c.problem;
    }
    EXPECT_TRUE(named) << c.problem;
  }
}

}  // namespace
}  // namespace bizcard_test
