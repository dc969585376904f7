// hostile_names_test.cpp -- names that try to pass for the tool's own output, dump folders
// that try to send the bitmaps elsewhere, and the counts and messages around odd sources
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "mini_json.h"
#include "read/text_escape.h"
#include "test_support.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

namespace fs = std::filesystem;

// Runs the tool on files with awkward names, contents or surroundings and compares its exit
// status, output and messages with exact text. The first test checks the escaping functions alone,
// and the next checks that several commands show names through the same escapes. The others cover
// the contrast explanation, streams refused at the header, dump folders already taken by a link or
// a file, and a followed file cut short by a forked writer. Files are made and named by relative
// paths, so the tool has to run in the test's own working directory.
const std::string kCard = BIZCARD_SAMPLES_DIR "/card.png";
const std::string kDesk = BIZCARD_SAMPLES_DIR "/desk.png";
const std::string kClip = BIZCARD_SAMPLES_DIR "/put_down.y4m";

class HostileNamesTest : public InTempDir {};

// The cases pin the edge of the C1 range: U+009B is escaped byte by byte even when it is
// well-formed as C2 9B, while U+00A0, written C2 A0, passes unchanged.
TEST(TextEscapeTest, ControlsAndBytesThatAreNotUtf8AreWrittenAsHexAndUtf8StaysAsItIs) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Some literals are split before "2J" because a hex escape takes in every hex digit after it:
  // \x9b2 would be read as one value too large for a char.
  const Case cases[] = {
      {"plain name.png", "plain name.png"},
      {"a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
      {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F"},
      {"csi\xc2\x9b"
       "2J",
       "csi\\xC2\\x9B2J"},  // C1, well-formed as UTF-8
      {"\x9b"
       "2J \xff\xfe",
       "\\x9B2J \\xFF\\xFE"},                                   // C1 as a bare byte, stray bytes
      {"\xc0\xaf \xe0\x80\xaf", "\\xC0\\xAF \\xE0\\x80\\xAF"},  // overlong forms
      {"\xed\xa0\x80 \xf4\x90\x80\x80",
       "\\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80"},  // surrogate, > U+10FFFF
      {"cut \xe3\x82", "cut \\xE3\\x82"},
      {"名刺 визитка café \xc2\xa0\xf0\x9f\x93\x87", "名刺 визитка café \xc2\xa0\xf0\x9f\x93\x87"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bizcard_tool::EscapedText(c.in), c.out);
  }
  // EscapedLines differs from EscapedText in keeping the newline, so text of several lines keeps
  // its shape while the escape byte inside it is still written out.
  EXPECT_EQ(bizcard_tool::EscapedLines("one\x1b\ntwo\n"), "one\\x1B\ntwo\n");
}

TEST_F(HostileNamesTest, ANameCannotForgeAnAnswerLineOrReachTheTerminalRaw) {
  BIZCARD_SKIP_ON_WINDOWS("Windows file names hold no control characters");
  // Printed raw, this name would put a complete answer line for fake.png above the real answer,
  // which would then seem to belong to real.png.
  const std::string forged = "fake.png: 0 (no card)\nreal.png";
  const std::string coloured = "e\x1b[31mred\xc2\x9b\xff.png";
  fs::copy_file(kCard, forged);
  fs::copy_file(kDesk, coloured);
  const std::string forgedShown = "fake.png: 0 (no card)\\x0Areal.png";
  const std::string colouredShown = "e\\x1B[31mred\\xC2\\x9B\\xFF.png";
  const ToolRun in = RunTool({"in", coloured, forged});
  EXPECT_EQ(in.out, colouredShown + ": 0 (no card)\n" + forgedShown + ": 1 (card present)\n");
  const ToolRun watch = RunTool({"watch", coloured, forged});
  EXPECT_EQ(Lines(watch.out).at(0), "frame 0  in 0  change -  still -  " + colouredShown);
  EXPECT_EQ(Lines(watch.out).at(1), "frame 1  in 1  change 1  still 0  " + forgedShown);
  // Messages: a file that is not there, a directory's skipped entries, a usage error.
  fs::create_directory("dir");
  fs::copy_file(kCard, "dir/card.png");
  // The .txt ending makes this entry one that is skipped, so the awkward name shows up in the
  // directory message rather than in an answer.
  WriteString("dir/" + coloured + ".txt", "");
  const ToolRun missing = RunTool({"in", "gone\n\x1b.png", "dir"});
  EXPECT_EQ(missing.err,
            "bizcard: dir: skipped 1 entry that is not an image file: " + colouredShown +
                ".txt\n"
                "bizcard: gone\\x0A\\x1B.png: cannot open: No such file or directory\n");
  const ToolRun usage = RunTool({"in", "--\x1b]0;title\x07"});
  EXPECT_EQ(usage.err,
            "bizcard in: unknown option '--\\x1B]0;title\\x07' (see 'bizcard in --help')\n");
  // JSON keeps its own escaping, and parses: a byte that is not UTF-8 as the text \xNN, a C1
  // control as \u009b.
  const ToolRun json = RunTool({"in", "--json", coloured});
  // rfind with position 0 can match only at the start, so this is a prefix test. The doubled
  // backslash in the JSON text parses back to the four characters \xFF.
  EXPECT_EQ(
      json.out.rfind("{\"command\":\"in\",\"file\":\"e\\u001b[31mred\\u009b\\\\xFF.png\",", 0), 0u)
      << json.out;
  mini_json::Value value;
  std::string error;
  EXPECT_TRUE(mini_json::Parse(Lines(json.out).at(0), &value, &error)) << error;
  // evaluate names the disagreeing frame as the other commands do.
  WriteString("labels.tsv", "image\tcard\n" + coloured + "\tyes\n");
  const ToolRun evaluate = RunTool({"evaluate", "labels.tsv"});
  const std::vector<std::string> lines = Lines(evaluate.out);
  const std::string shown = "  " + colouredShown + ": no card found, expected yes: ";
  // Only the start of the wanted line is fixed, so the search is for a prefix on any line, not for
  // a whole line at a known place.
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [&shown](const std::string& line) { return line.rfind(shown, 0) == 0; }),
            lines.end())
      << evaluate.out;
}

TEST_F(HostileNamesTest, ExplainNamesTheContrastConditionThatFailed) {
  const ToolRun run = RunTool({"in", "--explain", kDesk});
  // Bins 0 to 12 give a span of 12, which is not above 60, so that condition reads failed while
  // the percentile condition beside it reads met.
  EXPECT_EQ(Lines(run.out).at(2),
            "  contrast: 73628 neighbour differences in bins 0-12; span 12 (must exceed 60): "
            "failed; strongest 5 % from bin 7 (must be 0 or above): met");
  const ToolRun card = RunTool({"in", "--explain", kCard});
  EXPECT_NE(card.out.find("(must exceed 60): met; strongest 5 % from bin "), std::string::npos)
      << card.out;
}

TEST_F(HostileNamesTest, AStreamRefusedAtItsHeaderCountsNoFrame) {
  WriteString("bad.y4m", "YUV4MPEG2 W0 H5\n");
  WriteString("empty.y4m", "YUV4MPEG2 W320 H940 Cmono\n");
  // The good picture comes last on purpose: it must still be frame 0, which shows that the two
  // refused streams used up no frame numbers, though they do make the exit status 2.
  const ToolRun run = RunTool({"watch", "bad.y4m", "empty.y4m", kCard});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "frame 0  in 1  change -  still -  " + kCard +
                         "\nsummary: 1 frames\n  card present in frame 0, not still\n"
                         "  the picture never changed\n");
  EXPECT_EQ(run.err,
            "bizcard: bad.y4m: bad width '0' in the YUV4MPEG2 header\n"
            "bizcard: empty.y4m: no frames in the YUV4MPEG2 stream\n");
}

TEST_F(HostileNamesTest, APlantedLinkInTheDumpFolderReceivesNoBitmap) {
  BIZCARD_SKIP_ON_WINDOWS("symbolic links need privileges on Windows");
  fs::create_directories("dumps");
  fs::create_directories("victim");
  // A relative link target is resolved from the folder holding the link, so ../victim seen from
  // dumps is the victim folder beside it.
  fs::create_directory_symlink("../victim", "dumps/000000");
  // Two sources are given so that each gets a numbered folder: the first meets the link at 000000,
  // and the second shows that 000001 is still filled.
  const ToolRun run = RunTool({"in", "--json", "--dumps", "dumps", kCard, kDesk});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(fs::is_empty("victim"));
  EXPECT_TRUE(FileExists("dumps/000001/trivo_shrink.bmp"));
  EXPECT_EQ(run.err,
            "bizcard: dumps: 1 of 2 dump folders could not be made (dumps/000000: is a link, not "
            "a folder of its own: no bitmaps are written there)\n");
  // The answers stand; the file without its folder wrote nothing.
  mini_json::Value first;
  std::string error;
  ASSERT_TRUE(mini_json::Parse(Lines(run.out).at(0), &first, &error)) << error;
  EXPECT_EQ(first["answer"].number, 1);
  EXPECT_EQ(first["dumpsWritten"].number, 0);
  // A file in the folder's place is refused as well, and watch makes its folders alike.
  fs::create_directories("frames");
  WriteString("frames/000000", "");
  const ToolRun watch = RunTool({"watch", "--dumps", "frames", kCard});
  EXPECT_EQ(watch.status, 2);
  EXPECT_EQ(watch.err,
            "bizcard: frames: 1 of 1 dump folders could not be made (frames/000000: is not a "
            "folder)\n");
}

TEST_F(HostileNamesTest, AFollowedFileThatIsTruncatedIsSaidToBe) {
  BIZCARD_SKIP_ON_WINDOWS("the writer is a forked process");
  const std::string clip = ReadString(kClip);
  // Length of the stream header with its newline, which is also the offset of the first FRAME
  // line.
  const size_t header = clip.find('\n') + 1;
  // Six bytes for "FRAME" and its newline, then one byte per pixel: 6 + 300800 = 300806.
  const size_t frameBytes = 6 + 320 * 940;
  WriteString("rec.y4m", clip.substr(0, header + 2 * frameBytes));
  // Empties the stdio buffers before the fork, so that the child does not start with a copy of
  // unwritten output.
  std::fflush(nullptr);
  const pid_t writer = fork();
  if (writer == 0) {
    // The writer starts again while the tool waits after the second frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The new length keeps the header and 100 bytes of the first frame, well below what was
    // already read. _exit ends the child without running the test program's exit handlers.
    _exit(truncate("rec.y4m", static_cast<off_t>(header + 100)) == 0 ? 0 : 1);
  }
  // The cut has to fall after both frames are read and before the idle time runs out, so the
  // writer's delay and this option must be changed together.
  const ToolRun run = RunTool({"watch", "--follow", "--idle=1.2", "rec.y4m"});
  int status = 0;
  // Collects the child, so that no finished process is left behind for later tests.
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "bizcard: rec.y4m: the file was truncated while it was followed (" +
                         std::to_string(header + 100) + " bytes now, " +
                         std::to_string(header + 2 * frameBytes) + " read)\n");
  EXPECT_EQ(Lines(run.out).at(2), "summary: 2 frames");
}

}  // namespace
}  // namespace bizcard_test
