// rough_edges_test.cpp -- what a new user runs into first: every command taking its inputs
// the same way, sources that cannot be opened, the overlay's formats and legend, luma
// ranges, and why each box was rejected
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "grey_image.h"
#include "mini_json.h"
#include "test_support.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

namespace fs = std::filesystem;
using bizcard_tool::GreyFrame;

const std::string kSamples = BIZCARD_SAMPLES_DIR;
const std::string kCard = kSamples + "/card.png";
const std::string kDesk = kSamples + "/desk.png";

std::string ReadBytes(const fs::path& path) {
  const Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class RoughEdgesTest : public InTempDir {};

// ---------------------------------------------------------------------------------------
// Inputs

TEST_F(RoughEdgesTest, InAndWatchTakeDirectoriesAndStandardInputAlike) {
  fs::create_directories("frames/raw");
  fs::copy_file(kDesk, "frames/b.png");
  fs::copy_file(kCard, "frames/a.png");
  fs::copy_file(kCard, "frames/.thumb.png");  // hidden: passed over without a word
  WriteBytes("frames/notes.txt", "not a frame");
  const std::string skipped =
      "bizcard: frames: skipped 2 entries that are not image files: notes.txt, raw/\n";

  const ToolRun in = RunTool({"in", "frames"});
  EXPECT_EQ(in.status, 1);
  EXPECT_EQ(in.out, "frames/a.png: 1 (card present)\nframes/b.png: 0 (no card)\n");
  EXPECT_EQ(in.err, skipped);
  const ToolRun watch = RunTool({"watch", "frames"});
  EXPECT_EQ(watch.status, 0);
  EXPECT_EQ(Lines(watch.out).at(1), "frame 1  in 0  change 1  still 0  frames/b.png");
  EXPECT_EQ(watch.err, skipped);

  // The files of a directory are files like any other: one dump folder each.
  EXPECT_EQ(RunTool({"in", "--dumps", "d", "frames", kCard}).status, 1);
  for (const char* folder : {"d/000000", "d/000001", "d/000002"}) {
    EXPECT_TRUE(FileExists(std::string(folder) + "/trivo_shrink.bmp")) << folder;
  }

  const std::string card = ReadBytes(kCard);
  const ToolRun piped = RunTool({"in", "-", kDesk}, &card);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "-: 1 (card present)\n" + kDesk + ": 0 (no card)\n");
  const ToolRun still = RunTool({"still", "-", kCard}, &card);
  EXPECT_EQ(still.status, 0) << still.err;
  EXPECT_EQ(still.out, "- vs " + kCard + ": 1 (still)\n");

  // A directory with nothing to answer is an error for `in`, which answers the rest.
  fs::create_directory("empty");
  const ToolRun none = RunTool({"in", "empty", kCard});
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
  const std::string card = ReadBytes(kCard);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolRun run = RunTool(c.args, &card);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  // A directory of one image is one image: it may have an overlay, a directory of two not.
  EXPECT_EQ(RunTool({"in", "--overlay", "o.png", "frames"}).status, 0);
  fs::copy_file(kDesk, "frames/b.png");
  const ToolRun two = RunTool({"in", "--overlay", "p.png", "frames"});
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.err, "bizcard: frames: --overlay takes one image; the directory holds 2\n");
  EXPECT_FALSE(fs::exists("p.png"));
}

TEST_F(RoughEdgesTest, WatchStopsBeforeAnyFrameWhenASourceCannotBeOpened) {
  fs::create_directory("empty");
  WriteBytes("locked.y4m", ReadBytes(kSamples + "/put_down.y4m"));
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
    RunSetup setup;
    setup.unprivileged = c.unprivileged;
    const ToolRun run = RunTool(c.args, setup);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "") << "no frame and no summary";
    EXPECT_EQ(run.err, c.err);
  }
  // A JSON consumer gets the error as an object, and nothing else.
  const ToolRun json = RunTool({"watch", "--json", "/nonexistent"});
  EXPECT_EQ(json.status, 2);
  EXPECT_EQ(json.out,
            "{\"command\":\"watch\",\"source\":\"/nonexistent\",\"error\":\"cannot open: No such "
            "file or directory\"}\n");
}

}  // namespace
}  // namespace bizcard_test
