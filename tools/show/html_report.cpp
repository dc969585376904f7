// html_report.cpp -- the page, its style, thumbnails with their overlay, and writing the file
#include "show/html_report.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <new>

#include "show/card_overlay.h"
#include "show/encoded_bytes.h"
#include "show/locate_report.h"
#include "show/overlay.h"
#include "show/report.h"
#include "show/whole_file.h"

namespace bizcard_tool {
namespace {

// One style for both reports. The plot's classes come from svg_plot.h.
const char kStyle[] = R"css(
:root { color-scheme: light; --yes: #2a9d8f; --no: #d8d8d8; --cannot: #f4a261;
        --mixed: #8d99ae; }
body { font: 14px/1.45 system-ui, sans-serif; margin: 24px auto; max-width: 1040px;
       padding: 0 16px; color: #1d1d1d; background: #fff; }
h1 { font-size: 20px; margin: 0 0 4px; } h2 { font-size: 16px; margin: 28px 0 8px; }
p.meta { color: #555; margin: 0 0 12px; }
code, .mono { font-family: ui-monospace, monospace; font-size: 13px; }
.legend { display: flex; flex-wrap: wrap; gap: 4px 18px; margin: 8px 0; font-size: 13px; }
.legend span::before { content: ""; display: inline-block; width: 12px; height: 12px;
                       margin-right: 5px; vertical-align: -1px; border-radius: 2px;
                       background: var(--swatch); }
svg.frame-plot { width: 100%; height: auto; display: block; user-select: none; }
.frame-plot text { font: 11px system-ui, sans-serif; fill: #444; }
.frame-plot .grid { stroke: #e6e6e6; stroke-width: 1; }
.frame-plot .axis { stroke: #888; stroke-width: 1; }
.frame-plot .line { fill: none; stroke: var(--c); stroke-width: 1.5; }
.frame-plot .limit { stroke: var(--c); stroke-width: 1.5; stroke-dasharray: 6 4; }
.frame-plot text.limit-label { fill: var(--c); }
.frame-plot .point { fill: var(--c); stroke: #fff; stroke-width: 1; }
.frame-plot .point.stopped { fill: #fff; stroke: var(--c); stroke-width: 1.5; }
.frame-plot .hit { fill: transparent; cursor: pointer; }
.frame-plot .frame:hover .hit, .frame-plot .frame.pinned .hit { fill: rgba(0, 0, 0, 0.06); }
.frame-plot .band.yes { fill: var(--yes); } .frame-plot .band.no { fill: var(--no); }
.frame-plot .band.cannot { fill: var(--cannot); } .frame-plot .band.none { fill: #fff; }
.frame-plot .band.mixed { fill: var(--mixed); }
.frame-plot .line.low { stroke-width: 1; opacity: 0.55; }
.frame-plot .range { stroke: var(--c); stroke-width: 1; opacity: 0.55; }
.s-coverage { --c: #1b7fc4; --swatch: #1b7fc4; }
.s-changed { --c: #e0672f; --swatch: #e0672f; }
.s-differing { --c: #8a55b5; --swatch: #8a55b5; }
.b-yes { --swatch: var(--yes); } .b-no { --swatch: var(--no); }
.b-cannot { --swatch: var(--cannot); } .b-mixed { --swatch: var(--mixed); }
.t-empty { --swatch: #e4e4e4; } .t-moving { --swatch: #e76f51; } .t-settling { --swatch: #e9c46a; }
.t-ready { --swatch: #c1121f; } .t-holding { --swatch: #2a9d8f; } .t-left { --swatch: #7b5ea7; }
.frame-plot .band[class*=" t-"] { fill: var(--swatch); }
#frame-details { min-height: 5.5em; background: #f6f6f6; border-radius: 6px; padding: 8px 12px;
                 margin: 8px 0 0; white-space: pre-wrap; font: 13px/1.5 ui-monospace, monospace; }
.thumbs { display: flex; flex-wrap: wrap; gap: 14px; }
figure.thumb { margin: 0; font-size: 12px; }
figure.thumb .pic { position: relative; line-height: 0; border: 1px solid #ccc; }
figure.thumb img { width: 100%; height: auto; }
figure.thumb svg { position: absolute; inset: 0; width: 100%; height: 100%; }
figure.thumb rect { fill: none; stroke-width: 1.5px; vector-effect: non-scaling-stroke; }
figure.thumb rect.band { stroke: rgb(40, 120, 255); }
figure.thumb rect.margin { stroke: rgb(255, 210, 0); }
figure.thumb rect.window { stroke: #fff; stroke-dasharray: 5 3; }
figure.thumb rect.rejected { stroke-width: 1px; }
figure.thumb rect.accepted { stroke-width: 2px; }
figure.thumb rect.accepted, figure.thumb rect.rejected { pointer-events: all; }
figure.thumb rect.moved { stroke: #ff4628; stroke-width: 2px; pointer-events: all; }
.o-band { --swatch: rgb(40, 120, 255); } .o-margin { --swatch: rgb(255, 210, 0); }
.o-window { --swatch: #fff; } .o-window::before { outline: 1px dashed #555; }
figcaption { padding-top: 4px; }
table.confusion { border-collapse: collapse; margin: 6px 0 4px; }
table.confusion th, table.confusion td { border: 1px solid #ccc; padding: 3px 10px; }
table.confusion td { text-align: right; min-width: 5em; }
table.confusion td.agree { background: #e3f4f1; } table.confusion td.disagree.some { background: #fde4d4; }
.disagreement { display: flex; gap: 14px; align-items: flex-start; border-top: 1px solid #ddd;
                padding: 10px 0; }
.disagreement .words { flex: 1; }
.verdict.ok { color: #1f7a6d; } .verdict.bad { color: #b3441a; }
.note { color: #8a4b00; }
)css";

// The cards' outlines, added to the style only on pages that draw them.
const char kCardStyle[] =
    R"css(figure.thumb polygon { fill: none; stroke-width: 2px; vector-effect: non-scaling-stroke;
                       pointer-events: all; }
figure.thumb polygon.truth { stroke: #00e5ff; stroke-dasharray: 5 3; }
.o-truth { --swatch: #00e5ff; }
)css";

// Pixels of page width a thumbnail's caption gets at least.
constexpr int32_t kCaptionMinWidth = 190;

// Indexed by a six-bit value; the masks with 63 keep each lookup within the 64 characters.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four six-bit characters, so 4D 61 6E becomes
// "TWFu". Empty input gives an empty string.
std::string Base64(const std::vector<uint8_t>& bytes) {
  std::string out;
  // The exact final length, with a started group counted as a full one: 4 bytes give 6 / 3 * 4 = 8
  // characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // The test adds to i instead of subtracting from size(), which is unsigned and would wrap for
  // fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One or two bytes are left over. The missing ones count as zero bits and '=' fills the group up
  // to four characters: 4D alone gives "TQ==", 4D 61 gives "TWE=".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (two ? uint32_t{bytes[i + 1]} << 8 : 0);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += two ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Cell (r, c) of the presence grid stands for the pixels from (band_top + 4r, 1 + 4c).
OverlayRect CellRect(const bizcard_geometry& g, int32_t columnOffset, int32_t left, int32_t top,
                     int32_t right, int32_t bottom, const char* kind) {
  constexpr int32_t kCell = BIZCARD_CELL_SIDE;
  OverlayRect rect;
  // The offset is 1 for the presence grid and 0 for the comparison's blocks; the callers pass the
  // one that fits their indices.
  rect.left = columnOffset + kCell * left;
  rect.top = g.band_top + kCell * top;
  // The cell indices and the pixel edges are both inclusive, so the last cell adds its whole side
  // less one. With cells of 4 pixels and offset 1, columns 2 to 5 span pixels 9 to 24, which is 16
  // pixels.
  rect.right = columnOffset + kCell * right + kCell - 1;
  rect.bottom = g.band_top + kCell * bottom + kCell - 1;
  rect.kind = kind;
  return rect;
}

// The band spans the full frame width. Its edges are inclusive: a top of 100 with 50 rows ends at
// row 149, and the title shows these same numbers.
OverlayRect BandRect(const bizcard_geometry& g) {
  OverlayRect band;
  band.left = 0;
  band.top = g.band_top;
  band.right = g.frame_width - 1;
  band.bottom = g.band_top + g.band_rows - 1;
  band.kind = "band";
  band.title = "scan band: rows " + std::to_string(band.top) + "-" + std::to_string(band.bottom);
  return band;
}

// The screening name appears only for a rejected box, with its underscores turned into spaces. Box
// edges are inclusive cell indices, so left 3 and right 7 are reported as 5 cells.
std::string BoxTitle(const bizcard_box& box) {
  std::string name = ScreeningName(box.screening);
  std::replace(name.begin(), name.end(), '_', ' ');
  return std::string(box.accepted != 0 ? "accepted" : "rejected: " + name) + " (" +
         std::to_string(box.right - box.left + 1) + "x" + std::to_string(box.bottom - box.top + 1) +
         " cells, " + std::to_string(box.cell_count) + " edge cells)";
}

// The box's extent in grid cells, width times height: the report draws the largest first.
int64_t BoxExtentCells(const bizcard_box& box) {
  // Both sides are converted to 64 bits before the multiplication, so the product is not formed in
  // a narrower type.
  return int64_t{box.right - box.left + 1} * int64_t{box.bottom - box.top + 1};
}

}  // namespace

// Escapes both kinds of quote as well as the markup characters, so the result can stand in element
// text and in a quoted attribute value. It must be applied once only: a second pass would turn
// "&lt;" into "&amp;lt;".
std::string HtmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and would
    // be dropped below as control characters.
    const auto ch = static_cast<unsigned char>(text[i]);
    switch (ch) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&#39;";
        continue;
      default:
        break;
    }
    // Control characters are dropped without a substitute. That includes tab and newline, so the
    // words on either side of a line break end up joined.
    if (ch < 0x20 || ch == 0x7F) {
      continue;
    }
    if (ch < 0x80) {
      out += static_cast<char>(ch);
      continue;
    }
    // The result is used as the number of bytes consumed. One is taken off because the loop's own
    // ++i adds it again: a three-byte sequence moves i by 2 here and by 1 there. The literal is
    // the UTF-8 form of U+FFFD, the replacement character.
    i += CopyUtf8Sequence(text, i, "\xEF\xBF\xBD", &out) - 1;
  }
  return out;
}

std::string JsonForScript(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    if (ch == '<') {
      out += "\\u003c";
    } else {
      out += ch;
    }
  }
  return out;
}

// Shrinks the frame by block averaging, encodes the result as a grey PNG and stores it as a data
// URI. The thumbnail is reset first, so overlays must be added after this call. On failure the
// frame's size is set, but no picture.
bool MakeThumbnail(const GreyFrame& frame, Thumbnail* thumbnail, std::string* reason) {
  *thumbnail = Thumbnail{};
  // The frame's own size is kept beside the thumbnail's because the overlays are given in frame
  // pixels; ThumbnailHtml uses it as the SVG's coordinate system.
  thumbnail->frameWidth = frame.width;
  thumbnail->frameHeight = frame.height;
  // Past this check both sides are at least 1, so every block holds at least one pixel and the
  // division by its count below is defined.
  if (frame.width <= 0 || frame.height <= 0) {
    *reason = "empty frame";
    return false;
  }
  // A whole factor, so that every thumbnail pixel is the mean of one block of the frame:
  // the sensor noise averages out and the PNG stays small.
  const int32_t factor =
      std::max({int32_t{1}, (frame.width + kThumbnailMaxWidth - 1) / kThumbnailMaxWidth,
                (frame.height + kThumbnailMaxHeight - 1) / kThumbnailMaxHeight});
  // Rounded up so that the remainder gets a block of its own: a width of 1000 with factor 3 gives
  // 334 columns, the last of which covers a single pixel column.
  const int32_t w = (frame.width + factor - 1) / factor;
  const int32_t h = (frame.height + factor - 1) / factor;
  std::vector<uint8_t> small;
  // Wide sums: a frame within the caps can be tall enough for blocks of 700 000 squared.
  std::vector<uint64_t> sums;
  // Blocks at the right and bottom edge can be partial, so each block counts its own pixels.
  // Dividing by factor * factor would darken those edges.
  std::vector<uint64_t> counts;
  try {
    small.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    sums.resize(static_cast<size_t>(w));
    counts.resize(static_cast<size_t>(w));
  } catch (const std::bad_alloc&) {
    *reason = "out of memory";
    return false;
  }
  const auto width = static_cast<size_t>(frame.width);
  for (int32_t ty = 0; ty < h; ++ty) {
    // The accumulators hold one row of blocks only and start afresh for each thumbnail row.
    std::fill(sums.begin(), sums.end(), 0);
    std::fill(counts.begin(), counts.end(), 0);
    // Stops at the frame's last row: with height 10 and factor 4 the third block row covers rows 8
    // and 9, not 8 to 11.
    const int32_t lastRow = std::min(frame.height, (ty + 1) * factor);
    for (int32_t y = ty * factor; y < lastRow; ++y) {
      // Rows lie directly after one another, one byte a pixel, without padding.
      const uint8_t* row = frame.pixels.data() + static_cast<size_t>(y) * width;
      for (size_t x = 0; x < width; ++x) {
        sums[x / static_cast<size_t>(factor)] += row[x];
        ++counts[x / static_cast<size_t>(factor)];
      }
    }
    // Adding half the count rounds the mean to the nearest level: a sum of 1004 over 9 pixels
    // gives 1008 / 9 = 112, where plain division would give 111. The mean of bytes stays at most
    // 255 even so, and the cast loses nothing.
    for (size_t tx = 0; tx < static_cast<size_t>(w); ++tx) {
      small[static_cast<size_t>(ty) * static_cast<size_t>(w) + tx] =
          static_cast<uint8_t>((sums[tx] + counts[tx] / 2) / counts[tx]);
    }
  }
  EncodedBytes png;
  // The PNG writer hands its output to the callback, which returns nothing to it. A failure while
  // collecting the bytes therefore shows only in png.failed, and the writer's own result is not
  // enough. The 1 is the number of channels, the last w the bytes per row.
  if (stbi_write_png_to_func(AppendEncodedBytes, &png, w, h, 1, small.data(), w) == 0 ||
      png.failed || png.bytes.empty()) {
    *reason = "cannot encode a thumbnail: out of memory";
    return false;
  }
  thumbnail->width = w;
  thumbnail->height = h;
  thumbnail->dataUri = "data:image/png;base64," + Base64(png.bytes);
  return true;
}

// The order of the pushes is the order of drawing, and later SVG elements cover earlier ones:
// first the band, then the margin, then the boxes. A test that was not started adds nothing.
void AddPresenceOverlay(const bizcard_presence_result& result, Thumbnail* thumbnail) {
  if (result.outcome == BIZCARD_PRESENCE_NOT_STARTED) {
    return;
  }
  const bizcard_geometry& g = result.geometry;
  thumbnail->rects.push_back(BandRect(g));
  // The inner area in cell indices: the margin is taken off both ends, and the last cell is grid
  // size less one because the edges are inclusive.
  OverlayRect margin = CellRect(g, 1, BIZCARD_LABEL_MARGIN, BIZCARD_LABEL_MARGIN,
                                g.grid_width - 1 - BIZCARD_LABEL_MARGIN,
                                g.grid_height - 1 - BIZCARD_LABEL_MARGIN, "margin");
  margin.title = "inner area: labelling leaves out " + std::to_string(BIZCARD_LABEL_MARGIN) +
                 " cells on every side";
  // In a grid too narrow for the margin on both sides the right edge falls left of the left one,
  // and the rectangle is left out.
  if (margin.left <= margin.right) {
    thumbnail->rects.push_back(margin);
  }
  // Every accepted box, then the largest rejected ones, up to the cap; drawn rejected first
  // so that the accepted ones lie on top.
  std::vector<const bizcard_box*> boxes;
  // Only pointers into the result are collected, so the sort moves no boxes and the caller's order
  // stays as it is. A null list counts as empty.
  for (size_t i = 0; result.boxes != nullptr && i < result.boxes_written; ++i) {
    boxes.push_back(&result.boxes[i]);
  }
  // Accepted boxes come before rejected ones, and within each group the larger extent comes first.
  // The stable sort keeps equal boxes in the result's order, so the same result always draws the
  // same overlay.
  std::stable_sort(boxes.begin(), boxes.end(), [](const bizcard_box* a, const bizcard_box* b) {
    if ((a->accepted != 0) != (b->accepted != 0)) {
      return a->accepted != 0;
    }
    return BoxExtentCells(*a) > BoxExtentCells(*b);
  });
  const size_t drawn = std::min(boxes.size(), kMaxThumbnailBoxes);
  thumbnail->boxesLeftOut = boxes.size() - drawn;
  // The test runs before the decrement, so i goes from drawn - 1 down to 0 and an empty list runs
  // no turn, although i is unsigned. Going backwards puts the front of the sorted list on top.
  for (size_t i = drawn; i-- > 0;) {
    const bizcard_box& box = *boxes[i];
    OverlayRect rect = CellRect(g, 1, box.left, box.top, box.right, box.bottom,
                                box.accepted != 0 ? "accepted" : "rejected");
    rect.title = BoxTitle(box);
    // The style sheet gives box classes only a line width; the stroke colour has to come from
    // here, by screening result.
    rect.colour = BoxColourHex(box.screening);
    thumbnail->rects.push_back(rect);
  }
}

// Draws the scan band and, on top of it, the window of places that were compared. A comparison
// that was not started adds nothing.
void AddWindowOverlay(const bizcard_compare_result& result, Thumbnail* thumbnail) {
  if (result.outcome == BIZCARD_COMPARE_NOT_STARTED) {
    return;
  }
  const bizcard_geometry& g = result.geometry;
  thumbnail->rects.push_back(BandRect(g));
  // First and last are inclusive, so equal values still mean one column or row. When a first
  // exceeds its last, the window is empty and the band stands alone.
  if (result.first_column <= result.last_column && result.first_row <= result.last_row) {
    // The comparisons' blocks start at column 0, not 1 as the presence grid's cells do.
    OverlayRect window = CellRect(g, 0, result.first_column, result.first_row, result.last_column,
                                  result.last_row, "window");
    window.title = "places compared: " + std::to_string(result.compared) +
                   ", changed: " + std::to_string(result.changed);
    thumbnail->rects.push_back(window);
  }
}

// Adds one outline for each card in the result, in the result's order; the titles number them from
// 1. A null list adds nothing.
void AddCardOverlay(const bizcard_locate_result& result, Thumbnail* thumbnail) {
  for (size_t i = 0; result.cards != nullptr && i < result.cards_written; ++i) {
    const bizcard_card& card = result.cards[i];
    OverlayOutline outline;
    std::copy(std::begin(card.corners), std::end(card.corners), outline.corners);
    outline.title = "card " + std::to_string(i + 1) + ": score " +
                    FixedDecimals(card.score, kTextDecimals) + ", " + CardFlags(card);
    // CardLegendHtml takes its swatches from the same function, which keeps the legend and the
    // outlines in step.
    outline.colour = CardColourHex(card);
    thumbnail->outlines.push_back(outline);
  }
}

void AddMotionOverlay(const bizcard_motion_result& result, Thumbnail* thumbnail) {
  for (size_t i = 0; result.regions != nullptr && i < result.regions_written; ++i) {
    const bizcard_rect& region = result.regions[i];
    OverlayRect rect;
    rect.left = region.left;
    rect.top = region.top;
    // A region's right and bottom are exclusive, while an OverlayRect's are inclusive.
    // ThumbnailHtml adds the 1 back: left 10 and right 20 are stored as 10 to 19 and drawn 10
    // wide, the width the title names.
    rect.right = region.right - 1;
    rect.bottom = region.bottom - 1;
    rect.kind = "moved";
    rect.title = "moved region " + std::to_string(i + 1) + " (" +
                 std::to_string(region.right - region.left) + " x " +
                 std::to_string(region.bottom - region.top) + " pixels)";
    thumbnail->rects.push_back(rect);
  }
}

// Adds the cards a person labelled, for display beside those the locator found. The titles count
// from 1 in label order, so "card 1 as labelled" need not be the locator's "card 1".
void AddLabelledCards(const std::vector<LabelledCard>& cards, Thumbnail* thumbnail) {
  for (size_t i = 0; i < cards.size(); ++i) {
    OverlayOutline outline;
    for (size_t k = 0; k < 4; ++k) {
      outline.corners[k] = {cards[i].corners[k].x, cards[i].corners[k].y};
    }
    // This class's dashed stroke is defined only in kCardStyle, so the page must be built with
    // cardOutlines set. Without that rule SVG's default black fill would cover the picture. No
    // colour is set here, because an inline stroke would override the class.
    outline.kind = "truth";
    // A stand-alone card that carries only the two flags, so that CardFlags words labelled and
    // found cards alike.
    bizcard_card flags{};
    flags.cut = cards[i].cut ? 1 : 0;
    flags.covered = cards[i].covered ? 1 : 0;
    outline.title = "card " + std::to_string(i + 1) + " as labelled: " + CardFlags(flags);
    thumbnail->outlines.push_back(outline);
  }
}

namespace {

// Writes the corners as "x,y x,y ..." in frame pixels. Only the title is escaped; kind and colour
// go into the attributes as they are and must be plain values.
std::string OutlineHtml(const OverlayOutline& o) {
  std::string points;
  for (const bizcard_point& p : o.corners) {
    points += points.empty() ? "" : " ";
    points += FixedDecimals(p.x, kTextDecimals);
    points += ',';
    points += FixedDecimals(p.y, kTextDecimals);
  }
  std::string html = "<polygon class=\"";
  html += o.kind;
  html += "\" points=\"" + points + "\"" +
          (o.colour.empty() ? "" : " style=\"stroke:" + o.colour + "\"") + ">";
  // Browsers show an SVG title child as a tooltip. The style's "pointer-events: all" makes it
  // appear over the unfilled inside as well, not just on the thin line.
  if (!o.title.empty()) {
    html += "<title>" + HtmlText(o.title) + "</title>";
  }
  return html + "</polygon>";
}

}  // namespace

// Lays an SVG over the picture, with the frame's size as its viewBox, so overlay coordinates need
// no scaling to the thumbnail. The caption is inserted as HTML; the caller must have escaped any
// text in it.
std::string ThumbnailHtml(const Thumbnail& t, const std::string& captionHtml) {
  // Shown at one and a half times its size: large enough to see a card, small enough for a row.
  // The caption keeps a readable width beside a narrow frame.
  const int32_t shownWidth = t.width * 3 / 2;
  // Only the figure is widened for the caption, the picture keeps its own width: a thumbnail 100
  // wide is shown at 150 within a figure of 190. Widening the picture too would distort the scale.
  std::string html = "<figure class=\"thumb\" style=\"width:" +
                     std::to_string(std::max(shownWidth, kCaptionMinWidth)) +
                     "px\"><div class=\"pic\" style=\"width:" + std::to_string(shownWidth) +
                     "px\"><img alt=\"frame\" width=\"" + std::to_string(t.width) + "\" height=\"" +
                     std::to_string(t.height) + "\" src=\"" + t.dataUri + "\">";
  // The thumbnail's sides are rounded up separately, so its proportions can differ slightly from
  // the frame's. "none" stretches the overlay to fill the picture exactly instead of leaving a gap
  // at one side.
  html += "<svg viewBox=\"0 0 " + std::to_string(t.frameWidth) + " " +
          std::to_string(t.frameHeight) + "\" preserveAspectRatio=\"none\">";
  for (const OverlayRect& r : t.rects) {
    // OverlayRect edges are inclusive, hence the 1 added to width and height: a rectangle from 0
    // to 0 is one pixel wide.
    html += "<rect class=\"" + std::string(r.kind) + "\" x=\"" + std::to_string(r.left) +
            "\" y=\"" + std::to_string(r.top) + "\" width=\"" +
            std::to_string(r.right - r.left + 1) + "\" height=\"" +
            std::to_string(r.bottom - r.top + 1) + "\"" +
            (r.colour.empty() ? "" : " style=\"stroke:" + r.colour + "\"") + ">";
    if (!r.title.empty()) {
      html += "<title>" + HtmlText(r.title) + "</title>";
    }
    html += "</rect>";
  }
  // Outlines follow the rectangles so that cards are drawn on top of them.
  for (const OverlayOutline& outline : t.outlines) {
    html += OutlineHtml(outline);
  }
  html += "</svg></div><figcaption>" + captionHtml;
  if (t.boxesLeftOut > 0) {
    html += "<br><span class=\"note\">" + std::to_string(t.boxesLeftOut) +
            " smaller rejected boxes not drawn</span>";
  }
  return html + "</figcaption></figure>";
}

// The fixed entries take their colour from the style sheet's o- classes. The box entries set the
// swatch inline from BoxColourHex, the function the overlay itself uses.
std::string OverlayLegendHtml() {
  // The boxes' colours are the overlay's: accepted, then each rejecting condition.
  std::string html =
      "<div class=\"legend\"><span class=\"o-band\">scan band</span>"
      "<span class=\"o-margin\">labelling margin</span>"
      "<span class=\"o-window\">places compared</span>";
  // A screening result that should appear in the legend has to be listed here; the names come from
  // ScreeningName, reworded as in BoxTitle.
  for (const int screening :
       {BIZCARD_SCREEN_ACCEPTED, BIZCARD_SCREEN_TOO_THIN, BIZCARD_SCREEN_TOO_SMALL,
        BIZCARD_SCREEN_SPANS_VIEW, BIZCARD_SCREEN_TOO_LARGE, BIZCARD_SCREEN_TOO_TALL,
        BIZCARD_SCREEN_TOO_SPARSE, BIZCARD_SCREEN_TOO_SOLID}) {
    std::string name = ScreeningName(screening);
    std::replace(name.begin(), name.end(), '_', ' ');
    html += "<span style=\"--swatch:" + BoxColourHex(screening) + "\">" +
            (screening == BIZCARD_SCREEN_ACCEPTED ? "accepted box" : name) + "</span>";
  }
  return html + "</div>";
}

// Explains the colours of the found cards and, with truth, the dashed outline of the labelled
// ones. The latter's swatch colour is defined in kCardStyle, so the page needs cardOutlines.
std::string CardLegendHtml(bool truth) {
  std::string html = "<div class=\"legend\">";
  bizcard_card card{};
  // 0 sets neither flag, 1 sets cut and 2 sets covered; the blank card serves only to ask for each
  // style's colour and words.
  for (const int style : {0, 1, 2}) {
    card.cut = style == 1 ? 1 : 0;
    card.covered = style == 2 ? 1 : 0;
    html += "<span style=\"--swatch:" + CardColourHex(card) +
            "\">card found: " + CardStyleLabel(card) + "</span>";
  }
  if (truth) {
    html += "<span class=\"o-truth\">card as labelled (dashed)</span>";
  }
  return html + "</div>";
}

// Puts a complete page together. Only the title is escaped here: the body must be finished HTML,
// and the script must not contain "</script>", which is what JsonForScript ensures for the data
// put into it. The policy needs 'unsafe-inline' for styles because thumbnails and swatches carry
// style attributes; removing it would lose sizes and colours.
std::string HtmlDocument(const std::string& title, const std::string& bodyHtml,
                         const std::string& script, bool cardOutlines) {
  // Nothing may be fetched: pictures are data URIs, style and script are inline.
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "img-src data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      HtmlText(title) + "</title>\n<style>" + kStyle + (cardOutlines ? kCardStyle : "") +
      "</style>\n</head>\n<body>\n" + bodyHtml;
  // Pages without a script get no script element at all.
  if (!script.empty()) {
    html += "<script>\n" + script + "</script>\n";
  }
  return html + "</body>\n</html>\n";
}

// Hands the page over whole, with its length; the result and the reason for a failure are those of
// WriteWholeFile.
bool WriteReportFile(const std::string& path, const std::string& html, std::string* reason) {
  return WriteWholeFile(path, html.data(), html.size(), "report", reason, OutputBytes::kText);
}

// Uses decimal units: 45 678 gives "46 kB" and 1 234 567 gives "1.2 MB". The unit is chosen before
// rounding. The buffer suffices even for the largest 64-bit size, which takes 14 digits and a
// decimal in MB.
std::string ByteSize(size_t bytes) {
  char text[32];
  if (bytes >= 1000 * 1000) {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  } else if (bytes >= 1000) {
    std::snprintf(text, sizeof text, "%.0f kB", static_cast<double>(bytes) / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%zu bytes", bytes);
  }
  return text;
}

}  // namespace bizcard_tool
