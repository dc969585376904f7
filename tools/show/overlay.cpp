// overlay.cpp -- drawing the band and the component boxes over the frame
#include "show/overlay.h"

#include <stb_easy_font.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "read/native_files.h"
#include "show/deciding_figure.h"
#include "show/encoded_bytes.h"
#include "show/report.h"
#include "show/whole_file.h"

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

// An inclusive rectangle of frame pixels.
struct Rect {
  int32_t left, top, right, bottom;
};

constexpr Rgb kBandColour{40, 120, 255};
constexpr Rgb kMarginColour{255, 210, 0};
constexpr Rgb kTextColour{255, 255, 255};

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

// The legend's text: the font's units (stb_easy_font draws a line in 12 of them, a glyph
// about 6 wide) become `scale` pixels, one more for every kFrameWidthPerScale columns.
constexpr int32_t kFrameWidthPerScale = 1280;
constexpr int32_t kFontLineUnits = 12;
constexpr int32_t kFontMaxAdvanceUnits = 7;
constexpr size_t kFontBytesPerChar = 300;  // the font's vertices for one glyph, generously
constexpr int32_t kLegendCharsPerLine = 64;
constexpr int32_t kSwatchUnits = 7;   // side of a legend entry's coloured square
constexpr int32_t kPaddingUnits = 4;  // inside the legend, and between it and the frame's edge
// The legend dims what lies under it to this share of its brightness, in 1/8.
constexpr int32_t kDimmedEighths = 1;
constexpr int kJpegQuality = 92;

size_t StyleIndex(int screening) {
  for (size_t i = 0; i < std::size(kBoxStyles); ++i) {
    if (kBoxStyles[i].screening == screening) {
      return i;
    }
  }
  return kUnknownStyle;
}

uint8_t* PixelAt(Canvas* canvas, int32_t x, int32_t y) {
  return &canvas->rgb[(static_cast<size_t>(y) * static_cast<size_t>(canvas->width) +
                       static_cast<size_t>(x)) *
                      3];
}

void Plot(Canvas* canvas, int32_t x, int32_t y, Rgb colour) {
  if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height) {
    return;
  }
  uint8_t* p = PixelAt(canvas, x, y);
  p[0] = colour.r;
  p[1] = colour.g;
  p[2] = colour.b;
}

Rect Clipped(const Canvas& canvas, Rect r) {
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, canvas.width - 1),
          std::min(r.bottom, canvas.height - 1)};
}

void Fill(Canvas* canvas, Rect r, Rgb colour) {
  r = Clipped(*canvas, r);
  for (int32_t y = r.top; y <= r.bottom; ++y) {
    for (int32_t x = r.left; x <= r.right; ++x) {
      Plot(canvas, x, y, colour);
    }
  }
}

void Dim(Canvas* canvas, Rect r) {
  r = Clipped(*canvas, r);
  for (int32_t y = r.top; y <= r.bottom; ++y) {
    for (int32_t x = r.left; x <= r.right; ++x) {
      uint8_t* p = PixelAt(canvas, x, y);
      for (int k = 0; k < 3; ++k) {
        p[k] = static_cast<uint8_t>(p[k] * kDimmedEighths / 8);
      }
    }
  }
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

Rect CellRect(int32_t bandTop, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return {1 + kCell * left, bandTop + kCell * top, 1 + kCell * right + kCell - 1,
          bandTop + kCell * bottom + kCell - 1};
}

void CellBox(Canvas* canvas, const Rect& r, int32_t thickness, Rgb colour) {
  Rectangle(canvas, r.left, r.top, r.right, r.bottom, thickness, colour);
}

// ---------------------------------------------------------------------------------------
// Text

// The font covers printable ASCII; anything else is drawn as '?'.
std::string FontText(const std::string& text) {
  std::string out = text;
  for (char& ch : out) {
    if (ch < 0x20 || ch > 0x7E) {
      ch = '?';
    }
  }
  return out;
}

int32_t TextWidth(const std::string& text, int32_t scale) {
  std::string copy = FontText(text);
  return stb_easy_font_width(copy.data()) * scale;
}

// `text` on one line, its top-left corner at (x, y): the font's quads filled as rectangles.
void DrawText(Canvas* canvas, int32_t x, int32_t y, const std::string& text, int32_t scale,
              Rgb colour) {
  std::string copy = FontText(text);
  std::vector<char> vertices((copy.size() + 1) * kFontBytesPerChar);
  const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, vertices.data(),
                                        static_cast<int>(vertices.size()));
  constexpr size_t kVertexBytes = 16;  // x, y, z as floats, then the colour
  for (int q = 0; q < quads; ++q) {
    float corner[2][2];  // the first vertex and the third: opposite corners
    const char* first = vertices.data() + static_cast<size_t>(q) * 4 * kVertexBytes;
    std::memcpy(corner[0], first, sizeof corner[0]);
    std::memcpy(corner[1], first + 2 * kVertexBytes, sizeof corner[1]);
    const auto at = [scale](float units) {
      return static_cast<int32_t>(std::lround(units)) * scale;
    };
    Fill(canvas,
         {x + at(corner[0][0]), y + at(corner[0][1]), x + at(corner[1][0]) - 1,
          y + at(corner[1][1]) - 1},
         colour);
  }
}

// `text` broken at spaces into lines of at most `width` pixels (a word longer than that
// gets a line of its own).
std::vector<std::string> Wrapped(const std::string& text, int32_t width, int32_t scale) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string word = text.substr(at, end - at);
    std::string longer = line;
    if (!longer.empty()) {
      longer += ' ';
    }
    longer += word;
    if (!line.empty() && TextWidth(longer, scale) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    at = end + 1;
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  return lines;
}

// ---------------------------------------------------------------------------------------
// Legend

struct LegendEntry {
  Rgb colour;
  std::string label;
};

// The answer and its deciding figure first, then a line a colour in the picture.
void DrawLegend(Canvas* canvas, const bizcard_presence_result& result,
                const std::vector<Rect>& boxes, int32_t frameWidth, int32_t frameHeight) {
  const int32_t scale = 1 + canvas->width / kFrameWidthPerScale;
  const int32_t padding = kPaddingUnits * scale;
  const int32_t lineHeight = kFontLineUnits * scale;
  const int32_t swatch = kSwatchUnits * scale;
  const int32_t textIndent = swatch + padding;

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
  const int32_t room =
      std::min(canvas->width - 4 * padding, kLegendCharsPerLine * kFontMaxAdvanceUnits * scale);
  const std::string verdict = std::string(PresenceWord(result.answer)) + ": " +
                              PresenceDecision(result, frameWidth, frameHeight);
  const std::vector<std::string> lines = Wrapped(verdict, room, scale);
  int32_t textWidth = 0;
  for (const std::string& line : lines) {
    textWidth = std::max(textWidth, TextWidth(line, scale));
  }
  for (const LegendEntry& entry : entries) {
    textWidth = std::max(textWidth, textIndent + TextWidth(entry.label, scale));
  }
  const int32_t width = textWidth + 2 * padding;
  const auto height =
      static_cast<int32_t>(lines.size() + entries.size()) * lineHeight + 2 * padding;

  // Into the corner where it hides the least of the boxes, accepted ones counting most.
  const Rect corners[] = {
      {padding, padding, padding + width - 1, padding + height - 1},
      {canvas->width - padding - width, padding, canvas->width - padding - 1, padding + height - 1},
      {padding, canvas->height - padding - height, padding + width - 1,
       canvas->height - padding - 1},
      {canvas->width - padding - width, canvas->height - padding - height,
       canvas->width - padding - 1, canvas->height - padding - 1},
  };
  Rect panel = corners[0];
  int64_t leastHidden = -1;
  for (const Rect& corner : corners) {
    int64_t hidden = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const int64_t w =
          std::min(corner.right, boxes[i].right) - std::max(corner.left, boxes[i].left) + 1;
      const int64_t h =
          std::min(corner.bottom, boxes[i].bottom) - std::max(corner.top, boxes[i].top) + 1;
      const bool accepted = result.boxes[i].accepted != 0;
      hidden += w > 0 && h > 0 ? w * h * (accepted ? 4 : 1) : 0;
    }
    if (leastHidden < 0 || hidden < leastHidden) {
      leastHidden = hidden;
      panel = corner;
    }
  }
  Dim(canvas, panel);
  int32_t y = panel.top + padding;
  for (const std::string& line : lines) {
    DrawText(canvas, panel.left + padding, y, line, scale, kTextColour);
    y += lineHeight;
  }
  for (const LegendEntry& entry : entries) {
    Fill(canvas, {panel.left + padding, y, panel.left + padding + swatch - 1, y + swatch - 1},
         entry.colour);
    DrawText(canvas, panel.left + padding + textIndent, y, entry.label, scale, kTextColour);
    y += lineHeight;
  }
}

// ---------------------------------------------------------------------------------------
// Files

// The picture on standard output, whose failure is told here, once, and not again at the
// end of the run.
bool WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string* reason) {
  MakeBinary(stdout);  // nothing else goes to standard output in this run
  errno = 0;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                  std::fflush(stdout) == 0;
  if (!ok) {
    *reason =
        std::string("cannot write overlay: ") + (errno != 0 ? std::strerror(errno) : "write error");
    std::clearerr(stdout);
  }
  return ok;
}

}  // namespace

std::string BoxColourHex(int screening) {
  const Rgb colour = kBoxStyles[StyleIndex(screening)].colour;
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  return hex;
}

bool OverlayFormatFor(const std::string& path, OverlayFormat* format) {
  if (path == "-") {
    *format = OverlayFormat::kPng;
    return true;
  }
  const std::string extension = LowerExtension(path);
  const struct {
    const char* extension;
    OverlayFormat format;
  } known[] = {{".png", OverlayFormat::kPng},
               {".jpg", OverlayFormat::kJpeg},
               {".jpeg", OverlayFormat::kJpeg},
               {".bmp", OverlayFormat::kBmp}};
  for (const auto& each : known) {
    if (extension == each.extension) {
      *format = each.format;
      return true;
    }
  }
  return false;
}

bool WriteOverlay(const std::string& path, const GreyFrame& frame,
                  const bizcard_presence_result& result, std::string* reason) {
  OverlayFormat format = OverlayFormat::kPng;
  if (!OverlayFormatFor(path, &format)) {
    *reason = "cannot write overlay: not a .png, .jpg, .jpeg or .bmp name";
    return false;
  }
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
      for (size_t i = 0; i < boxes.size(); ++i) {
        const bizcard_box& box = result.boxes[i];
        if ((box.accepted != 0) == accepted) {
          CellBox(&canvas, boxes[i], accepted ? 2 : 1,
                  kBoxStyles[accepted ? 0 : StyleIndex(box.screening)].colour);
        }
      }
    }
    DrawLegend(&canvas, result, boxes, frame.width, frame.height);
  }
  EncodedBytes encoded;
  const int stride = canvas.width * 3;
  int written = 0;
  switch (format) {
    case OverlayFormat::kPng:
      written = stbi_write_png_to_func(AppendEncodedBytes, &encoded, canvas.width, canvas.height, 3,
                                       canvas.rgb.data(), stride);
      break;
    case OverlayFormat::kJpeg:
      written = stbi_write_jpg_to_func(AppendEncodedBytes, &encoded, canvas.width, canvas.height, 3,
                                       canvas.rgb.data(), kJpegQuality);
      break;
    case OverlayFormat::kBmp:
      written = stbi_write_bmp_to_func(AppendEncodedBytes, &encoded, canvas.width, canvas.height, 3,
                                       canvas.rgb.data());
      break;
  }
  if (written == 0 || encoded.failed || encoded.bytes.empty()) {
    *reason = "cannot write overlay: out of memory";
    return false;
  }
  if (path == "-") {
    return WriteStandardOutput(encoded.bytes, reason);
  }
  return WriteWholeFile(path, encoded.bytes.data(), encoded.bytes.size(), "overlay", reason,
                        OutputBytes::kBinary);
}

}  // namespace bizcard_tool
