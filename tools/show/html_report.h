// html_report.h -- what the HTML reports of `watch` and `evaluate` share
//
// A report is one self-contained file: its style and script inline, its pictures PNG data
// URIs, and a content security policy that lets the page load nothing from anywhere, so it
// can be mailed, archived and opened offline. Frames appear as small grey thumbnails with
// the analysis drawn over them as SVG (crisp at any zoom, and a box's title says why it was
// accepted or rejected), which keeps a thumbnail to a few kilobytes.
#ifndef BIZCARD_TOOL_HTML_REPORT_H
#define BIZCARD_TOOL_HTML_REPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bizcard_analysis.h"
#include "read/grey_image.h"
#include "read/labels.h"

namespace bizcard_tool {

// A report holds at most this many thumbnails; it says how many it left out.
inline constexpr size_t kMaxReportThumbnails = 200;
// A thumbnail's frame is scaled down by a whole factor to fit this box (pixels).
inline constexpr int32_t kThumbnailMaxWidth = 240;
inline constexpr int32_t kThumbnailMaxHeight = 180;
// Boxes drawn over one thumbnail: every accepted one, then the largest rejected ones.
inline constexpr size_t kMaxThumbnailBoxes = 60;

// A rectangle over a thumbnail, in frame pixels (inclusive), drawn in the style of `kind`:
// "band", "margin", "window", "accepted", "rejected" or "moved".
struct OverlayRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  const char* kind = "band";
  std::string title;   // shown when the pointer rests on it; "" for none
  std::string colour;  // "#rrggbb" for a component box, else "" (the kind's colour)
};

// A card's outline over a thumbnail, its corners in frame pixel coordinates (as the locator
// gives them: pixel (r, c) covers [c, c + 1] x [r, r + 1]), drawn in the style of `kind`:
// "card" (found, in `colour`) or "truth" (as labelled).
struct OverlayOutline {
  bizcard_point corners[4] = {};
  const char* kind = "card";
  std::string title;
  std::string colour;  // "#rrggbb" for a found card, else ""
};

struct Thumbnail {
  int32_t frameWidth = 0;  // the frame's size: the overlay's coordinates
  int32_t frameHeight = 0;
  int32_t width = 0;  // the picture's size, scaled down
  int32_t height = 0;
  std::string dataUri;  // "data:image/png;base64,..."
  std::vector<OverlayRect> rects;
  std::vector<OverlayOutline> outlines;  // cards, at most BIZCARD_MAX_CARDS of each kind
  size_t boxesLeftOut = 0;               // component boxes not drawn (kMaxThumbnailBoxes)
};

// Text for HTML element content or a quoted attribute value: & < > " ' escaped, control
// characters dropped, malformed UTF-8 (file names need not be UTF-8) as U+FFFD.
std::string HtmlText(const std::string& text);

// `text` for a <script type="application/json"> element: '<' written as \u003c, so that no
// file name can close the element. `text` must be JSON.
std::string JsonForScript(const std::string& text);

// The frame scaled down and encoded as a grey PNG; false (with `reason`) only when memory
// or the encoder fails.
bool MakeThumbnail(const GreyFrame& frame, Thumbnail* thumbnail, std::string* reason);

// The scan band, the labelling margin and the component boxes of a presence analysis; the
// band and the comparison window of a comparison. Nothing for a call refused before it read
// the frame.
void AddPresenceOverlay(const bizcard_presence_result& result, Thumbnail* thumbnail);
void AddWindowOverlay(const bizcard_compare_result& result, Thumbnail* thumbnail);

// The cards the locator found, each in the colour of its flags (card_overlay.h), titled with
// its number, score and flags.
void AddCardOverlay(const bizcard_locate_result& result, Thumbnail* thumbnail);

// The regions the motion measure found moved, each titled with its number and size.
void AddMotionOverlay(const bizcard_motion_result& result, Thumbnail* thumbnail);

// The cards as a labels file gives them, dashed, each titled with its number and flags.
void AddLabelledCards(const std::vector<LabelledCard>& cards, Thumbnail* thumbnail);

// A <figure class="thumb"> with the picture, its overlay and `captionHtml` (already HTML).
std::string ThumbnailHtml(const Thumbnail& thumbnail, const std::string& captionHtml);

// The whole page: doctype, head with the shared style (with `cardOutlines`, the style of the
// cards' outlines too), the policy and `title`, then `bodyHtml` and `script` (JavaScript,
// may be empty) inline.
std::string HtmlDocument(const std::string& title, const std::string& bodyHtml,
                         const std::string& script, bool cardOutlines = false);

// Writes `html` to `path` whole or not at all (a temporary file beside it, renamed).
bool WriteReportFile(const std::string& path, const std::string& html, std::string* reason);

// The legend of the overlay colours, as HTML.
std::string OverlayLegendHtml();

// The legend of the cards' outlines, as HTML; with `truth`, the labelled cards' too.
std::string CardLegendHtml(bool truth);

// "1.2 MB", "340 kB": for telling the user what was written.
std::string ByteSize(size_t bytes);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_HTML_REPORT_H
