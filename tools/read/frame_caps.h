// frame_caps.h -- how large a frame the tool reads, from any file or stream
#ifndef BIZCARD_TOOL_FRAME_CAPS_H
#define BIZCARD_TOOL_FRAME_CAPS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "read/grey_frame.h"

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

// Whether a `format` frame of width x height whose samples take `frameBytes` stays within
// kMaxFramePixels and kMaxFrameBytes, with neither side zero. The arguments are wide enough
// for any header field, so no product here can overflow before it is compared.
bool CheckFrameSize(const char* format, uint64_t width, uint64_t height, uint64_t bytesPerPixel,
                    std::string* reason);

// Sizes `frame` for width x height grey pixels (both already checked).
void SizeFrame(GreyFrame* frame, uint64_t width, uint64_t height);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_FRAME_CAPS_H
