// reading_limits_test.cpp -- what an image file may cost the tool: its header is judged
// before the rest is read, a file or pipe longer than its header allows is refused without
// being held, and metadata the tool has no use for is never inflated. Each case runs the
// tool under an address-space limit far below what the fault would take.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "image_makers.h"
#include "read/frame_caps.h"
#include "read/grey_image.h"
#include "test_support.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

const std::string kCard = BIZCARD_SAMPLES_DIR "/card.png";
constexpr int64_t kFileCap = bizcard_tool::kMaxImageFileBytes;
// Room for the tool to start and answer the card sample, and far from any of the faults:
// a file held whole, a pipe read to the cap, or text inflated.
constexpr uint64_t kAddressSpace = uint64_t{64} << 20;

#define SKIP_WHERE_NO_ADDRESS_LIMIT()                                                    \
  do {                                                                                   \
    BIZCARD_SKIP_ON_WINDOWS("an address-space limit, which Wine cannot start under");    \
    if (kSanitized) {                                                                    \
      GTEST_SKIP() << "a sanitizer's runtime cannot start under an address-space limit"; \
    }                                                                                    \
  } while (false)

#ifdef BIZCARD_TEST_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

class ReadingLimitsTest : public InTempDir {};

std::string Chunk(const std::string& type, const std::string& data) {
  return PngFromChunks({{type, data}}).substr(8);  // without the signature
}

// A zTXt chunk whose text inflates to `bytes` zeros.
std::string InflatingText(size_t bytes) {
  const std::string text(bytes, '\0');
  uLongf size = compressBound(static_cast<uLong>(bytes));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(bytes), 9);
  packed.resize(size);
  return Chunk("zTXt", std::string("Comment\0\0", 9) + packed);
}

// `path` made `size` bytes long, a hole after its `start`: nothing on the disk, and all
// zeros to a reader.
void WriteSparse(const std::string& path, const std::string& start, int64_t size) {
  WriteString(path, start);
  ASSERT_EQ(truncate(path.c_str(), size), 0);
}

// Runs the tool with standard input a FIFO that a thread fills with `head`, then `body`
// again and again, until the tool stops reading or `total` bytes have gone.
ToolRun RunOnPipe(const std::vector<std::string>& args, const std::string& head,
                  const std::string& body, int64_t total) {
  std::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(mkfifo("input.fifo", 0600), 0);
  std::thread writer([&] {
    const int fd = open("input.fifo", O_WRONLY | O_CLOEXEC);
    int64_t sent = 0;
    for (const std::string* piece = &head; fd >= 0 && sent < total; piece = &body) {
      if (write(fd, piece->data(), piece->size()) != static_cast<ssize_t>(piece->size())) {
        break;  // the tool has stopped reading
      }
      sent += static_cast<int64_t>(piece->size());
    }
    close(fd);
  });
  RunSetup setup;
  setup.inputPath = "input.fifo";
  setup.addressSpaceBytes = kAddressSpace;
  const ToolRun run = RunTool(args, setup);
  writer.join();
  return run;
}

TEST_F(ReadingLimitsTest, TextChunksAreSkippedNotInflated) {
  SKIP_WHERE_NO_ADDRESS_LIMIT();
  // Two texts of 64 MiB each behind the card's header: 130 KB of file.
  const std::string card = ReadString(kCard);
  const std::string text = InflatingText(size_t{64} << 20);
  WriteString("texts.png", card.substr(0, 33) + text + text + card.substr(33));
  RunSetup setup;
  setup.addressSpaceBytes = kAddressSpace;
  const ToolRun run = RunTool({"in", "texts.png"}, setup);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "texts.png: 1 (card present)\n");
}

TEST_F(ReadingLimitsTest, FilesAreJudgedByTheirHeaderAndSizeBeforeTheyAreRead) {
  SKIP_WHERE_NO_ADDRESS_LIMIT();
  const std::string card = ReadString(kCard);
  // The card's header, then 3 MB of tEXt: more than a 640 x 960 grey PNG can need.
  const std::string padding =
      Chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(3000000, 'x'));
  WriteString("padded.png", card.substr(0, 33) + padding + card.substr(33));
  const int64_t padded = static_cast<int64_t>(card.size() + padding.size());
  // Headers that pass, then holes: all zeros, never on the disk.
  WriteSparse("over-cap.pgm", "P5\n16384 16384\n255\n", kFileCap + 1);
  WriteSparse("long.pgm", "P5\n37 23\n255\n", int64_t{100} << 20);
  // A bad header, then 100 MiB.
  WriteSparse("junk.bmp", "BM", int64_t{100} << 20);
  struct Case {
    std::string name;
    std::string err;
  };
  const Case cases[] = {
      {"padded.png", "PNG file too large (" + std::to_string(padded) +
                         " bytes; a 640x960 PNG file takes at most 1745212 bytes)"},
      {"over-cap.pgm",
       "file too large (537919489 bytes; images of at most 537919488 bytes are read)"},
      {"long.pgm", "PGM file has 104856736 bytes after its pixel data"},
      {"junk.bmp", "unsupported format (BMP with a 0-byte information header)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup setup;
    setup.addressSpaceBytes = kAddressSpace;
    const ToolRun run = RunTool({"in", c.name}, setup);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "bizcard: " + c.name + ": " + c.err + "\n");
  }
}

TEST_F(ReadingLimitsTest, APipeBringsNoMoreThanItsHeaderAllows) {
  SKIP_WHERE_NO_ADDRESS_LIMIT();
  // Every case has more than the file cap to give; a reader that held it would run out.
  const int64_t endless = kFileCap + (int64_t{16} << 20);
  const std::string card = ReadString(kCard);
  const std::string signature = card.substr(0, 8);
  const std::string text =
      Chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(65000, 'x'));
  const std::string zeros(65536, '\0');
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string head;
    const std::string* body;
    std::string err;
  };
  const Case cases[] = {
      // The card's header, then valid chunks without end.
      {"texts",
       {"in", "-"},
       card.substr(0, 33),
       &text,
       "bizcard: -: PNG file too large (more than 1745212 bytes, the most a 640x960 PNG file "
       "takes; no more is read)\n"},
      {"texts to watch",
       {"watch", "-"},
       card.substr(0, 33),
       &text,
       "bizcard: stdin: PNG file too large (more than 1745212 bytes, the most a 640x960 PNG "
       "file takes; no more is read)\n"},
      {"signature",
       {"in", "-"},
       signature,
       &zeros,
       "bizcard: -: cannot decode PNG: invalid IHDR chunk size\n"},
      {"pgm",
       {"in", "-"},
       "P5\n37 23\n255\n",
       &zeros,
       "bizcard: -: PGM file has bytes after its pixel data (past byte 864; no more is read)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = RunOnPipe(c.args, c.head, *c.body, endless);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Lines(run.err).at(0) + "\n", c.err);
    std::remove("input.fifo");
  }
}

}  // namespace
}  // namespace bizcard_test
