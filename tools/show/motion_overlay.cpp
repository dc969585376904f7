// motion_overlay.cpp -- drawing the moved regions over the current frame
#include "show/motion_overlay.h"

#include <algorithm>
#include <vector>

#include "show/canvas.h"
#include "show/motion_report.h"

namespace bizcard_tool {
namespace {

constexpr Rgb kRegionColour{255, 70, 40};
constexpr Rgb kAreaColour{40, 120, 255};
constexpr Rgb kNumberColour{255, 255, 255};

// In units of the drawing scale: the outlines' width and the gap before a region's number.
constexpr int32_t kOutlineUnits = 2;
constexpr int32_t kNumberGapUnits = 3;

// A rectangle of the library's (right and bottom one past) as the canvas's inclusive one.
Rect Inclusive(const bizcard_rect& r) {
  return {r.left, r.top, r.right - 1, r.bottom - 1};
}

bool Narrowed(const bizcard_rect& a) {
  return a.left != 0 || a.top != 0 || a.right != 0 || a.bottom != 0;
}

}  // namespace

bool WriteMotionOverlay(const std::string& path, const GreyFrame& current,
                        const bizcard_motion_result& result, const MotionLimits& limits,
                        std::string* reason) {
  Canvas canvas = DimmedCanvas(current);
  const int32_t scale = DrawingScale(canvas);
  std::vector<LegendEntry> entries;
  if (Narrowed(limits.area)) {
    Outline(&canvas, Inclusive(limits.area), kOutlineUnits * scale, kAreaColour);
    entries.push_back({kAreaColour, "area examined (--area)"});
  }
  std::vector<Shelter> shelters;
  const size_t regions = result.regions == nullptr ? 0 : result.regions_written;
  // The largest last, so that it lies on top where regions touch.
  for (size_t i = regions; i-- > 0;) {
    const Rect box = Inclusive(result.regions[i]);
    Outline(&canvas, box, kOutlineUnits * scale, kRegionColour);
    DrawText(&canvas, box.left + kNumberGapUnits * scale, box.top + kNumberGapUnits * scale,
             std::to_string(i + 1), scale, kNumberColour);
    shelters.push_back({box, 1});
  }
  if (regions > 0) {
    entries.push_back(
        {kRegionColour, "moved region, numbered as listed (" + std::to_string(regions) + ")"});
  }
  const std::string decision = MotionDecision(result, limits, current.width, current.height);
  const std::string verdict = MotionAnswerOf(result) != 0 ? decision : "steady: " + decision;
  DrawLegend(&canvas, verdict, entries, shelters);
  return WriteCanvas(canvas, path, reason);
}

}  // namespace bizcard_tool
