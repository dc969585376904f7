// overlay.cpp -- drawing the band and the component boxes over the frame
#include "show/overlay.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "show/deciding_figure.h"
#include "show/report.h"

namespace bizcard_tool {
namespace {

constexpr Rgb kBandColour{40, 120, 255};
constexpr Rgb kMarginColour{255, 210, 0};

// The colour of a box by the screening condition it failed, and its name in the legend.
struct BoxStyle {
  int screening;
  Rgb colour;
  const char* label;
};
constexpr BoxStyle kBoxStyles[] = {
    {BIZCARD_SCREEN_ACCEPTED, {0, 230, 60}, "accepted"},
    {BIZCARD_SCREEN_TOO_THIN, {230, 40, 40}, "too thin"},
    {BIZCARD_SCREEN_TOO_SMALL, {255, 140, 0}, "too small"},
    {BIZCARD_SCREEN_SPANS_VIEW, {255, 0, 255}, "spans the view"},
    {BIZCARD_SCREEN_TOO_LARGE, {150, 90, 40}, "too large"},
    {BIZCARD_SCREEN_TOO_TALL, {0, 220, 220}, "too tall"},
    {BIZCARD_SCREEN_TOO_SPARSE, {255, 150, 190}, "too sparse"},
    {BIZCARD_SCREEN_TOO_SOLID, {170, 120, 255}, "too solid"},
    {BIZCARD_SCREEN_NOT_SCREENED, {160, 160, 160}, "not screened"},
};
// A screening value the table does not know is drawn as rejected, in the first rejection's
// colour.
constexpr size_t kUnknownStyle = 1;

// Cell (r, c) of the grid samples frame pixel (B + 4r, 1 + 4c) and stands for the 4 x 4
// pixels from there.
constexpr int32_t kCell = BIZCARD_CELL_SIDE;

size_t StyleIndex(int screening) {
  for (size_t i = 0; i < std::size(kBoxStyles); ++i) {
    if (kBoxStyles[i].screening == screening) {
      return i;
    }
  }
  return kUnknownStyle;
}

Rect CellRect(int32_t bandTop, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return {1 + kCell * left, bandTop + kCell * top, 1 + kCell * right + kCell - 1,
          bandTop + kCell * bottom + kCell - 1};
}

void CellBox(Canvas* canvas, const Rect& r, int32_t thickness, Rgb colour) {
  Outline(canvas, r, thickness, colour);
}

// ---------------------------------------------------------------------------------------
// Legend

// The answer and its deciding figure first, then a line a colour in the picture; the legend
// goes where it hides the least of the boxes, accepted ones counting most.
void DrawPresenceLegend(Canvas* canvas, const bizcard_presence_result& result,
                        const std::vector<Rect>& boxes, int32_t frameWidth, int32_t frameHeight) {
  std::vector<LegendEntry> entries = {{kBandColour, "scan band"},
                                      {kMarginColour, "labelling margin"}};
  size_t counts[std::size(kBoxStyles)] = {};
  for (size_t i = 0; result.boxes != nullptr && i < result.boxes_written; ++i) {
    ++counts[result.boxes[i].accepted != 0 ? 0 : StyleIndex(result.boxes[i].screening)];
  }
  for (size_t i = 0; i < std::size(kBoxStyles); ++i) {
    if (counts[i] > 0) {
      entries.push_back({kBoxStyles[i].colour, std::string(kBoxStyles[i].label) + " (" +
                                                   std::to_string(counts[i]) + ")"});
    }
  }
  const std::string verdict = std::string(PresenceWord(result.answer)) + ": " +
                              PresenceDecision(result, frameWidth, frameHeight);
  std::vector<Shelter> shelters;
  for (size_t i = 0; result.boxes != nullptr && i < boxes.size(); ++i) {
    shelters.push_back({boxes[i], result.boxes[i].accepted != 0 ? 4 : 1});
  }
  DrawLegend(canvas, verdict, entries, shelters);
}

}  // namespace

std::string BoxColourHex(int screening) {
  const Rgb colour = kBoxStyles[StyleIndex(screening)].colour;
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  return hex;
}

bool WriteOverlay(const std::string& path, const GreyFrame& frame,
                  const bizcard_presence_result& result, std::string* reason) {
  Canvas canvas = DimmedCanvas(frame);
  if (result.outcome != BIZCARD_PRESENCE_NOT_STARTED) {
    const bizcard_geometry& g = result.geometry;
    const int32_t bandTop = g.band_top;
    Outline(&canvas, {0, bandTop, frame.width - 1, bandTop + g.band_rows - 1}, 2, kBandColour);
    CellBox(
        &canvas,
        CellRect(bandTop, BIZCARD_LABEL_MARGIN, BIZCARD_LABEL_MARGIN,
                 g.grid_width - 1 - BIZCARD_LABEL_MARGIN, g.grid_height - 1 - BIZCARD_LABEL_MARGIN),
        1, kMarginColour);
    std::vector<Rect> boxes;
    for (size_t i = 0; result.boxes != nullptr && i < result.boxes_written; ++i) {
      const bizcard_box& box = result.boxes[i];
      boxes.push_back(CellRect(bandTop, box.left, box.top, box.right, box.bottom));
    }
    // Rejected first, so the accepted boxes are drawn over them.
    for (int pass = 0; pass < 2; ++pass) {
      const bool accepted = pass == 1;
      for (size_t i = 0; result.boxes != nullptr && i < boxes.size(); ++i) {
        const bizcard_box& box = result.boxes[i];
        if ((box.accepted != 0) == accepted) {
          CellBox(&canvas, boxes[i], accepted ? 2 : 1,
                  kBoxStyles[accepted ? 0 : StyleIndex(box.screening)].colour);
        }
      }
    }
    DrawPresenceLegend(&canvas, result, boxes, frame.width, frame.height);
  }
  return WriteCanvas(canvas, path, reason);
}

}  // namespace bizcard_tool
