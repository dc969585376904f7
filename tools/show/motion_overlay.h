// motion_overlay.h -- a picture of what moved between two frames
#ifndef BIZCARD_TOOL_MOTION_OVERLAY_H
#define BIZCARD_TOOL_MOTION_OVERLAY_H

#include <string>

#include "bizcard_analysis.h"
#include "read/grey_frame.h"
#include "show/tool_options.h"

namespace bizcard_tool {

// Writes `current` in colour with each moved region outlined and numbered, largest first,
// the area examined outlined when --area narrowed it, and a legend in the corner that hides
// the least of the regions, with the answer and the figure that decided it. The format is
// the one `path` names, as for the other overlays (canvas.h); "-" writes to standard output.
// False with `reason` when it cannot be written.
bool WriteMotionOverlay(const std::string& path, const GreyFrame& current,
                        const bizcard_motion_result& result, const MotionLimits& limits,
                        std::string* reason);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_MOTION_OVERLAY_H
