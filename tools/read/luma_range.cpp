// luma_range.cpp -- expanding limited-range luma, and saying so
#include "read/luma_range.h"

#include <array>

namespace bizcard_tool {
namespace {

// Decides whether a frame's luma has to be stretched, does so in place through a lookup table, and
// words the outcome for people and for JSON. PrepareLuma comes first: the note it returns is what
// ExplainLuma and LumaJsonMember turn into text, and both give an empty string for a frame left
// alone.
constexpr int kFullWhite = 255;

// The 256 levels of limited luma on the full scale: (v - 16) * 255 / 219, rounded half up,
// clamped to 0-255.
std::array<uint8_t, 256> ExpansionTable() {
  std::array<uint8_t, 256> table{};
  constexpr int kSpan = kLimitedWhite - kLimitedBlack;
  for (int v = 0; v < 256; ++v) {
    const int above = v < kLimitedBlack ? 0 : v > kLimitedWhite ? kSpan : v - kLimitedBlack;
    // Adding kSpan, half the divisor, makes the integer division round to nearest: level 17 gives
    // (510 + 219) / 438 = 1, and level 126 gives (56100 + 219) / 438 = 128.
    table[static_cast<size_t>(v)] =
        static_cast<uint8_t>((2 * above * kFullWhite + kSpan) / (2 * kSpan));
  }
  return table;
}

}  // namespace

LumaMode LumaModeOf(const std::string& option) {
  if (option == "full") {
    return LumaMode::kFull;
  }
  return option == "limited" ? LumaMode::kLimited : LumaMode::kAuto;
}

LumaNote PrepareLuma(LumaMode mode, GreyFrame* frame) {
  LumaNote note;
  if (mode == LumaMode::kLimited) {
    note = {true, "--luma limited"};
  } else if (mode == LumaMode::kAuto && frame->range == LumaRange::kLimited) {
    note = {true, "the stream's XCOLORRANGE=LIMITED"};
  }
  if (note.expanded) {
    static const std::array<uint8_t, 256> kTable = ExpansionTable();
    for (uint8_t& v : frame->pixels) {
      v = kTable[v];
    }
    // The new mark keeps a second kAuto call from stretching the frame again; kLimited does not
    // look at it.
    frame->range = LumaRange::kFull;
  }
  return note;
}

std::string ExplainLuma(const LumaNote& note, const char* indent) {
  if (!note.expanded) {
    return "";
  }
  return std::string(indent) + "luma: limited range " + std::to_string(kLimitedBlack) + "-" +
         std::to_string(kLimitedWhite) + " (" + note.because + "), expanded to 0-" +
         std::to_string(kFullWhite) + " before the analysis\n";
}

std::string LumaJsonMember(const LumaNote& note) {
  return note.expanded ? ",\"lumaRange\":\"limited\"" : "";
}

}  // namespace bizcard_tool
