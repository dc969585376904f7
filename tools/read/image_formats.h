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

#include "read/frame_caps.h"
#include "read/grey_frame.h"

namespace bizcard_tool {

// What a file's first bytes say of the whole file, so that it can be refused before the
// rest is read.
enum class HeaderStep : uint8_t {
  kKnown,     // the header has passed and `budget` holds
  kNeedMore,  // the bytes end inside the header (the decoder will say more)
  kRefused,   // `reason` says what is wrong with the header
};
struct FileBudget {
  uint64_t bytes = kMaxImageFileBytes;  // the most the whole file may take
  bool exact = false;                   // the file ends exactly there (PGM, PPM, BMP)
  std::string kind;                     // "PNG", "PGM", ...
  std::string size;                     // "640x960", for a budget that is not exact
};

// The budget of a format whose file ends where its pixel data ends (`end` bytes): exactly
// that, unless it passes the file cap, which then refuses it from its size.
inline void SetExactBudget(uint64_t end, const char* kind, FileBudget* budget) {
  budget->exact = end <= static_cast<uint64_t>(kMaxImageFileBytes);
  budget->bytes = budget->exact ? end : static_cast<uint64_t>(kMaxImageFileBytes);
  budget->kind = kind;
}

// Each format's budget from its header, with the decoder's own messages for a bad one.
HeaderStep PngBudget(const uint8_t* bytes, size_t length, FileBudget* budget, std::string* reason);
HeaderStep JpegBudget(const uint8_t* bytes, size_t length, FileBudget* budget, std::string* reason);
HeaderStep PnmBudget(const uint8_t* bytes, size_t length, FileBudget* budget, std::string* reason);
HeaderStep BmpBudget(const uint8_t* bytes, size_t length, FileBudget* budget, std::string* reason);

bool DecodePng(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason);
bool DecodeJpeg(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason);
bool DecodePnm(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason);
bool DecodeBmp(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason);

// A 16-bit sample brought to 8 bits, rounded, so that v * 257 gives back v.
inline uint8_t EightBitsOf(uint32_t sample16) {
  return static_cast<uint8_t>((sample16 * 255 + 32767) / 65535);
}

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_IMAGE_FORMATS_H
