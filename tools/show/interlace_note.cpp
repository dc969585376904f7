// interlace_note.cpp -- the JSON member and --explain line for a frame's interlacing
#include "show/interlace_note.h"

namespace bizcard_tool {
namespace {

struct InterlaceWords {
  const char* json;  // the JSON value
  const char* tag;   // the stream's I tag
  const char* said;  // the --explain phrase
};

// In the order of the enum.
constexpr InterlaceWords kWords[] = {
    {"", "", ""},
    {"progressive", "Ip", "progressive"},
    {"top_first", "It", "top field first"},
    {"bottom_first", "Ib", "bottom field first"},
    {"mixed", "Im", "mixed, told frame by frame"},
    {"unknown", "I?", "unknown"},
};

const InterlaceWords& WordsOf(Interlace interlace) {
  return kWords[static_cast<size_t>(interlace)];
}

}  // namespace

std::string InterlaceJsonMember(Interlace interlace) {
  if (interlace == Interlace::kUndeclared) {
    return "";
  }
  return std::string(",\"interlace\":\"") + WordsOf(interlace).json + "\"";
}

std::string ExplainInterlace(Interlace interlace, const char* indent) {
  if (interlace == Interlace::kUndeclared || interlace == Interlace::kProgressive) {
    return "";
  }
  const InterlaceWords& words = WordsOf(interlace);
  std::string line =
      std::string(indent) + "interlace: " + words.said + " (the stream's " + words.tag + ")";
  if (interlace != Interlace::kUnknown) {
    line += "; the two fields are analysed woven together as one frame";
  }
  return line + "\n";
}

}  // namespace bizcard_tool
