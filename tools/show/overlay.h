// overlay.h -- a picture of what the presence analysis looked at
#ifndef BIZCARD_TOOL_OVERLAY_H
#define BIZCARD_TOOL_OVERLAY_H

#include <cstdint>
#include <string>

#include "bizcard_analysis.h"
#include "read/grey_image.h"
#include "show/canvas.h"

namespace bizcard_tool {

// Writes `frame` in colour with the scanned band outlined (blue), the labelling margin
// (yellow) and the component boxes, accepted ones green and each rejected one in the colour
// of the screening condition it failed, every box mapped from grid cells back to frame
// pixels. A legend in the corner with the fewest boxes names the colours and gives the
// answer with the figure that decided it. The format is the one OverlayFormatFor names;
// "-" writes to standard output. A file appears whole or not at all: it is written under a
// temporary name in the same directory and renamed; a device, a FIFO or a link is written
// into, a terminal refused (whole_file.h). On failure returns false with `reason` set, and a
// file at `path` is as it was.
bool WriteOverlay(const std::string& path, const GreyFrame& frame,
                  const bizcard_presence_result& result, std::string* reason);

// The colour a component box is drawn in, as "#rrggbb": accepted or the screening condition
// it failed. The HTML reports draw their boxes in the same colours.
std::string BoxColourHex(int screening);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_OVERLAY_H
