// card_overlay.cpp -- drawing the cards' outlines and corners over the frame
#include "show/card_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "show/canvas.h"
#include "show/locate_report.h"

namespace bizcard_tool {
namespace {

struct CardStyle {
  Rgb colour;
  const char* label;
};
// Whole, cut, covered: the order of StyleOf.
constexpr CardStyle kCardStyles[] = {
    {{0, 230, 60}, "whole card"},
    {{255, 140, 0}, "cut by the frame's edge"},
    {{255, 0, 255}, "covered"},
};
constexpr Rgb kFirstCornerColour{255, 255, 255};

// In units of the drawing scale: the outline's width, a corner's mark, the first corner's
// ring and the gap between the ring and the card's number.
constexpr int32_t kOutlineUnits = 2;
constexpr int32_t kCornerUnits = 5;
constexpr int32_t kRingUnits = 13;
constexpr int32_t kNumberGapUnits = 3;

size_t StyleOf(const bizcard_card& card) {
  return card.covered != 0 ? 2 : card.cut != 0 ? 1 : 0;
}

// Frame coordinates to a pixel index, held within a little more than the canvas so that a
// corner far outside stays a number the drawing can clip.
int32_t PixelOf(double coordinate, int32_t side) {
  const double held = std::clamp(coordinate, -1.0 * side - 1, 2.0 * side + 1);
  return static_cast<int32_t>(std::floor(held));
}

Rect Around(double x, double y, int32_t side, const Canvas& canvas) {
  const int32_t left = PixelOf(x, canvas.width) - side / 2;
  const int32_t top = PixelOf(y, canvas.height) - side / 2;
  return {left, top, left + side - 1, top + side - 1};
}

// The box around a card's corners, within the canvas: the legend keeps clear of it.
Rect CardBox(const bizcard_card& card, const Canvas& canvas) {
  Rect box{canvas.width, canvas.height, -1, -1};
  for (const bizcard_point& p : card.corners) {
    box.left = std::min(box.left, PixelOf(p.x, canvas.width));
    box.top = std::min(box.top, PixelOf(p.y, canvas.height));
    box.right = std::max(box.right, PixelOf(p.x, canvas.width));
    box.bottom = std::max(box.bottom, PixelOf(p.y, canvas.height));
  }
  return {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, canvas.width - 1),
          std::min(box.bottom, canvas.height - 1)};
}

void DrawCard(Canvas* canvas, const bizcard_card& card, size_t number) {
  const int32_t scale = DrawingScale(*canvas);
  const Rgb colour = kCardStyles[StyleOf(card)].colour;
  for (size_t k = 0; k < 4; ++k) {
    const bizcard_point& a = card.corners[k];
    const bizcard_point& b = card.corners[(k + 1) % 4];
    DrawLine(canvas, a.x, a.y, b.x, b.y, kOutlineUnits * scale, colour);
  }
  for (const bizcard_point& p : card.corners) {
    Fill(canvas, Around(p.x, p.y, kCornerUnits * scale, *canvas), colour);
  }
  const bizcard_point& first = card.corners[0];
  const Rect ring = Around(first.x, first.y, kRingUnits * scale, *canvas);
  Outline(canvas, ring, scale, kFirstCornerColour);
  DrawText(canvas, ring.right + kNumberGapUnits * scale, ring.top, std::to_string(number), scale,
           kFirstCornerColour);
}

}  // namespace

std::string CardColourHex(const bizcard_card& card) {
  const Rgb colour = kCardStyles[StyleOf(card)].colour;
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  return hex;
}

const char* CardStyleLabel(const bizcard_card& card) {
  return kCardStyles[StyleOf(card)].label;
}

bool WriteCardOverlay(const std::string& path, const GreyFrame& frame,
                      const bizcard_locate_result& result, const LocateLimits& limits,
                      std::string* reason) {
  Canvas canvas = DimmedCanvas(frame);
  size_t counts[std::size(kCardStyles)] = {};
  std::vector<Shelter> shelters;
  // The best card last, so that it lies on top where cards overlap.
  for (size_t i = result.cards == nullptr ? 0 : result.cards_written; i-- > 0;) {
    DrawCard(&canvas, result.cards[i], i + 1);
    ++counts[StyleOf(result.cards[i])];
    shelters.push_back({CardBox(result.cards[i], canvas), 1});
  }
  std::vector<LegendEntry> entries;
  for (size_t s = 0; s < std::size(kCardStyles); ++s) {
    if (counts[s] > 0) {
      entries.push_back({kCardStyles[s].colour, std::string(kCardStyles[s].label) + " (" +
                                                    std::to_string(counts[s]) + ")"});
    }
  }
  if (!shelters.empty()) {
    entries.push_back({kFirstCornerColour, "first corner, numbered as listed"});
  }
  const std::string decision = LocateDecision(result, limits, frame.width, frame.height);
  const std::string verdict = result.answer != 0 ? decision : "no card: " + decision;
  DrawLegend(&canvas, verdict, entries, shelters);
  return WriteCanvas(canvas, path, reason);
}

}  // namespace bizcard_tool
