// grey_image.h -- frames as the tool holds them, and reading them from image files
//
// Every file is taken as untrusted: its format is decided from its first bytes (never from
// its name), its header is checked against the frame caps below before anything is
// allocated, and a file that is cut short, inconsistent or undecodable is an error, never a
// frame. Formats read: PNG, JPEG, binary PGM / PPM (P5, P6) and uncompressed 8-, 24- and
// 32-bit BMP; colour becomes grey with the Rec. 601 luma weights.
#ifndef BIZCARD_TOOL_GREY_IMAGE_H
#define BIZCARD_TOOL_GREY_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bizcard_tool {

// The caps on one frame, for every image and every frame of a stream. A header that claims
// more is refused before a byte of pixel data is read.
inline constexpr int64_t kMaxFramePixels = int64_t{1} << 28;  // width x height
// Bytes of one frame as its format stores or decodes it, every channel and sample counted
// (a 16-bit RGBA pixel is 8 bytes), before it becomes grey.
inline constexpr int64_t kMaxFrameBytes = int64_t{512} << 20;
// An image file may hold at most a frame's bytes and this much besides (headers, palette,
// metadata); a longer one is refused, and no more than one byte past it is ever read.
inline constexpr int64_t kMaxHeaderBytes = int64_t{1} << 20;
inline constexpr int64_t kMaxImageFileBytes = kMaxFrameBytes + kMaxHeaderBytes;
// The header is read first, this many bytes of it and then twice as many until its format
// can judge it (at most kMaxHeaderBytes), and a bad one is refused before the rest is read.
inline constexpr size_t kFirstHeaderRead = 512;
// The rest is read only as far as the header allows: a PGM, PPM or BMP file ends exactly
// after its pixel data; a PNG file may take its filtered rows, an eighth of that more
// (deflate's stored blocks and the chunks' framing take far less) and kMaxHeaderBytes;
// a JPEG file, whose data has no such bound, the file cap.
inline constexpr uint64_t kPngOverheadDivisor = 8;

// The luma range a frame's source declares: image files say nothing, so their samples are
// taken as they are; a YUV4MPEG2 stream may say with its XCOLORRANGE tag.
enum class LumaRange : uint8_t {
  kUndeclared,
  kFull,     // 0 black, 255 white
  kLimited,  // video's range: 16 black, 235 white
};

// How a frame's lines were taken, as a YUV4MPEG2 stream's I tag says. Image files and
// streams without the tag say nothing; an interlaced frame holds two fields, woven together,
// and is analysed as it is.
enum class Interlace : uint8_t {
  kUndeclared,
  kProgressive,  // Ip
  kTopFirst,     // It: top field first
  kBottomFirst,  // Ib: bottom field first
  kMixed,        // Im: told frame by frame
  kUnknown,      // I?
};

// One 8-bit grey frame, packed: rows top first, stride = width (bizcard_packed_frame).
struct GreyFrame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
  LumaRange range = LumaRange::kUndeclared;
  Interlace interlace = Interlace::kUndeclared;
};

// Reads the image file `path` ("-" for standard input), opening it once. On failure returns
// false and sets `reason` to a short phrase in printable characters, without the file name:
// "cannot open: No such file or directory", "not an image", "truncated PNG file", ...
bool LoadGreyImage(const std::string& path, GreyFrame* frame, std::string* reason);

// The same for a name the user did not give as a source (a directory's entry, a line of a
// labels file): it must be a regular file, opened without blocking, so that a FIFO or a
// device under the name is refused instead of waited on or read without end.
bool LoadRegularImage(const std::string& path, GreyFrame* frame, std::string* reason);

// The same from a stream already open, of which `prefix` (possibly empty) has been read.
// `name` only serves to recognise a TGA file, which has no signature. `file` is not closed.
bool ReadGreyImage(std::FILE* file, const std::string& prefix, const std::string& name,
                   GreyFrame* frame, std::string* reason);

// Decodes a whole image file held in memory: the format from its first bytes, then that
// format's decoder. `frame` is left empty on failure.
bool DecodeGreyImage(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason);

// Grey level of an RGB pixel with the Rec. 601 luma weights, rounded.
uint8_t LumaOf(uint8_t red, uint8_t green, uint8_t blue);

// Whether a file name carries one of the extensions the tool picks up from a directory.
bool HasImageExtension(const std::string& name);

// `text` with every byte outside printable ASCII written as \xNN, cut to `limit` bytes of
// the original: for anything taken from a file that goes into a message.
std::string Printable(const std::string& text, size_t limit = 64);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_GREY_IMAGE_H
