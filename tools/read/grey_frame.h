// grey_frame.h -- one frame as the tool holds it: 8-bit grey, with what its source declared
#ifndef BIZCARD_TOOL_GREY_FRAME_H
#define BIZCARD_TOOL_GREY_FRAME_H

#include <cstdint>
#include <vector>

namespace bizcard_tool {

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

// Frames a second as its source declares it, numerator over denominator (a YUV4MPEG2
// stream's F tag: 25:1, 30000:1001); 0:0 where the source says nothing (image files, F0:0).
struct FrameRate {
  int64_t numerator = 0;
  int64_t denominator = 0;
};

// One 8-bit grey frame, packed: rows top first, stride = width (bizcard_packed_frame).
struct GreyFrame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
  LumaRange range = LumaRange::kUndeclared;
  Interlace interlace = Interlace::kUndeclared;
  FrameRate rate;
};

// Grey level of an RGB pixel with the Rec. 601 luma weights, rounded.
inline uint8_t LumaOf(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint8_t>((299 * red + 587 * green + 114 * blue + 500) / 1000);
}

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_GREY_FRAME_H
