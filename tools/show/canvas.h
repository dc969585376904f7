// canvas.h -- an RGB picture of a frame to draw an analysis over, and writing it out
//
// The overlays of `in` and `locate` both start from the frame in grey, draw lines, boxes,
// marks and text in colour, put a legend in the corner where it hides the least, and write
// the picture as PNG, JPEG or BMP, whole or not at all.
#ifndef BIZCARD_TOOL_CANVAS_H
#define BIZCARD_TOOL_CANVAS_H

#include <cstdint>
#include <string>
#include <vector>

#include "read/grey_frame.h"

namespace bizcard_tool {

enum class OverlayFormat : uint8_t { kPng, kJpeg, kBmp };

// The format that `path`'s extension names, in any case: .png, .jpg / .jpeg, .bmp; "-"
// (standard output) is PNG. False for any other name, so that a picture is never written
// in a format its name does not say.
bool OverlayFormatFor(const std::string& path, OverlayFormat* format);

struct Rgb {
  uint8_t r, g, b;
};

struct Canvas {
  int32_t width;
  int32_t height;
  std::vector<uint8_t> rgb;
};

// An inclusive rectangle of frame pixels.
struct Rect {
  int32_t left, top, right, bottom;
};

// A rectangle the legend should keep clear of, and how much hiding it costs a pixel.
struct Shelter {
  Rect rect;
  int64_t weight;
};

// A line of the legend: a coloured square and its words.
struct LegendEntry {
  Rgb colour;
  std::string label;
};

// The frame in grey, dimmed a little so that the outlines stand out on white paper.
Canvas DimmedCanvas(const GreyFrame& frame);

// A pixel; nothing outside the canvas.
void Plot(Canvas* canvas, int32_t x, int32_t y, Rgb colour);
void Fill(Canvas* canvas, Rect r, Rgb colour);
// The outline of `r`, `thickness` pixels inwards.
void Outline(Canvas* canvas, Rect r, int32_t thickness, Rgb colour);
// A straight line between two points in frame pixel coordinates (pixel (r, c) covers
// [c, c + 1] x [r, r + 1]), about `thickness` pixels wide, clipped to the canvas: the
// points may lie anywhere, far outside included.
void DrawLine(Canvas* canvas, double x0, double y0, double x1, double y1, int32_t thickness,
              Rgb colour);

// The scale of the text and marks: 1, and 1 more for every 1280 columns.
int32_t DrawingScale(const Canvas& canvas);
// `text` on one line, its top-left corner at (x, y), in the font's units times `scale`.
void DrawText(Canvas* canvas, int32_t x, int32_t y, const std::string& text, int32_t scale,
              Rgb colour);

// The legend: `verdict` wrapped over the first lines, then one line an entry, on a dimmed
// panel in the corner of the canvas that hides the least of `shelters`.
void DrawLegend(Canvas* canvas, const std::string& verdict, const std::vector<LegendEntry>& entries,
                const std::vector<Shelter>& shelters);

// Writes the canvas in the format `path` names (OverlayFormatFor), "-" to standard output;
// a file appears whole or not at all (whole_file.h). False with `reason` on failure.
bool WriteCanvas(const Canvas& canvas, const std::string& path, std::string* reason);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_CANVAS_H
