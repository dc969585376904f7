// hostile_surroundings_test.cpp -- the tool against what is around a file rather than in it:
// endless and huge inputs, little memory, pipes and FIFOs, and outputs that cannot be
// written (a full device, a closed descriptor, a full file system, a directory it may not
// write into)
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_makers.h"
#include "read/grey_image.h"
#include "test_support.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

namespace fs = std::filesystem;

const std::string kCard = BIZCARD_SAMPLES_DIR "/card.png";
const std::string kClip = BIZCARD_SAMPLES_DIR "/put_down.y4m";

// Far below a frame at the cap (256 MiB of grey), far above what the tool needs to start
// and to refuse a header, with or without a sanitizer's own memory.
constexpr long kSmallRssKiB = 96 * 1024;

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class HostileSurroundingsTest : public InTempDir {};

// ---------------------------------------------------------------------------------------
// Limits before work

TEST_F(HostileSurroundingsTest, HugeHeadersAndEndlessInputsEndInExitTwoWithLittleMemory) {
  const std::string jpeg = JpegFile(TestPicture(37, 23), false, false, 90);
  const std::string atCapIhdr = PngHeader(16384, 16384, 8, 0);
  WriteString("huge.png", PngFromChunks({{"IHDR", PngHeader(100000, 100000, 8, 0)}}));
  WriteString("huge.pgm", "P5\n100000 100000\n255\n");
  WriteString("huge.bmp", BmpHeader(100000, 100000, 8, 0, 1078, 54));
  WriteString("huge.jpg", JpegOfSize(jpeg, 65500, 65500));
  // At the cap the header is taken, and the frame's memory is still never touched for
  // pixels that are not there.
  WriteString("at-cap.png", PngFromChunks({{"IHDR", atCapIhdr}}));
  WriteString("at-cap.pgm", "P5\n16384 16384\n255\n");
  WriteString("at-cap.bmp", BmpHeader(16384, 16384, 8, 0, 1078, 54));
  WriteString("at-cap.jpg", JpegOfSize(jpeg, 16384, 16384).substr(0, JpegHeadersEnd(jpeg)));
  const std::string hugeStream = "YUV4MPEG2 W100000 H100000\n";
  const std::string atCapStream = "YUV4MPEG2 W16384 H16384 Cmono\nFRAME\n" + std::string(4096, 'x');
  struct Case {
    std::vector<std::string> args;
    const std::string* input;
  };
  const Case cases[] = {
      {{"in", "huge.png", "huge.pgm", "huge.bmp", "huge.jpg"}, nullptr},
      {{"in", "at-cap.png", "at-cap.pgm", "at-cap.bmp", "at-cap.jpg"}, nullptr},
      {{"in", "/dev/zero"}, nullptr},
      {{"watch", "/dev/zero"}, nullptr},
      {{"watch", "-"}, &hugeStream},
      {{"watch", "-"}, &atCapStream},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const ToolRun run = RunTool(c.args, c.input);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(Lines(run.err).size(), c.args.size() - 1) << run.err;
    EXPECT_LT(run.maxRssKiB, kSmallRssKiB);
  }
}

TEST_F(HostileSurroundingsTest, RunningOutOfMemoryIsAnErrorNotAnAbort) {
  BIZCARD_SKIP_ON_WINDOWS("an address-space limit, which Wine itself cannot start under");
#ifdef BIZCARD_TEST_SANITIZED
  GTEST_SKIP() << "a sanitizer's runtime cannot start under an address-space limit";
#else
  // Within the caps, beyond what the child may have: every frame needs 256 MiB.
  const std::string rows(16384, '\x80');
  // Whole as a file, so that the frame is allocated before its data is looked at.
  WriteString("at-cap.png",
              PngFromChunks({{"IHDR", PngHeader(16384, 16384, 8, 0)}, {"IDAT", ""}, {"IEND", ""}}));
  const std::string stream = "YUV4MPEG2 W16384 H16384 Cmono\nFRAME\n" + rows;
  RunSetup setup;
  setup.addressSpaceBytes = uint64_t{200} << 20;
  const ToolRun in = RunTool({"in", "at-cap.png"}, setup);
  EXPECT_EQ(in.status, 2);
  EXPECT_EQ(in.err, "bizcard: at-cap.png: out of memory\n");
  setup.input = &stream;
  const ToolRun watch = RunTool({"watch", "-"}, setup);
  EXPECT_EQ(watch.status, 2);
  EXPECT_EQ(watch.err, "bizcard: stdin: out of memory\n");
#endif
}

// What the tool keeps for a long run stays bounded: a labels line of a huge path, a report
// of a long sequence. Under an address-space limit far below what either took unbounded.
TEST_F(HostileSurroundingsTest, ALongLabelsPathAndALongReportStayInLittleMemory) {
  BIZCARD_SKIP_ON_WINDOWS("an address-space limit, which Wine itself cannot start under");
#ifdef BIZCARD_TEST_SANITIZED
  GTEST_SKIP() << "a sanitizer's runtime cannot start under an address-space limit";
#else
  RunSetup little;
  little.addressSpaceBytes = uint64_t{64} << 20;
  // Two million components: a path object each, had the path been taken.
  std::string path;
  for (int i = 0; i < 2000000; ++i) {
    path += "a/";
  }
  WriteString("labels.tsv", "image\tcard\n" + path + "card.png\tyes\n");
  const ToolRun labels = RunTool({"evaluate", "labels.tsv"}, little);
  EXPECT_EQ(labels.status, 2);
  EXPECT_EQ(labels.err, "bizcard: labels.tsv: line 2: image path longer than 4096 bytes\n");

  // 25,000 frames of the narrowest size the library takes.
  const std::string frame = "FRAME\n" + std::string(2 * 938, '\x80');
  std::string stream = "YUV4MPEG2 W2 H938 Cmono\n";
  for (int i = 0; i < 25000; ++i) {
    stream += frame;
  }
  WriteString("long.y4m", stream);
  const ToolRun watch = RunTool({"watch", "--report", "long.html", "long.y4m"}, little);
  EXPECT_LT(watch.status, 128);
  EXPECT_EQ(watch.err.find("out of memory"), std::string::npos) << watch.err;
  EXPECT_NE(ReadString("long.html").find("id=\"plot-thinned\""), std::string::npos);
#endif
}

// ---------------------------------------------------------------------------------------
// Sources opened once

TEST_F(HostileSurroundingsTest, StandardInputReadsLikeAFile) {
  const std::string clip = ReadString(kClip);
  const std::string card = ReadString(kCard);
  const ToolRun file = RunTool({"watch", kClip});
  ASSERT_EQ(file.status, 0);
  const ToolRun piped = RunTool({"watch", "-"}, &clip);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out.substr(piped.out.find("summary")), file.out.substr(file.out.find("summary")));

  // An image through a pipe is one frame, told apart from a stream by its first bytes.
  const ToolRun image = RunTool({"watch", "-"}, &card);
  EXPECT_EQ(image.status, 0) << image.err;
  EXPECT_EQ(Lines(image.out).at(0), "frame 0  in 1  change -  still -  stdin");
  const ToolRun in = RunTool({"in", "-"}, &card);
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out, "-: 1 (card present)\n");
}

TEST_F(HostileSurroundingsTest, DevStdinAndFifosAreOpenedOnce) {
  BIZCARD_SKIP_ON_WINDOWS("/dev/stdin and FIFOs");
  const std::string clip = ReadString(kClip);
  const ToolRun file = RunTool({"watch", kClip});
  ASSERT_EQ(file.status, 0);
  const std::string answers = file.out.substr(file.out.find("summary"));

  const ToolRun devStdin = RunTool({"watch", "/dev/stdin"}, &clip);
  EXPECT_EQ(devStdin.status, 0) << devStdin.err;
  EXPECT_EQ(devStdin.out.substr(devStdin.out.find("summary")), answers);

  // A FIFO has its data once: opened twice, the second open would wait for a writer that
  // is gone. Several rounds, since such a race need not show every time.
  ASSERT_EQ(mkfifo("clip.fifo", 0600), 0) << std::strerror(errno);
  for (int round = 0; round < 7; ++round) {
    SCOPED_TRACE(round);
    std::fflush(nullptr);
    const pid_t writer = fork();
    if (writer == 0) {
      const int fd = open("clip.fifo", O_WRONLY);
      size_t done = 0;
      while (fd >= 0 && done < clip.size()) {
        const ssize_t put = write(fd, clip.data() + done, clip.size() - done);
        if (put <= 0) {
          break;
        }
        done += static_cast<size_t>(put);
      }
      _exit(done == clip.size() ? 0 : 1);
    }
    const ToolRun fifo = RunTool({"watch", "clip.fifo"});
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(fifo.out.substr(fifo.out.find("summary")), answers);
    EXPECT_NE(fifo.out.find("frame 5  in 1  change 0  still 1  clip.fifo#5"), std::string::npos)
        << fifo.out;
  }
}

// ---------------------------------------------------------------------------------------
// Every write checked

TEST_F(HostileSurroundingsTest, AStandardOutputThatCannotBeWrittenIsExitTwo) {
  BIZCARD_SKIP_ON_WINDOWS("/dev/full and a closed standard output");
  const std::string clip = ReadString(kClip);
  const std::vector<std::vector<std::string>> commands = {
      {"in", kCard}, {"in", "--json", kCard, kCard}, {"change", kCard, kCard}, {"watch", kClip},
      {"--version"},
  };
  struct Output {
    RunSetup::Output kind;
    std::string problem;
  };
  const Output outputs[] = {{RunSetup::Output::kDevFull, "No space left on device"},
                            {RunSetup::Output::kClosed, "Bad file descriptor"}};
  for (const Output& output : outputs) {
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(args[0] + " " + output.problem);
      RunSetup setup;
      setup.output = output.kind;
      const ToolRun run = RunTool(args, setup);
      EXPECT_EQ(run.status, 2);
      EXPECT_TRUE(
          EndsWith(run.err, "bizcard: standard output: cannot write: " + output.problem + "\n"))
          << run.err;
    }
  }
  // With standard output closed, a dump must not inherit its number and the answers.
  RunSetup closed;
  closed.output = RunSetup::Output::kClosed;
  EXPECT_EQ(RunTool({"in", "--dumps", "d", kCard}, closed).status, 2);
  for (const std::string& name : kPresenceDumps) {
    GreyFrame frame;
    std::string reason;
    EXPECT_TRUE(bizcard_tool::LoadGreyImage("d/" + name, &frame, &reason))
        << name << ": " << reason;
  }
}

// Runs as a user who may not write into a 0555 directory: nobody when the tests run as
// root, else the tests' own user.
class UnwritableDirectoryTest : public HostileSurroundingsTest {
 protected:
  void SetUp() override {
    HostileSurroundingsTest::SetUp();
    BIZCARD_SKIP_ON_WINDOWS("another user: Wine runs only as the owner of its prefix");
    fs::create_directory("ro");
    fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    setup_.unprivileged = true;
  }
  ToolRun Run(const std::vector<std::string>& args) {
    ToolRun run = RunTool(args, setup_);
    if (run.status == 126) {
      ADD_FAILURE() << "could not run the tool as nobody";
    }
    return run;
  }
  RunSetup setup_;
};

TEST_F(UnwritableDirectoryTest, DumpsAndOverlayThereAreExitTwoAndTheAnswersStand) {
  const ToolRun one = Run({"in", "--dumps", "ro", kCard});
  EXPECT_EQ(one.status, 2);
  EXPECT_EQ(one.out, kCard + ": 1 (card present)\n");
  EXPECT_EQ(one.err, "bizcard: ro: 5 of 5 bitmaps could not be written\n");

  // With several files the folders cannot be made: said once, for the whole run.
  const ToolRun two = Run({"in", "--dumps", "ro", kCard, kCard});
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(Lines(two.out).size(), 2u);
  EXPECT_EQ(two.err.rfind("bizcard: ro: 2 of 2 dump folders could not be made (ro/000000: ", 0), 0u)
      << two.err;
  EXPECT_EQ(Lines(two.err).size(), 1u);

  const ToolRun watch = Run({"watch", "--dumps", "ro", kClip});
  EXPECT_EQ(watch.status, 2);
  EXPECT_EQ(Lines(watch.out).size(), 6 + 3u);
  EXPECT_EQ(watch.err.rfind("bizcard: ro: 6 of 6 dump folders could not be made", 0), 0u)
      << watch.err;

  const ToolRun overlay = Run({"in", "--overlay", "ro/boxes.png", kCard});
  EXPECT_EQ(overlay.status, 2);
  EXPECT_EQ(overlay.err, "bizcard: ro/boxes.png: cannot write overlay: Permission denied\n");
  EXPECT_TRUE(fs::is_empty("ro"));
}

// A tmpfs of a few pages, mounted over a directory of the test's, where mounting works.
class FullFileSystemTest : public HostileSurroundingsTest {
 protected:
  void SetUp() override {
    HostileSurroundingsTest::SetUp();
    fs::create_directory("full");
    if (mount("tmpfs", "full", "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                   << "): the full-disk cases are not run";
    }
    mounted_ = fs::absolute("full");
  }
  void TearDown() override {
    if (!mounted_.empty()) {
      umount2(mounted_.c_str(), MNT_DETACH);
    }
    HostileSurroundingsTest::TearDown();
  }
  // Fills the file system to the last byte.
  static void Fill() {
    const int fd = open("full/filler", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'f');
    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
    }
    while (fd >= 0 && write(fd, "f", 1) > 0) {
    }
    close(fd);
  }

 private:
  fs::path mounted_;
};

TEST_F(FullFileSystemTest, DumpsCutShortAreCountedOnceAndAnOverlayIsWholeOrAbsent) {
  // Five bitmaps of 38 KB each into 64 KB.
  const ToolRun in = RunTool({"in", "--dumps", "full", kCard});
  EXPECT_EQ(in.status, 2);
  EXPECT_EQ(in.out, kCard + ": 1 (card present)\n");
  EXPECT_EQ(in.err.rfind("bizcard: full: ", 0), 0u) << in.err;
  EXPECT_TRUE(EndsWith(in.err, " of 5 bitmaps could not be written\n")) << in.err;

  const ToolRun watch = RunTool({"watch", "--dumps", "full/frames", kClip});
  EXPECT_EQ(watch.status, 2);
  EXPECT_EQ(Lines(watch.out).size(), 6 + 3u);
  EXPECT_EQ(Lines(watch.err).size(), 1u) << watch.err;

  for (const auto& entry : fs::directory_iterator("full")) {
    fs::remove_all(entry.path());
  }
  WriteString("full/boxes.png", "the picture from before");
  Fill();
  const ToolRun overlay = RunTool({"in", "--overlay", "full/boxes.png", kCard});
  EXPECT_EQ(overlay.status, 2);
  EXPECT_EQ(overlay.err,
            "bizcard: full/boxes.png: cannot write overlay: No space left on device\n");
  EXPECT_EQ(ReadString("full/boxes.png"), "the picture from before");
  EXPECT_EQ(ListFiles("full"), (std::vector<std::string>{"boxes.png", "filler"}));
}

}  // namespace
}  // namespace bizcard_test
