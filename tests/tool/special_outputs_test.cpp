// special_outputs_test.cpp -- `--report` and `--overlay` named at something that is not a
// file to be replaced: devices, FIFOs, symbolic links (standard output among them), a
// directory, a terminal, and Windows' device names. None of these tests touches the real
// /dev: the devices are made with mknod in the test's folder, the terminal comes from a
// devpts instance of the test's own, and standard output is reached through a link to
// /proc/self/fd/1.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

namespace fs = std::filesystem;

const std::string kCard = BIZCARD_SAMPLES_DIR "/card.png";
const std::string kClip = BIZCARD_SAMPLES_DIR "/put_down.y4m";

bool IsCharacterDevice(const std::string& name) {
  struct stat info {};
  return lstat(name.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

class SpecialOutputsTest : public InTempDir {
 protected:
  // The null and the full device, as `name`, in the test's folder.
  static bool MakeDevice(const std::string& name, bool full, std::string* why) {
    if (mknod(name.c_str(), S_IFCHR | 0666, makedev(1, full ? 7 : 3)) != 0) {
      *why = std::string("mknod: ") + std::strerror(errno);
      return false;
    }
    const int fd = open(name.c_str(), O_WRONLY);
    if (fd < 0) {
      *why = std::string("the folder's file system refuses devices: ") + std::strerror(errno);
      return false;
    }
    close(fd);
    return true;
  }
};

TEST_F(SpecialOutputsTest, DevicesAreWrittenIntoAndStayDevices) {
  BIZCARD_SKIP_ON_WINDOWS("devices made with mknod");
  struct Case {
    std::vector<std::string> args;
    std::string name;  // the device, as the output's name
    bool full;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"watch", "--report", "null.html", kClip}, "null.html", false, 0, ""},
      {{"in", "--overlay", "devnull.png", kCard}, "devnull.png", false, 0, ""},
      {{"watch", "--report", "full.html", kClip},
       "full.html",
       true,
       2,
       "bizcard: full.html: cannot write report: No space left on device\n"},
      {{"in", "--overlay", "full.png", kCard},
       "full.png",
       true,
       2,
       "bizcard: full.png: cannot write overlay: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    if (!MakeDevice(c.name, c.full, &why)) {
      GTEST_SKIP() << why;
    }
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(IsCharacterDevice(c.name));
    EXPECT_EQ(ListFiles("."), std::vector<std::string>{}) << "a temporary file left behind";
    fs::remove(c.name);
  }
}

TEST_F(SpecialOutputsTest, ALinkIsWrittenThroughAsARedirectionWould) {
  BIZCARD_SKIP_ON_WINDOWS("symbolic links and /proc/self/fd");
  WriteString("target.html", "the page from before");
  fs::create_symlink("target.html", "page.html");
  fs::create_symlink("made.html", "dangling.html");
  const ToolRun plain = RunTool({"watch", "--report", "plain.html", kClip});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string page = ReadString("plain.html");
  for (const char* link : {"page.html", "dangling.html"}) {
    SCOPED_TRACE(link);
    const ToolRun run = RunTool({"watch", "--report", link, kClip});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadString(link), page);
  }

  // Standard output through a link: the answers first, then the page.
  fs::create_symlink("/proc/self/fd/1", "stdout.html");
  const ToolRun out = RunTool({"watch", "--report", "stdout.html", kClip});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.rawOut, plain.rawOut + page);
  EXPECT_TRUE(fs::is_symlink("stdout.html"));
}

TEST_F(SpecialOutputsTest, AFifoWithAReaderGetsThePageAndOneWithoutIsRefusedAtOnce) {
  BIZCARD_SKIP_ON_WINDOWS("FIFOs");
  const ToolRun plain = RunTool({"watch", "--report", "plain.html", kClip});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string page = ReadString("plain.html");
  ASSERT_EQ(mkfifo("fifo.html", 0600), 0) << std::strerror(errno);

  // The reader is open before the tool starts and drains the FIFO after it ends: the
  // FIFO is made large enough for the page, so that neither side waits on the other.
  const int reader = open("fifo.html", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  const int room = fcntl(reader, F_SETPIPE_SZ, 1 << 20);
  if (room < static_cast<int>(page.size())) {
    close(reader);
    GTEST_SKIP() << "the FIFO cannot be made large enough for the page";
  }
  const ToolRun read = RunTool({"watch", "--report", "fifo.html", kClip});
  std::string got(page.size() + 1, '\0');
  const ssize_t n = ::read(reader, got.data(), got.size());
  close(reader);
  EXPECT_EQ(read.status, 0) << read.err;
  got.resize(n > 0 ? static_cast<size_t>(n) : 0);
  EXPECT_EQ(got, page);

  // Without a reader the open would wait for one for ever; the run's watchdog (a minute)
  // would end it with 128 + SIGKILL.
  const ToolRun none = RunTool({"watch", "--report", "fifo.html", kClip});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "bizcard: fifo.html: cannot write report: a FIFO without a reader\n");
  EXPECT_EQ(fs::status("fifo.html").type(), fs::file_type::fifo);
}

TEST_F(SpecialOutputsTest, ADirectoryIsRefusedAndLeftAlone) {
  fs::create_directory("d");
  const ToolRun report = RunTool({"watch", "--report", "d", kClip});
  EXPECT_EQ(report.status, 2);
  EXPECT_EQ(report.err, "bizcard: d: cannot write report: Is a directory\n");
  fs::create_directory("e.png");
  const ToolRun refused = RunTool({"in", "--overlay", "e.png", kCard});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "bizcard: e.png: cannot write overlay: Is a directory\n");
  EXPECT_TRUE(fs::is_empty("d"));
  EXPECT_TRUE(fs::is_empty("e.png"));
}

// A terminal of a devpts instance mounted in the test's folder, reached through a link.
class TerminalOutputTest : public SpecialOutputsTest {
 protected:
  void SetUp() override {
    SpecialOutputsTest::SetUp();
    BIZCARD_SKIP_ON_WINDOWS("a pseudo-terminal");
    fs::create_directory("pts");
    if (mount("devpts", "pts", "devpts", MS_NOSUID | MS_NOEXEC, "newinstance,ptmxmode=0666") != 0) {
      GTEST_SKIP() << "cannot mount a devpts instance here (" << std::strerror(errno) << ")";
    }
    mounted_ = fs::absolute("pts");
    master_ = open("pts/ptmx", O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0) << std::strerror(errno);
    int unlock = 0;
    int number = -1;
    ASSERT_EQ(ioctl(master_, TIOCSPTLCK, &unlock), 0) << std::strerror(errno);
    ASSERT_EQ(ioctl(master_, TIOCGPTN, &number), 0) << std::strerror(errno);
    terminal_ = "pts/" + std::to_string(number);
  }
  void TearDown() override {
    if (master_ >= 0) {
      close(master_);
    }
    if (!mounted_.empty()) {
      umount2(mounted_.c_str(), MNT_DETACH);
    }
    SpecialOutputsTest::TearDown();
  }
  std::string terminal_;

 private:
  fs::path mounted_;
  int master_ = -1;
};

TEST_F(TerminalOutputTest, APictureIsNotWrittenToATerminal) {
  fs::create_symlink(terminal_, "tty.png");
  const ToolRun run = RunTool({"in", "--overlay", "tty.png", kCard});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, kCard + ": 1 (card present)\n");
  EXPECT_EQ(run.err,
            "bizcard: tty.png: cannot write overlay: a picture is not written to a "
            "terminal\n");
  EXPECT_TRUE(fs::is_symlink("tty.png"));
}

// NUL and CON name devices in every folder on Windows, with any extension.
TEST_F(SpecialOutputsTest, WindowsDeviceNamesAreDevicesNotFiles) {
  if (!ToolIsWindows()) {
    GTEST_SKIP() << "Windows' device names; elsewhere NUL is a name like any other";
  }
  for (const char* name : {"NUL", "nul.html"}) {
    SCOPED_TRACE(name);
    const ToolRun run = RunTool({"watch", "--report", name, kClip});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
  const ToolRun overlay = RunTool({"in", "--overlay", "NUL.png", kCard});
  EXPECT_EQ(overlay.status, 0) << overlay.err;
  EXPECT_EQ(ListFiles("."), std::vector<std::string>{});
}

}  // namespace
}  // namespace bizcard_test
