// broken_files_test.cpp -- what the tool makes of image files: every format, depth and colour
// type it reads gives the grey picture; every broken file, of every format, is an error
// with a plain message, never an answer
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_makers.h"
#include "mini_json.h"
#include "read/frame_source.h"
#include "read/grey_image.h"
#include "test_support.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

namespace fs = std::filesystem;

// Checks that valid pictures decode to known grey pixels and that damaged files and streams end in
// the expected error. The decoding tests work in memory through Decode, while the tests that run
// the tool write their inputs into a fresh temporary directory or pipe them in, then read its
// status, output and error text. The broken files come from one function per format, which damages
// a good file or writes a false header, and a single test runs them all. Expected reasons are
// compared as prefixes, so an entry may stop before the part of a message that varies.
GreyFrame Decode(const std::string& bytes, std::string* reason) {
  GreyFrame frame;
  if (!bizcard_tool::DecodeGreyImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                     &frame, reason)) {
    // No picture has this width, so a failed decode also fails the size check of a caller that
    // compares widths.
    frame.width = -1;
  }
  return frame;
}

GreyFrame CardPicture() {
  GreyFrame card;
  std::string reason;
  // EXPECT does not stop the test: after a failed load the caller goes on with whatever the frame
  // holds, and this failure is the first one to look at.
  EXPECT_TRUE(bizcard_tool::LoadGreyImage(BIZCARD_SAMPLES_DIR "/card.png", &card, &reason))
      << reason;
  return card;
}

bool OnlyPrintable(const std::string& text) {
  for (const char ch : text) {
    // Bytes from 0x80 up are rejected whether char is signed or not: as negative values they fall
    // below 0x20, as positive ones above 0x7E. Newline is let through because the tool's messages
    // end with it.
    if ((ch < 0x20 || ch > 0x7E) && ch != '\n') {
      return false;
    }
  }
  return true;
}

// Gives the tests that write files their own directory. The ImageFormatsTest cases decode from
// memory and need no fixture.
class BrokenFilesTest : public InTempDir {};

// ---------------------------------------------------------------------------------------
// Valid files

TEST(ImageFormatsTest, EveryDepthAndColourTypeDecodesToTheGreyPicture) {
  // Odd sizes, so that every BMP row is padded and PNG rows of small depths end mid-byte.
  const GreyFrame grey = TestPicture(37, 23);
  struct Case {
    std::string name;
    GreyFrame picture;
    std::string file;
  };
  // For PngFile the second argument is the PNG colour type (0 grey, 2 RGB, 3 palette, 4 grey with
  // alpha, 6 RGBA) and the third the bits per sample. Each case holds the same picture, so one set
  // of pixels serves as the answer to them all.
  std::vector<Case> cases = {
      {"PNG grey 8", grey, PngFile(grey, 0, 8)},
      {"PNG grey 16", grey, PngFile(grey, 0, 16)},
      {"PNG grey 8 interlaced", grey, PngFile(grey, 0, 8, true)},
      {"PNG grey + alpha 8", grey, PngFile(grey, 4, 8)},
      {"PNG grey + alpha 16", grey, PngFile(grey, 4, 16)},
      {"PNG RGB 8", grey, PngFile(grey, 2, 8)},
      {"PNG RGB 16", grey, PngFile(grey, 2, 16)},
      {"PNG RGB 8 interlaced", grey, PngFile(grey, 2, 8, true)},
      {"PNG RGBA 8", grey, PngFile(grey, 6, 8)},
      {"PNG RGBA 16", grey, PngFile(grey, 6, 16)},
      {"PNG palette 8", grey, PngFile(grey, 3, 8)},
      {"PGM 255", grey, PnmFile(grey, false, 255)},
      {"PGM 65535", grey, PnmFile(grey, false, 65535)},
      {"PPM 255", grey, PnmFile(grey, true, 255)},
      {"PPM 65535", grey, PnmFile(grey, true, 65535)},
      {"BMP 8 grey palette", grey, BmpFile(grey, BmpKind::kPalette8, false)},
      {"BMP 8 shuffled palette", grey, BmpFile(grey, BmpKind::kShuffled8, false)},
      {"BMP 8 top-down", grey, BmpFile(grey, BmpKind::kPalette8, true)},
      {"BMP 24", grey, BmpFile(grey, BmpKind::kRgb24, false)},
      {"BMP 24 top-down", grey, BmpFile(grey, BmpKind::kRgb24, true)},
      {"BMP 32", grey, BmpFile(grey, BmpKind::kRgb32, false)},
      {"BMP 32 bit fields, 124-byte header", grey, BmpFile(grey, BmpKind::kBitFields32V5, false)},
  };
  // The small depths hold pictures of their own levels, 0 and 255 for one bit.
  for (const int bits : {1, 2, 4}) {
    const GreyFrame levels = TestPicture(37, 23, bits);
    const auto depth = static_cast<uint8_t>(bits);
    cases.push_back({"PNG grey " + std::to_string(bits), levels, PngFile(levels, 0, depth)});
    cases.push_back({"PNG palette " + std::to_string(bits), levels, PngFile(levels, 3, depth)});
    cases.push_back({"PNG palette " + std::to_string(bits) + " interlaced", levels,
                     PngFile(levels, 3, depth, true)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty string means that no file was made, so there is nothing to decode.
    ASSERT_FALSE(c.file.empty());
    std::string reason;
    const GreyFrame got = Decode(c.file, &reason);
    // A successful decode must leave the reason empty, not just return true.
    EXPECT_EQ(reason, "");
    EXPECT_EQ(got.width, c.picture.width);
    EXPECT_EQ(got.height, c.picture.height);
    EXPECT_EQ(got.pixels, c.picture.pixels);
  }
}

TEST(ImageFormatsTest, SamplesAreScaledFromTheirMaxvalToFullRange) {
  struct Case {
    std::string file;
    std::vector<uint8_t> grey;
  };
  // A sample becomes sample * 255 / maxval, rounded to nearest: of 100, 50 gives 127.5 and so 128,
  // and 99 gives 252.45 and so 252. Above 255 a sample takes two bytes, high byte first, so 03 E8
  // is 1000, the full maxval. The samples are brace lists because a string literal would end at
  // its first zero byte.
  const Case cases[] = {
      {"P5 4 1 100\n" + std::string{0, 50, 99, 100}, {0, 128, 252, 255}},
      {"P5\n2 1\n1\n" + std::string{0, 1}, {0, 255}},
      {"P5 2 1 1000 " + std::string{0, 0, '\x03', '\xE8'}, {0, 255}},
      // Red, green and blue at full strength give their luma weights.
      {"P6 3 1 255 " + std::string{'\xFF', 0, 0, 0, '\xFF', 0, 0, 0, '\xFF'}, {76, 150, 29}},
  };
  for (const Case& c : cases) {
    // Eleven characters are enough to show the size and maxval of each header, which tells the
    // cases apart.
    SCOPED_TRACE(c.file.substr(0, 11));
    std::string reason;
    const GreyFrame got = Decode(c.file, &reason);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(got.pixels, c.grey);
  }
}

TEST(ImageFormatsTest, JpegFilesGiveTheirLumaPlane) {
  const GreyFrame grey = TestPicture(64, 40);
  // A coarse picture survives compression nearly unchanged: blocks of 8 x 8 pixels.
  GreyFrame blocks = grey;
  for (size_t i = 0; i < blocks.pixels.size(); ++i) {
    const size_t x = i % 64;
    const size_t y = i / 64;
    // Each pixel takes the value of its block's top left pixel: i = 650 is x = 10, y = 10, which
    // reads pixel (8, 8), index 520. The blocks line up with JPEG's own 8 x 8 blocks, so each of
    // those is flat and loses little. Halving and adding 64 keeps the values in 64 to 191, away
    // from both ends, where rounding errors would be clipped.
    blocks.pixels[i] = grey.pixels[(y / 8 * 8) * 64 + x / 8 * 8] / 2 + 64;
  }
  for (const bool colour : {false, true}) {
    for (const bool progressive : {false, true}) {
      SCOPED_TRACE(std::string(colour ? "colour" : "grey") + (progressive ? " progressive" : ""));
      std::string reason;
      const GreyFrame got = Decode(JpegFile(blocks, colour, progressive, 100), &reason);
      EXPECT_EQ(reason, "");
      // The loop below indexes both pictures with one counter, so a size mismatch has to stop the
      // test here.
      ASSERT_EQ(got.pixels.size(), blocks.pixels.size());
      int worst = 0;
      for (size_t i = 0; i < got.pixels.size(); ++i) {
        worst = std::max(worst, std::abs(int{got.pixels[i]} - int{blocks.pixels[i]}));
      }
      // JPEG rounds its coefficients, so equality cannot be asked for; the largest error of any
      // single pixel is bounded instead of the average, which could hide a bad block.
      EXPECT_LE(worst, 3);
    }
  }
}

TEST_F(BrokenFilesTest, TheCardInEveryFormatGetsTheAnswerOfItsGreyPng) {
  const GreyFrame card = CardPicture();
  const std::string grey = BIZCARD_SAMPLES_DIR "/card.png";
  WriteString("card16.png", PngFile(card, 2, 16));
  WriteString("card-alpha.png", PngFile(card, 6, 8));
  WriteString("card.pgm", PnmFile(card, false, 255));
  WriteString("card16.ppm", PnmFile(card, true, 65535));
  // 1001 levels hold every grey of 256 once scaled back, but only if they are scaled.
  WriteString("card-1000.pgm", PnmFile(card, false, 1000));
  WriteString("card8.bmp", BmpFile(card, BmpKind::kShuffled8, true));
  WriteString("card32.bmp", BmpFile(card, BmpKind::kBitFields32V5, false));
  const std::vector<std::string> lossless = {"card16.png", "card-alpha.png", "card.pgm",
                                             "card16.ppm", "card-1000.pgm",  "card8.bmp",
                                             "card32.bmp"};
  std::vector<std::string> args = {"in", "--json", grey};
  args.insert(args.end(), lossless.begin(), lossless.end());
  const ToolRun run = RunTool(args);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // The lines are indexed below, so a missing one must end the test first.
  ASSERT_EQ(lines.size(), 1 + lossless.size());
  // Every figure and box the same: only the file name differs.
  const std::string figures = lines[0].substr(lines[0].find("\"answer\""));
  for (size_t i = 0; i < lossless.size(); ++i) {
    EXPECT_EQ(lines[1 + i].substr(lines[1 + i].find("\"answer\"")), figures) << lossless[i];
  }
  // JPEG is lossy: the answer, not every figure.
  WriteString("card.jpg", JpegFile(card, false, false, 95));
  WriteString("card-colour.jpg", JpegFile(card, true, true, 95));
  // Without --json the tool prints the answer alone, so figures that shift slightly under
  // compression do not enter the comparison.
  const ToolRun jpeg = RunTool({"in", "card.jpg", "card-colour.jpg"});
  EXPECT_EQ(jpeg.status, 0) << jpeg.err;
  EXPECT_EQ(jpeg.out, "card.jpg: 1 (card present)\ncard-colour.jpg: 1 (card present)\n");
}

TEST_F(BrokenFilesTest, TheLibrarysOwnDumpsReadBack) {
  // The dumps land in d below the temporary directory. If this run fails there is nothing to read
  // back, hence the ASSERT.
  ASSERT_EQ(RunTool({"in", "--dumps", "d", BIZCARD_SAMPLES_DIR "/card.png"}).status, 0);
  for (const std::string& name : kPresenceDumps) {
    SCOPED_TRACE(name);
    GreyFrame frame;
    std::string reason;
    EXPECT_TRUE(bizcard_tool::LoadGreyImage("d/" + name, &frame, &reason)) << reason;
    // Only readability is tested here: the dump must load and have a size, while its pixels are
    // not compared.
    EXPECT_GT(frame.width, 0);
  }
}

// ---------------------------------------------------------------------------------------
// Broken files

struct Broken {
  // Serves both as the name of the file written and as the name the message must repeat. The
  // extension can matter too, since a TGA file is recognised by it.
  std::string name;
  // Raw content, which may hold zero bytes, so entries with such bytes are built with an explicit
  // length.
  std::string bytes;
  std::string reason;  // what the message says after "bizcard: NAME: "
};

// A length beyond the end returns the whole string, so a case must cut below the real size to be
// truncated at all.
std::string Cut(const std::string& bytes, size_t length) {
  return bytes.substr(0, length);
}

// Takes the file apart, swaps the data of each chunk of the given type and puts it together again.
// If no chunk has that type, the chunks stay as they were and the case would test an undamaged
// file.
std::string WithChunk(const std::string& png, const std::string& type, const std::string& data) {
  std::vector<PngChunk> chunks = PngChunks(png);
  for (PngChunk& chunk : chunks) {
    if (chunk.type == type) {
      chunk.data = data;
    }
  }
  return PngFromChunks(chunks);
}

// A signature and an IHDR chunk with nothing after them, 33 bytes in all. It can claim any size
// without the test having to hold the pixels.
std::string HeaderOnlyPng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType) {
  return PngFromChunks({{"IHDR", PngHeader(width, height, depth, colourType)}});
}

std::vector<Broken> PngCases() {
  const GreyFrame grey = TestPicture(37, 23);
  const std::string png = PngFile(grey, 0, 8);
  const std::string palette = PngFile(grey, 3, 8);
  std::string crc = png;
  // Counting from the end, IEND takes 12 bytes and the CRC of the image data 4, so 20 back is the
  // fourth last byte of the data itself. XOR with a nonzero value is sure to change it, and the
  // stored CRC no longer matches.
  crc[crc.size() - 20] ^= 0x55;  // inside the image data
  std::vector<PngChunk> chunks = PngChunks(png);
  // Dropping the 8-byte signature leaves the bare chunk: length, type and CRC without data, which
  // are the 12 bytes the two-ends case expects to see reported.
  const std::string iend = PngFromChunks({{"IEND", ""}}).substr(8);
  // Index 1 is the image data, straight after IHDR. This has to be taken before the text chunk is
  // inserted below, which moves the data to index 2.
  const std::string idat = PngFromChunks({chunks[1]}).substr(8);
  // The length is given because the text holds a zero byte between keyword and value: 5 + 1 + 4 =
  // 10. The CRC offset below counts on these 10 bytes.
  chunks.insert(chunks.begin() + 1, {"tEXt", std::string("Title\0card", 10)});
  std::string textCrc = PngFromChunks(chunks);
  // 33 is the signature's 8 bytes plus IHDR's 25, 8 more are the text's length and type, and 10
  // its data, so byte 51 is the first of the CRC. The case shows that damage in a chunk without
  // pixels is an error as well.
  textCrc[33 + 8 + 10] ^= 0x55;  // the text's CRC, past the signature and IHDR
  std::string fewColours;        // four palette entries where the pixels use 256
  for (int i = 0; i < 4; ++i) {
    // Three equal bytes make one grey RGB entry, so the palette is 12 bytes long and well formed;
    // the error has to come from the pixels that point past it.
    fewColours += std::string(3, static_cast<char>(i));
  }
  // The cuts walk through the file: after the signature, after IHDR, in mid-file, before IEND and
  // within its CRC. The last entries separate two limits: 16384 x 16384 passes with 8-bit grey,
  // but with 16-bit RGBA the same size needs 8 bytes a pixel, 2 GiB, and is refused.
  return {
      {"signature.png", Cut(png, 8), "truncated PNG file"},
      {"header.png", Cut(png, 33), "truncated PNG file"},
      {"half.png", Cut(png, png.size() / 2), "truncated PNG file"},
      {"no-end.png", Cut(png, png.size() - 12), "truncated PNG file"},
      {"end-crc-1.png", Cut(png, png.size() - 1), "truncated PNG file"},
      {"end-crc-4.png", Cut(png, png.size() - 4), "truncated PNG file"},
      {"after-end.png", png + "\n", "PNG file has 1 bytes after its IEND chunk"},
      {"two-ends.png", png + iend, "PNG file has 12 bytes after its IEND chunk"},
      {"data-after-end.png", png + idat,
       "PNG file has " + std::to_string(idat.size()) + " bytes after its IEND chunk"},
      {"text-crc.png", textCrc, "cannot decode PNG: "},
      {"crc.png", crc, "cannot decode PNG: "},
      {"palette.png", WithChunk(palette, "PLTE", fewColours),
       "bad PNG palette: a pixel refers to colour "},
      {"zero-width.png", HeaderOnlyPng(0, 23, 8, 0), "PNG header gives a zero or impossible size"},
      // At the cap the header passes and the missing data is the trouble; one past, not.
      {"at-cap.png", HeaderOnlyPng(16384, 16384, 8, 0), "truncated PNG file"},
      {"over-cap.png", HeaderOnlyPng(16385, 16384, 8, 0), "PNG image too large (16385x16384;"},
      {"over-bytes.png", HeaderOnlyPng(16384, 16384, 16, 6), "PNG image too large (16384x16384;"},
      {"huge.png", HeaderOnlyPng(100000, 100000, 8, 0), "PNG image too large (100000x100000;"},
  };
}

std::vector<Broken> JpegCases() {
  const std::string jpeg = JpegFile(TestPicture(37, 23), false, false, 90);
  const size_t scanData = JpegHeadersEnd(jpeg);
  std::string table = jpeg;
  const size_t dht = FindJpegMarker(table, 0xC4);
  // The 16 code counts start 5 bytes after the marker's first byte: 2 for the marker, 2 for the
  // segment length and 1 for the table's class and number.
  for (size_t i = 0; i < 16; ++i) {
    table[dht + 5 + i] = 17;  // code counts adding up to 272, past the 256 values of a table
  }
  // Dropping the last 2 bytes removes just the end marker. The at-cap file is cut where its scan
  // data begins, so an accepted size shows as truncation; the over-cap file keeps its data, as the
  // header alone must get it refused. The two "cannot decode" reasons carry libjpeg's own words.
  return {
      {"start.jpg", Cut(jpeg, 4), "truncated JPEG file"},
      {"header.jpg", Cut(jpeg, scanData), "truncated JPEG file"},
      {"half.jpg", Cut(jpeg, jpeg.size() / 2), "truncated JPEG file"},
      {"no-end.jpg", Cut(jpeg, jpeg.size() - 2), "truncated JPEG file"},
      {"table.jpg", table, "cannot decode JPEG: Bogus Huffman table definition"},
      {"scans.jpg", ManyScanJpeg(TestPicture(37, 23)), "JPEG file with more than 256 scans"},
      {"zero-height.jpg", JpegOfSize(jpeg, 37, 0), "cannot decode JPEG: Empty JPEG image"},
      {"at-cap.jpg", Cut(JpegOfSize(jpeg, 16384, 16384), scanData), "truncated JPEG file"},
      {"over-cap.jpg", JpegOfSize(jpeg, 16385, 16384), "JPEG image too large (16385x16384;"},
  };
}

std::vector<Broken> PnmCases() {
  const GreyFrame grey = TestPicture(37, 23);
  const std::string pgm = PnmFile(grey, false, 255);
  const std::string ppm = PnmFile(grey, true, 65535);
  // 37 x 23 is 851 samples of one byte, so cutting 400 leaves the 451 reported. The sample 0x65 is
  // 101, one above its maxval. 13000 x 13000 is 169 million pixels, below the cap of 268435456,
  // but at 6 bytes each it comes to 1014000000 bytes, so a limit on bytes has to catch it.
  return {
      {"magic.pgm", "P5\n", "truncated PGM file (header ends before its width)"},
      {"no-maxval.pgm", "P5 37 23", "truncated PGM file (header ends before its maxval)"},
      {"header.pgm", "P5\n37 23\n255\n", "truncated PGM file (0 of 851 pixel data bytes)"},
      {"half.pgm", Cut(pgm, pgm.size() - 400), "truncated PGM file (451 of 851 pixel data bytes)"},
      {"longer.pgm", pgm + "extra", "PGM file has 5 bytes after its pixel data"},
      {"half.ppm", Cut(ppm, ppm.size() / 2), "truncated PPM file ("},
      {"word.pgm", "P5\nabc 23 255\n", "bad PGM header: width is not a number"},
      {"maxval-0.pgm", "P5 1 1 0 \x01", "bad PGM header: maxval 0 outside 1-65535"},
      {"maxval-65536.pgm", "P5 1 1 65536 \x01\x01", "bad PGM header: maxval 65536 outside 1-65535"},
      {"above-maxval.pgm", "P5 2 1 100 " + std::string{'\x64', '\x65'},
       "PGM sample 101 above maxval 100"},
      {"zero-width.pgm", "P5\n0 23\n255\n", "bad PGM header: size 0x23"},
      {"zero-height.ppm", "P6\n37 0\n255\n", "bad PPM header: size 37x0"},
      // 2^32 + 640: a width that wraps round to 640 in 32 bits.
      {"wrapping.pgm", "P5\n4294967936 1\n255\n", "PGM image too large (4294967936x1;"},
      {"at-cap.pgm", "P5\n16384 16384\n255\n",
       "truncated PGM file (0 of 268435456 pixel data bytes)"},
      {"over-cap.pgm", "P5\n16385 16384\n255\n", "PGM image too large (16385x16384;"},
      {"over-bytes.ppm", "P6\n13000 13000\n65535\n", "PPM image too large (13000x13000;"},
  };
}

std::vector<Broken> BmpCases() {
  const GreyFrame grey = TestPicture(37, 23);
  const std::string bmp = BmpFile(grey, BmpKind::kPalette8, false);
  const std::string rgb = BmpFile(grey, BmpKind::kRgb24, false);
  const auto size = static_cast<uint32_t>(bmp.size());
  // Pixel rows start after a 14-byte file header, a 40-byte information header and 256 palette
  // entries of 4 bytes: 14 + 40 + 1024 = 1078.
  const std::string rows = bmp.substr(1078);
  std::string fewColours =
      BmpHeader(37, 23, 8, 16, 54 + 64, static_cast<uint32_t>(54 + 64 + rows.size()));
  fewColours += std::string(64, '\x40') + rows;  // 16 entries; the rows use all 256
  // Headers that claim a size of their own carry matching figures elsewhere, so that one fault
  // decides the message. A colour count of 0 stands for the full 256 of an 8-bit file. 16000 x
  // 16000 stays below the pixel cap: with 8 bits it is merely truncated, 256000000 + 1078 bytes
  // being expected, but with 24 bits it needs 768 million bytes and is too large.
  return {
      {"file-header.bmp", Cut(bmp, 14), "truncated BMP file (in the file header)"},
      {"info-header.bmp", Cut(bmp, 30), "truncated BMP file (in the information header)"},
      // The 54-byte file that once took a gigabyte: a header claiming 16000 x 16000.
      {"header.bmp", BmpHeader(16000, 16000, 8, 0, 1078, 54),
       "truncated BMP file (54 of 256001078 bytes)"},
      {"half.bmp", Cut(bmp, bmp.size() / 2), "truncated BMP file ("},
      {"half-rgb.bmp", Cut(rgb, rgb.size() - 3), "truncated BMP file ("},
      {"longer.bmp", bmp + "xy", "BMP file has 2 bytes after its pixel data"},
      {"over-bytes.bmp", BmpHeader(16000, 16000, 24, 0, 54, 54), "BMP image too large ("},
      {"huge.bmp", BmpHeader(100000, 100000, 8, 0, 1078, 54), "BMP image too large ("},
      {"zero-width.bmp", BmpHeader(0, 23, 8, 0, 1078, 1078), "bad BMP header: size 0x23"},
      {"zero-height.bmp", BmpHeader(37, 0, 8, 0, 1078, 1078), "bad BMP header: size 37x0"},
      {"palette-300.bmp", BmpHeader(37, 23, 8, 300, 1078, size) + bmp.substr(54),
       "bad BMP palette: 300 colours"},
      {"palette-16.bmp", fewColours, "bad BMP palette: a pixel refers to colour "},
      {"offset.bmp", BmpHeader(37, 23, 8, 0, 20, size) + bmp.substr(54),
       "bad BMP header: pixel data at 20, inside the headers and palette (1078 bytes)"},
      {"file-size.bmp", BmpHeader(37, 23, 8, 0, 1078, size + 1) + bmp.substr(54),
       "bad BMP header: file size "},
      {"rle.bmp", BmpHeader(37, 23, 8, 0, 1078, size, 1) + bmp.substr(54),
       "unsupported format (compressed BMP)"},
      {"sixteen.bmp", BmpHeader(37, 23, 16, 0, 54, 54), "unsupported format (16-bit BMP;"},
  };
}

std::vector<Broken> OtherCases() {
  // Strings with zero bytes are given their length, or they would end at the first zero. The
  // reasons tell a known but unsupported format from data that is no image at all.
  return {
      {"empty.png", "", "not an image (empty file)"},
      {"anim.gif", std::string("GIF89a\x25\x00\x17\x00\xf0\x00\x00", 13),
       "unsupported format (GIF)"},
      // TGA has no signature: its name is all there is to tell it by.
      {"frame.tga", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x80\x02\xc0\x03\x08\0", 18),
       "unsupported format (TGA)"},
      // What was once taken for a 32767 x 49155 TGA: no signature at all.
      {"noise.dat", std::string(8, '\0') + "\xff\x7f\x03\xc0" + std::string(21, '\x20'),
       "not an image"},
      {"plain.pgm", "P2\n2 1\n255\n0 255\n", "unsupported format (plain-text or bitmap PNM"},
  };
}

TEST_F(BrokenFilesTest, EveryBrokenFileIsAnErrorWithItsReasonNeverAnAnswer) {
  std::vector<Broken> cases;
  for (const auto& group : {PngCases(), JpegCases(), PnmCases(), BmpCases(), OtherCases()}) {
    cases.insert(cases.end(), group.begin(), group.end());
  }
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.name);
    WriteString(c.name, c.bytes);
    // With --json the same failure is reported twice, as a line on the error output and as an
    // object on the standard output; both are checked below.
    const ToolRun run = RunTool({"in", "--json", c.name});
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> errors = Lines(run.err);
    // Exactly one line: a second message, from a decoding library for instance, would fail here.
    ASSERT_EQ(errors.size(), 1u) << run.err;
    // rfind with position 0 can only match at the very start, which makes this a "begins with"
    // test.
    EXPECT_EQ(errors[0].rfind("bizcard: " + c.name + ": " + c.reason, 0), 0u) << errors[0];
    EXPECT_TRUE(OnlyPrintable(run.err)) << run.err;
    // A JSON consumer sees the input too: an object with the error in place of an answer.
    mini_json::Value line;
    std::string error;
    // at(0) throws when the tool printed nothing, so a missing object fails the test instead of
    // reading past the end.
    ASSERT_TRUE(mini_json::Parse(Lines(run.out).at(0), &line, &error)) << error << run.out;
    EXPECT_EQ(line["file"].text, c.name);
    // The object's text and the error line must agree to the last character, which also covers the
    // part of the message that the prefix check leaves open.
    EXPECT_EQ(errors[0], "bizcard: " + c.name + ": " + line["error"].text);
    EXPECT_FALSE(line.Has("answer"));
  }
}

TEST_F(BrokenFilesTest, ComparisonsAndWatchGiveEveryInputAJsonObject) {
  // A header alone: it promises 640 x 960 = 614400 bytes and none follow.
  WriteString("cut.pgm", "P5\n640 960\n255\n");
  const ToolRun change = RunTool({"change", "--json", "cut.pgm", BIZCARD_SAMPLES_DIR "/card.png"});
  EXPECT_EQ(change.status, 2);
  // The whole output is compared, so the failed comparison prints this one object and nothing
  // about the intact second file.
  EXPECT_EQ(change.out,
            "{\"command\":\"change\",\"file\":\"cut.pgm\",\"status\":\"error\",\"error\":"
            "\"truncated PGM file (0 of "
            "614400 pixel data bytes)\"}\n");
  const ToolRun watch = RunTool({"watch", "--json", "cut.pgm", BIZCARD_SAMPLES_DIR "/card.png"});
  EXPECT_EQ(watch.status, 2);
  const std::vector<std::string> lines = Lines(watch.out);
  // Unlike the comparison, watch goes on after a bad input: the card still gets its line as frame
  // 1, though the status stays 2.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(
      lines[0].rfind(
          "{\"frame\":0,\"source\":\"cut.pgm\",\"status\":\"error\",\"error\":\"truncated PGM", 0),
      0u)
      << lines[0];
  EXPECT_EQ(lines[1].rfind("{\"frame\":1,", 0), 0u);
}

// ---------------------------------------------------------------------------------------
// Broken streams

TEST_F(BrokenFilesTest, EveryBrokenStreamIsAnErrorWithItsReason) {
  struct Case {
    std::string name;
    std::string stream;
    std::string reason;
  };
  // 64 x 940 = 60160 bytes, exactly one Cmono frame at one byte a pixel, so streams that use it
  // can fail only through their header or what follows the frame.
  const std::string frame = "FRAME\n" + std::string(64 * 940, 'x');
  // Frames count from 0, so a bad header after one good frame is reported as frame 1. Reasons that
  // end in a newline pin the message to its end; the others stop earlier. Control characters must
  // come back as escapes such as \x1B, since the message quotes the header.
  const Case cases[] = {
      {"cut-header", "YUV4MPEG2 W64", "truncated stream (in the header)"},
      {"header-only", "YUV4MPEG2 W64 H940 Cmono\n", "no frames in the YUV4MPEG2 stream"},
      {"zero-width", "YUV4MPEG2 W0 H940\n", "bad width '0' in the YUV4MPEG2 header"},
      {"huge", "YUV4MPEG2 W100000 H100000\n", "YUV4MPEG2 frames too large (100000x100000,"},
      // 4:4:4 with alpha at 16384 x 8192 pixels: within the pixel cap, four bytes a pixel.
      {"over-bytes", "YUV4MPEG2 W16384 H8193 C444alpha\n", "YUV4MPEG2 frames too large ("},
      {"long-frame-line", "YUV4MPEG2 W64 H940 Cmono\nFRAME " + std::string(5000, 'X') + "\n",
       "frame header line longer than 4096 characters in the YUV4MPEG2 stream (frame 0)"},
      {"not-a-frame", "YUV4MPEG2 W64 H940 Cmono\n" + frame + "FRAMES\n",
       "bad frame header in the YUV4MPEG2 stream (frame 1)"},
      {"controls", "YUV4MPEG2 W64 H940 C\x1b[31mred\n",
       "unsupported format (YUV4MPEG2 colour space C\\x1B[31mred;"},
      {"controls-width", "YUV4MPEG2 W\x07\x08 H940\n", "bad width '\\x07\\x08'"},
      {"longer-magic", "YUV4MPEG2X W64 H940 Cmono\n" + frame,
       "not a YUV4MPEG2 stream (the header begins 'YUV4MPEG2X')\n"},
      {"two-widths", "YUV4MPEG2 W64 H940 W32 Cmono\n" + frame,
       "bad YUV4MPEG2 header: the W tag given twice\n"},
      {"two-heights", "YUV4MPEG2 W64 H940 Cmono H940\n" + frame,
       "bad YUV4MPEG2 header: the H tag given twice\n"},
      {"two-ranges", "YUV4MPEG2 W64 H940 Cmono XCOLORRANGE=FULL XCOLORRANGE=LIMITED\n" + frame,
       "bad YUV4MPEG2 header: XCOLORRANGE given twice\n"},
      {"unknown-range", "YUV4MPEG2 W64 H940 Cmono XCOLORRANGE=WIDE\n" + frame,
       "bad YUV4MPEG2 header: 'XCOLORRANGE=WIDE' (FULL or LIMITED)\n"},
      {"unknown-interlacing", "YUV4MPEG2 W64 H940 Cmono Ix\n" + frame,
       "bad YUV4MPEG2 header: interlacing 'Ix' (Ip, It, Ib, Im or I?)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name "-" makes the tool read the stream from its standard input, and its messages then
    // say "stdin" where a file name would be.
    const ToolRun run = RunTool({"watch", "-"}, &c.stream);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("bizcard: stdin: " + c.reason, 0), 0u) << run.err;
    EXPECT_TRUE(OnlyPrintable(run.err)) << run.err;
  }
}

// Drives the frame reader directly, because the setting is read from the decoded frame and not
// from the tool's output.
TEST_F(BrokenFilesTest, AStreamsInterlacingIsCarriedToEachOfItsFrames) {
  const std::string frame = "FRAME\n" + std::string(64 * 940, 'x');
  struct Case {
    std::string tag;
    bizcard_tool::Interlace interlace;
  };
  const Case cases[] = {
      {"", bizcard_tool::Interlace::kUndeclared},
      {" Ip", bizcard_tool::Interlace::kProgressive},
      {" It", bizcard_tool::Interlace::kTopFirst},
      {" Ib", bizcard_tool::Interlace::kBottomFirst},
      {" Im", bizcard_tool::Interlace::kMixed},
      {" I?", bizcard_tool::Interlace::kUnknown},
      // Tags that may repeat, or that merely share a letter with one that may not.
      {" Rx XCOLORRANGE=FULL Xa Xa", bizcard_tool::Interlace::kUndeclared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // Two frames follow one header, so the loop below can tell a setting kept for the stream from
    // one that reaches the first frame alone.
    WriteString("clip.y4m", "YUV4MPEG2 W64 H940 Cmono" + c.tag + "\n" + frame + frame);
    bizcard_tool::FrameSource source;
    std::string path;
    std::string reason;
    ASSERT_TRUE(bizcard_tool::OpenFrameSource({"clip.y4m"}, &source, &path, &reason)) << reason;
    GreyFrame got;
    std::string label;
    for (int i = 0; i < 2; ++i) {
      // Stops at the first step that gives no frame, since got would not hold a new one to check.
      ASSERT_EQ(bizcard_tool::NextFrame(&source, &got, &label, &reason),
                bizcard_tool::SourceStep::kFrame)
          << reason;
      EXPECT_EQ(got.interlace, c.interlace);
    }
    // The next case writes clip.y4m again, so the source is closed before the file is replaced.
    bizcard_tool::CloseFrameSource(&source);
  }
}

}  // namespace
}  // namespace bizcard_test
