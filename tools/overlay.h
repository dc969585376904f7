// overlay.h -- a picture of what the presence analysis looked at
#ifndef BIZCARD_TOOL_OVERLAY_H
#define BIZCARD_TOOL_OVERLAY_H

#include <string>

#include "bizcard_analysis.h"
#include "grey_image.h"

namespace bizcard_tool {

// Writes `frame` as a colour PNG with the scanned band outlined (blue), the labelling margin
// (yellow), rejected component boxes (red) and accepted ones (green) on top, each box mapped
// from grid cells back to frame pixels. The file appears whole or not at all: it is written
// under a temporary name in the same directory and renamed. On failure returns false with
// `reason` set, and `path` is as it was.
bool WriteOverlayPng(const std::string& path, const GreyFrame& frame,
                     const bizcard_presence_result& result, std::string* reason);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_OVERLAY_H
