// luma_range.h -- limited-range luma brought to the full range the analyses assume
//
// The library's thresholds take 0 for black and 255 for white. Video usually carries luma
// in the limited range, 16 black to 235 white (`ffmpeg -pix_fmt yuv420p`), and the same
// clip gives other answers than as full-range grey (`-pix_fmt gray`). So a frame known or
// said to be limited is expanded before the library sees it: 16 and below become 0, 235 and
// above 255, and every level between is stretched, rounded to the nearest.
#ifndef BIZCARD_TOOL_LUMA_RANGE_H
#define BIZCARD_TOOL_LUMA_RANGE_H

#include <cstdint>
#include <string>

#include "read/grey_frame.h"

namespace bizcard_tool {

inline constexpr int kLimitedBlack = 16;
inline constexpr int kLimitedWhite = 235;

// --luma: full (take every frame as it is), limited (expand every frame) or auto (expand
// the frames whose stream says they are limited).
enum class LumaMode : uint8_t { kAuto, kFull, kLimited };

// "full", "limited"; anything else is auto (the parser lets only the three words through).
LumaMode LumaModeOf(const std::string& option);

// What became of one frame's luma.
struct LumaNote {
  bool expanded = false;
  const char* because = "";  // "--luma limited" or "the stream's XCOLORRANGE=LIMITED"
};

// Expands `frame` in place when `mode`, or with kAuto the frame's declared range, says it
// is limited.
LumaNote PrepareLuma(LumaMode mode, GreyFrame* frame);

// For --explain: "luma: limited range 16-235 (--luma limited), expanded to 0-255 before the
// analysis", indented and ending in '\n'; "" for a frame taken as it is.
std::string ExplainLuma(const LumaNote& note, const char* indent);

// For JSON: the member ,"lumaRange":"limited" for an expanded frame, else "".
std::string LumaJsonMember(const LumaNote& note);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_LUMA_RANGE_H
