// overlay.cpp -- drawing the band and the component boxes over the frame
#include "overlay.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace bizcard_tool {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

struct Canvas {
  int32_t width;
  int32_t height;
  std::vector<uint8_t> rgb;
};

constexpr Rgb kBandColour{40, 120, 255};
constexpr Rgb kMarginColour{255, 210, 0};
constexpr Rgb kRejectedColour{230, 40, 40};
constexpr Rgb kAcceptedColour{0, 230, 60};

// Cell (r, c) of the grid samples frame pixel (B + 4r, 1 + 4c) and stands for the 4 x 4
// pixels from there.
constexpr int32_t kCell = BIZCARD_CELL_SIDE;

void Plot(Canvas* canvas, int32_t x, int32_t y, Rgb colour) {
  if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height) {
    return;
  }
  uint8_t* p = &canvas->rgb[(static_cast<size_t>(y) * static_cast<size_t>(canvas->width) +
                             static_cast<size_t>(x)) *
                            3];
  p[0] = colour.r;
  p[1] = colour.g;
  p[2] = colour.b;
}

// Outline of the inclusive pixel rectangle, `thickness` pixels inwards.
void Rectangle(Canvas* canvas, int32_t left, int32_t top, int32_t right, int32_t bottom,
               int32_t thickness, Rgb colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, canvas->width - 1);
  bottom = std::min(bottom, canvas->height - 1);
  if (left > right || top > bottom) {
    return;
  }
  for (int32_t t = 0; t < thickness; ++t) {
    for (int32_t x = left; x <= right; ++x) {
      Plot(canvas, x, top + t, colour);
      Plot(canvas, x, bottom - t, colour);
    }
    for (int32_t y = top; y <= bottom; ++y) {
      Plot(canvas, left + t, y, colour);
      Plot(canvas, right - t, y, colour);
    }
  }
}

void CellBox(Canvas* canvas, int32_t bandTop, int32_t left, int32_t top, int32_t right,
             int32_t bottom, int32_t thickness, Rgb colour) {
  Rectangle(canvas, 1 + kCell * left, bandTop + kCell * top, 1 + kCell * right + kCell - 1,
            bandTop + kCell * bottom + kCell - 1, thickness, colour);
}

}  // namespace

bool WriteOverlayPng(const std::string& path, const GreyFrame& frame,
                     const bizcard_presence_result& result, std::string* reason) {
  Canvas canvas{frame.width, frame.height, {}};
  canvas.rgb.resize(frame.pixels.size() * 3);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    // Dim the frame a little so the outlines stand out on white paper.
    const auto grey = static_cast<uint8_t>(frame.pixels[i] * 3 / 4);
    canvas.rgb[3 * i] = canvas.rgb[3 * i + 1] = canvas.rgb[3 * i + 2] = grey;
  }
  if (result.outcome != BIZCARD_PRESENCE_NOT_STARTED) {
    const bizcard_geometry& g = result.geometry;
    const int32_t bandTop = g.band_top;
    Rectangle(&canvas, 0, bandTop, frame.width - 1, bandTop + g.band_rows - 1, 2, kBandColour);
    CellBox(&canvas, bandTop, BIZCARD_LABEL_MARGIN, BIZCARD_LABEL_MARGIN,
            g.grid_width - 1 - BIZCARD_LABEL_MARGIN, g.grid_height - 1 - BIZCARD_LABEL_MARGIN, 1,
            kMarginColour);
    // Rejected first, so the accepted boxes are drawn over them.
    for (int pass = 0; pass < 2; ++pass) {
      const bool accepted = pass == 1;
      for (size_t i = 0; result.boxes != nullptr && i < result.boxes_written; ++i) {
        const bizcard_box& box = result.boxes[i];
        if ((box.accepted != 0) == accepted) {
          CellBox(&canvas, bandTop, box.left, box.top, box.right, box.bottom, accepted ? 2 : 1,
                  accepted ? kAcceptedColour : kRejectedColour);
        }
      }
    }
  }
  errno = 0;
  if (stbi_write_png(path.c_str(), canvas.width, canvas.height, 3, canvas.rgb.data(),
                     canvas.width * 3) == 0) {
    *reason = std::string("cannot write overlay") +
              (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
  }
  return true;
}

}  // namespace bizcard_tool
