// image_formats.h -- the decoders behind DecodeGreyImage, one file each
//
// Each takes a whole file in memory whose first bytes are its format's signature, and
// either fills `frame` or sets `reason` (printable, without the file name) and returns
// false. None allocates for pixels before the header has passed CheckFrameSize.
#ifndef BIZCARD_TOOL_IMAGE_FORMATS_H
#define BIZCARD_TOOL_IMAGE_FORMATS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "grey_image.h"

namespace bizcard_tool {

bool DecodePng(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason);
bool DecodeJpeg(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason);
bool DecodePnm(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason);
bool DecodeBmp(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason);

// Whether a `format` frame of width x height whose samples take `frameBytes` stays within
// kMaxFramePixels and kMaxFrameBytes, with neither side zero. The arguments are wide enough
// for any header field, so no product here can overflow before it is compared.
bool CheckFrameSize(const char* format, uint64_t width, uint64_t height, uint64_t bytesPerPixel,
                    std::string* reason);

// Sizes `frame` for width x height grey pixels (both already checked).
void SizeFrame(GreyFrame* frame, uint64_t width, uint64_t height);

// A 16-bit sample brought to 8 bits, rounded, so that v * 257 gives back v.
inline uint8_t EightBitsOf(uint32_t sample16) {
  return static_cast<uint8_t>((sample16 * 255 + 32767) / 65535);
}

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_IMAGE_FORMATS_H
