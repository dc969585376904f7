// card_overlay.h -- a picture of the cards the locator found
#ifndef BIZCARD_TOOL_CARD_OVERLAY_H
#define BIZCARD_TOOL_CARD_OVERLAY_H

#include <string>

#include "bizcard_analysis.h"
#include "read/grey_frame.h"
#include "show/tool_options.h"

namespace bizcard_tool {

// Writes `frame` in colour with each card's outline and corners in the colour of its flags
// (CardColourHex), its first corner ringed and its number beside it, and a legend in the
// corner that hides the least of the cards, with the answer and the figure that decided it.
// The format is the one `path` names, as for the presence overlay (overlay.h); "-" writes to
// standard output. False with `reason` when it cannot be written.
bool WriteCardOverlay(const std::string& path, const GreyFrame& frame,
                      const bizcard_locate_result& result, const LocateLimits& limits,
                      std::string* reason);

// The colour of a card's outline as "#rrggbb": whole, cut by the frame's edge, or covered
// (a card both cut and covered is drawn as covered). The HTML reports use the same.
std::string CardColourHex(const bizcard_card& card);

// The words of the legend for each colour: "whole card", "cut by the frame's edge", "covered".
const char* CardStyleLabel(const bizcard_card& card);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_CARD_OVERLAY_H
