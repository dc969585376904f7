// native_text_test.cpp -- file names as each system spells them, text lines as each system
// ends them, and bytes that stay bytes: run against the Linux tool and against bizcard.exe
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "read/native_files.h"
#include "test_support.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

namespace fs = std::filesystem;
using bizcard_tool::PathFromUtf8;

const std::string kCard = BIZCARD_SAMPLES_DIR "/card.png";
const std::string kDesk = BIZCARD_SAMPLES_DIR "/desk.png";

// Names outside ASCII, with spaces: Cyrillic and Japanese are outside the ANSI code page of
// a Western Windows, so only the wide-character calls open them; the last one is inside it.
const std::vector<std::string> kNames = {"визитная карточка.png", "名刺 カード.png",
                                         "café crème.png"};

// The current folder as Windows names it under Wine: drive Z: is the root of the file system.
std::string WindowsCurrentFolder() {
  std::string name = "Z:" + fs::current_path().string();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

class NativeTextTest : public InTempDir {};

TEST_F(NativeTextTest, NamesOutsideAsciiAndWithSpacesAreOpenedWrittenAndEchoed) {
  for (const std::string& name : kNames) {
    fs::copy_file(kCard, PathFromUtf8(name));
  }
  std::vector<std::string> args = {"in"};
  args.insert(args.end(), kNames.begin(), kNames.end());
  const ToolRun in = RunTool(args);
  EXPECT_EQ(in.status, 0) << in.err;
  std::string expected;
  for (const std::string& name : kNames) {
    expected += name + ": 1 (card present)\n";
  }
  EXPECT_EQ(in.out, expected);

  // Written under such names too: the overlay, the dump folders and the report.
  const std::string overlay = "контуры ω.png";
  const std::string dumps = "日誌 dumps";
  const ToolRun written = RunTool({"in", "--overlay", overlay, "--dumps", dumps, kNames[0]});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(ReadString(PathFromUtf8(overlay)).rfind("\x89PNG", 0), 0u);
  EXPECT_TRUE(fs::is_directory(PathFromUtf8(dumps)));

  // A folder of them, and a labels file naming them.
  fs::create_directory(PathFromUtf8("карточки"));
  fs::copy_file(kDesk, PathFromUtf8("карточки/" + kNames[1]));
  const ToolRun watch = RunTool({"watch", "--report", "отчёт.html", "карточки"});
  EXPECT_EQ(watch.status, 1) << watch.err;  // the last frame holds no card
  EXPECT_NE(watch.out.find(DirectoryEntry("карточки", kNames[1])), std::string::npos) << watch.out;
  EXPECT_NE(ReadString(PathFromUtf8("отчёт.html")).find(kNames[1]), std::string::npos);
  WriteString(PathFromUtf8("метки.tsv"),
              "image\tcard\n" + kNames[1] + "\tyes\n" + kNames[2] + "\tyes\n");
  const ToolRun evaluate = RunTool({"evaluate", "метки.tsv"});
  EXPECT_EQ(evaluate.status, 0) << evaluate.err;
}

TEST_F(NativeTextTest, WindowsNamesWithDriveLettersAndBackslashesAreOpened) {
  if (!ToolIsWindows()) {
    GTEST_SKIP() << "names of Windows' own form, for bizcard.exe";
  }
  fs::create_directory("sub folder");
  fs::copy_file(kCard, PathFromUtf8("sub folder/" + kNames[1]));
  const std::string relative = "sub folder\\" + kNames[1];
  const std::string absolute = WindowsCurrentFolder() + "\\" + relative;
  const ToolRun run = RunTool({"in", relative, absolute});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, relative + ": 1 (card present)\n" + absolute + ": 1 (card present)\n");
  const ToolRun change = RunTool({"change", absolute, relative});
  EXPECT_EQ(change.status, 1) << change.err;
}

TEST_F(NativeTextTest, TextLinesEndAsTheSystemEndsThemAndPicturesStayBytes) {
  WriteString("labels.tsv", "image\tcard\n" + kCard + "\tyes\n");
  const std::vector<std::vector<std::string>> commands = {{"in", kCard},
                                                          {"in", "--json", kCard},
                                                          {"watch", kCard, kDesk},
                                                          {"--help"},
                                                          {"in", "--explain", kCard},
                                                          {"evaluate", "labels.tsv"},
                                                          {"in", "missing.png"},
                                                          {"in", "--overlay", "-", kCard}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args.back());
    const ToolRun run = RunTool(args);
    const bool picture = args.size() > 1 && args[1] == "--overlay";
    const std::string text = (picture ? "" : run.rawOut) + run.rawErr;
    ASSERT_NE(text.find('\n'), std::string::npos);
    if (ToolIsWindows()) {
      for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a line ends in LF alone, at " << at;
      }
    } else {
      EXPECT_EQ(text.find('\r'), std::string::npos) << "no CR in the Linux tool's text";
    }
    if (picture) {
      RunTool({"in", "--overlay", "boxes.png", kCard});
      EXPECT_EQ(run.rawOut, ReadString("boxes.png")) << "a picture keeps every byte";
    }
  }
}

TEST_F(NativeTextTest, AStreamOnStandardInputIsReadAsBytes) {
  // Pixels of CR, LF and Ctrl-Z: a reader in text mode would drop the CRs and stop at the
  // first Ctrl-Z, and lose the frames after it.
  constexpr int kWidth = 320;  // enough rows for the presence test to look
  constexpr int kHeight = 960;
  const std::string awkward = "\r\n\x1a\r\r\n\n";
  std::string stream =
      "YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) + " Cmono\n";
  for (int frame = 0; frame < 3; ++frame) {
    std::string plane;
    for (int i = 0; i < kWidth * kHeight; ++i) {
      plane += awkward[static_cast<size_t>(i + frame) % awkward.size()];
    }
    stream += "FRAME\n" + plane;
  }
  WriteString("awkward.y4m", stream);
  const ToolRun file = RunTool({"watch", "awkward.y4m"});
  const ToolRun piped = RunTool({"watch", "-"}, &stream);
  EXPECT_EQ(piped.status, file.status) << piped.err;
  EXPECT_EQ(piped.err, "");
  const std::vector<std::string> fileLines = Lines(file.out);
  const std::vector<std::string> pipedLines = Lines(piped.out);
  ASSERT_EQ(pipedLines.size(), fileLines.size()) << piped.out;
  EXPECT_EQ(pipedLines.back(), fileLines.back());
  EXPECT_NE(piped.out.find("summary: 3 frames"), std::string::npos) << piped.out;
}

}  // namespace
}  // namespace bizcard_test
