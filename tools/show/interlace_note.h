// interlace_note.h -- what the tool says of a stream's interlacing
//
// The library analyses a frame as the picture it is handed; an interlaced frame holds two
// fields taken apart in time, woven together, so a moving scene can show combing that the
// analyses see as edges. The tool says so wherever it shows a frame's figures.
#ifndef BIZCARD_TOOL_INTERLACE_NOTE_H
#define BIZCARD_TOOL_INTERLACE_NOTE_H

#include <string>

#include "read/grey_image.h"

namespace bizcard_tool {

// The JSON member for a frame's interlacing (`,"interlace":"top_first"`), or "" when the
// source said nothing.
std::string InterlaceJsonMember(Interlace interlace);

// The --explain line for a frame whose fields are woven ("top field first", "bottom field
// first", "mixed") or whose interlacing the stream leaves unknown; "" otherwise.
std::string ExplainInterlace(Interlace interlace, const char* indent);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_INTERLACE_NOTE_H
