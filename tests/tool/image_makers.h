// image_makers.h -- image files made in the tests: every format, bit depth and colour type
// the tool reads, each holding a given grey picture, and the pieces to break them with
//
// PNG and JPEG files come from the same libraries the tool decodes with, in their encoding
// direction; PGM, PPM and BMP are written byte by byte here, so that a reader and a writer
// sharing a mistake cannot agree on it.
#ifndef BIZCARD_TEST_IMAGE_MAKERS_H
#define BIZCARD_TEST_IMAGE_MAKERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "read/grey_image.h"

namespace bizcard_test {

using bizcard_tool::GreyFrame;

// A picture with no symmetry (a flipped, mirrored or shifted decode cannot match it) and
// every grey level of its `bits`-bit depth, spread over 0-255: level k is k * 255 / (2^bits - 1).
GreyFrame TestPicture(int32_t width, int32_t height, int bits = 8);

// A desk as a webcam sees it, for the motion measure and the trigger: a dark desk with a
// gentle fall of light and a fine texture (the same in every frame, so that only what is
// painted over it differs), with what a scene holds drawn in.
struct DeskScene {
  int32_t width = 640;
  int32_t height = 480;
  bool card = false;   // a white card of 86 x 54 proportion, anti-aliased
  double cardX = 320;  // its centre
  double cardY = 240;
  double degrees = 20;    // turned this far
  double cardLong = 258;  // its long side in pixels
  double handX = 0;       // a dark hand, a disc of this radius; 0 for none
  double handY = 0;
  double handRadius = 0;
  int offset = 0;  // added to every pixel (a change of light), clamped
  int noise = 0;   // uniform sensor noise of +-noise levels, from `seed`
  uint32_t seed = 1;
};
GreyFrame PaintDesk(const DeskScene& scene);

// A grey frame as a binary PGM file.
std::string PgmFile(const GreyFrame& frame);

// Frames of one size as a mono YUV4MPEG2 stream; `rate` is the F tag's value ("25:1"), or
// "" for a stream without one.
std::string MonoY4m(const std::vector<GreyFrame>& frames, const std::string& rate);

// `card` with a grid of dark specks, four times side by side (2560 x 960 from the card
// sample), as a PGM: hundreds of components, rejected for most of the screening conditions.
std::string SpeckledCardsPgm(const GreyFrame& card);

// Binary PGM / PPM (grey samples as red = green = blue) with samples v * maxval / 255,
// rounded, big-endian when maxval exceeds 255.
std::string PnmFile(const GreyFrame& picture, bool colour, uint32_t maxval);

enum class BmpKind : uint8_t {
  kPalette8,       // 8-bit, the grey palette the library's dumps carry
  kShuffled8,      // 8-bit, a palette in another order, so that the index is not the grey
  kRgb24,          // 24-bit
  kRgb32,          // 32-bit, no compression
  kBitFields32V5,  // 32-bit with the byte-lane bit fields, in a 124-byte header
};
std::string BmpFile(const GreyFrame& picture, BmpKind kind, bool topDown);

// colourType and bitDepth as PNG numbers them (0 grey, 2 RGB, 3 palette, 4 grey + alpha,
// 6 RGBA). Alpha varies across the picture: a reader must ignore it.
std::string PngFile(const GreyFrame& picture, uint8_t colourType, uint8_t bitDepth,
                    bool interlaced = false);

std::string JpegFile(const GreyFrame& picture, bool colour, bool progressive, int quality);
// A grey progressive JPEG of 316 scans: the DC, then every AC coefficient alone, sent in
// five steps of precision. Valid, and costly to decode out of all proportion.
std::string ManyScanJpeg(const GreyFrame& picture);

// PNG chunks, for files broken on purpose: split a file, change a chunk, put it back
// together with correct CRCs.
struct PngChunk {
  std::string type;
  std::string data;
};
std::vector<PngChunk> PngChunks(const std::string& png);
std::string PngFromChunks(const std::vector<PngChunk>& chunks);
// The data of an IHDR chunk.
std::string PngHeader(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType);

// The offset of the first JPEG marker 0xFF `code`, or npos.
size_t FindJpegMarker(const std::string& jpeg, uint8_t code);
// Where the first scan's entropy-coded data begins: every header before it.
size_t JpegHeadersEnd(const std::string& jpeg);
// The same file with the frame header claiming width x height.
std::string JpegOfSize(const std::string& jpeg, uint32_t width, uint32_t height);

// Decodes a PNG file to 8-bit RGB, for looking at the tool's overlay.
bool ReadRgbPng(const std::string& path, int32_t* width, int32_t* height,
                std::vector<uint8_t>* rgb);

// A 14 + 40-byte BMP header alone, as a careless or hostile writer would leave it.
std::string BmpHeader(int32_t width, int32_t height, uint16_t bits, uint32_t coloursUsed,
                      uint32_t pixelOffset, uint32_t fileSize, uint32_t compression = 0);

}  // namespace bizcard_test

#endif  // BIZCARD_TEST_IMAGE_MAKERS_H
