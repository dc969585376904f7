// canvas.cpp -- drawing in colour over a frame, the legend, and encoding the picture
#include "show/canvas.h"

#include <stb_easy_font.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "read/native_files.h"
#include "show/encoded_bytes.h"
#include "show/whole_file.h"

namespace bizcard_tool {
namespace {

constexpr Rgb kTextColour{255, 255, 255};

// The legend's text: the font's units (stb_easy_font draws a line in 12 of them, a glyph
// about 6 wide) become `scale` pixels, one more for every kFrameWidthPerScale columns.
constexpr int32_t kFrameWidthPerScale = 1280;
constexpr int32_t kFontLineUnits = 12;
// Used to bound the legend's width: 64 characters of 7 units make 448 pixels at scale 1.
constexpr int32_t kFontMaxAdvanceUnits = 7;
constexpr size_t kFontBytesPerChar = 300;  // the font's vertices for one glyph, generously
constexpr int32_t kLegendCharsPerLine = 64;
constexpr int32_t kSwatchUnits = 7;   // side of a legend entry's coloured square
constexpr int32_t kPaddingUnits = 4;  // inside the legend, and between it and the frame's edge
// The legend dims what lies under it to this share of its brightness, in 1/8.
constexpr int32_t kDimmedEighths = 1;
constexpr int kJpegQuality = 92;

// Rows follow each other without padding, three bytes a pixel: in a canvas 640 wide, x = 2 and y =
// 1 give byte 1926. Nothing is checked here, so callers must clip first. The widening to size_t
// comes before the multiplication, which could overflow 32 bits.
uint8_t* PixelAt(Canvas* canvas, int32_t x, int32_t y) {
  return &canvas->rgb[(static_cast<size_t>(y) * static_cast<size_t>(canvas->width) +
                       static_cast<size_t>(x)) *
                      3];
}

// Rectangles include their right and bottom edges. One that lies wholly outside comes back
// reversed, for instance columns 120-130 of a canvas 100 wide as 120-99, and loops from left to
// right then do nothing.
Rect Clipped(const Canvas& canvas, Rect r) {
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, canvas.width - 1),
          std::min(r.bottom, canvas.height - 1)};
}

// Scales what is already there, drawn colours included, so it has to run before the legend's own
// text and squares. A grey of 191 becomes 23.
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

// Cuts the segment to the box [lo, hiX] x [lo, hiY] (Liang and Barsky's clipping); false
// when none of it lies inside.
bool ClipSegment(double lo, double hiX, double hiY, double* x0, double* y0, double* x1,
                 double* y1) {
  // A point of the segment is the start plus t times (dx, dy), t running from 0 to 1. It lies
  // within side i of the box when p[i] * t is at most q[i], so each side narrows the range of t
  // that is kept.
  const double dx = *x1 - *x0;
  const double dy = *y1 - *y0;
  double enter = 0;
  double leave = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {*x0 - lo, hiX - *x0, *y0 - lo, hiY - *y0};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side: either all of it is outside, or the side sets no
    // limit. Skipping it also avoids a division by zero.
    if (p[i] == 0) {
      if (q[i] < 0) {
        return false;
      }
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment is coming in across this side, a positive one that it is
    // going out. The latest entry and the earliest exit count. From x = -10 to 30 in a box from 0
    // to 20, t runs from 0.25 to 0.75.
    if (p[i] < 0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
  }
  if (enter > leave) {
    return false;
  }
  // The start is kept aside because the pointers are overwritten next, and the new end is measured
  // from the old start as well.
  const double startX = *x0;
  const double startY = *y0;
  *x0 = startX + enter * dx;
  *y0 = startY + enter * dy;
  *x1 = startX + leave * dx;
  *y1 = startY + leave * dy;
  return true;
}

// ---------------------------------------------------------------------------------------
// Text

// The font covers printable ASCII; anything else is drawn as '?'.
std::string FontText(const std::string& text) {
  std::string out = text;
  // Works with signed and unsigned char alike: bytes beyond ASCII are either negative or above
  // 0x7E. The length stays the same, so a two-byte UTF-8 letter shows as two question marks.
  for (char& ch : out) {
    if (ch < 0x20 || ch > 0x7E) {
      ch = '?';
    }
  }
  return out;
}

int32_t TextWidth(const std::string& text, int32_t scale) {
  // Measures the text after the same replacement that DrawText makes, so the width matches what is
  // drawn. The copy also gives the font functions the writable characters they ask for.
  std::string copy = FontText(text);
  return stb_easy_font_width(copy.data()) * scale;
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
    // Width is tested with the word already added. The test for an empty line lets an overlong
    // first word through, where otherwise an empty line would be stored ahead of it.
    if (!line.empty() && TextWidth(longer, scale) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    // Steps over the space. After the last word this lands one past the size, which ends the loop.
    at = end + 1;
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  return lines;
}

// Of the four corners of the canvas where a panel `width` x `height` fits, the one that
// hides the least of the shelters.
Rect QuietestCorner(const Canvas& canvas, int32_t width, int32_t height, int32_t padding,
                    const std::vector<Shelter>& shelters) {
  const Rect corners[] = {
      {padding, padding, padding + width - 1, padding + height - 1},
      {canvas.width - padding - width, padding, canvas.width - padding - 1, padding + height - 1},
      {padding, canvas.height - padding - height, padding + width - 1, canvas.height - padding - 1},
      {canvas.width - padding - width, canvas.height - padding - height, canvas.width - padding - 1,
       canvas.height - padding - 1},
  };
  Rect panel = corners[0];
  // Negative means no corner has been weighed yet, so the first is always taken.
  int64_t leastHidden = -1;
  for (const Rect& corner : corners) {
    int64_t hidden = 0;
    for (const Shelter& shelter : shelters) {
      const Rect& r = shelter.rect;
      // Edges are inclusive, hence the added one: columns 0-9 and 5-20 share 9 - 5 + 1 = 5. A
      // result of zero or less means no overlap, and both directions are tested because two
      // negatives would multiply to a positive area.
      const int64_t w = std::min(corner.right, r.right) - std::max(corner.left, r.left) + 1;
      const int64_t h = std::min(corner.bottom, r.bottom) - std::max(corner.top, r.top) + 1;
      hidden += w > 0 && h > 0 ? w * h * shelter.weight : 0;
    }
    // Only a strictly smaller amount replaces the choice, so ties go to the earlier corner, and
    // without shelters the panel sits at the top left.
    if (leastHidden < 0 || hidden < leastHidden) {
      leastHidden = hidden;
      panel = corner;
    }
  }
  return panel;
}

// The picture on standard output, whose failure is told here, once, and not again at the
// end of the run.
bool WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string* reason) {
  MakeBinary(stdout);  // nothing else goes to standard output in this run
  // Cleared so that an old error is not reported as the cause; if the failing call sets none, the
  // general wording is used.
  errno = 0;
  // The flush is part of the test, since a successful fwrite may only have filled the buffer.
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

// Leaves the format untouched when the name is not recognised. The lookup is also what WriteCanvas
// relies on, so a name accepted early is accepted again when writing.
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

// Grey is lowered to three quarters, white becoming 191, so that colours drawn at full strength
// stand out. The buffer is sized from the pixels, while PixelAt counts by width and height: the
// frame must hold exactly width times height of them.
Canvas DimmedCanvas(const GreyFrame& frame) {
  Canvas canvas{frame.width, frame.height, {}};
  canvas.rgb.resize(frame.pixels.size() * 3);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    const auto grey = static_cast<uint8_t>(frame.pixels[i] * 3 / 4);
    canvas.rgb[3 * i] = canvas.rgb[3 * i + 1] = canvas.rgb[3 * i + 2] = grey;
  }
  return canvas;
}

// Drops points outside the canvas, which lets Outline step inwards without checks of its own.
void Plot(Canvas* canvas, int32_t x, int32_t y, Rgb colour) {
  if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height) {
    return;
  }
  uint8_t* p = PixelAt(canvas, x, y);
  p[0] = colour.r;
  p[1] = colour.g;
  p[2] = colour.b;
}

void Fill(Canvas* canvas, Rect r, Rgb colour) {
  // Clipping first keeps the cost to the visible part, however far the rectangle reaches beyond
  // the canvas.
  r = Clipped(*canvas, r);
  for (int32_t y = r.top; y <= r.bottom; ++y) {
    for (int32_t x = r.left; x <= r.right; ++x) {
      Plot(canvas, x, y, colour);
    }
  }
}

void Outline(Canvas* canvas, Rect r, int32_t thickness, Rgb colour) {
  // Because the rectangle is clipped before it is drawn, a side lying outside shows up along the
  // canvas's edge instead of vanishing. The thickness grows inwards from there.
  r = Clipped(*canvas, r);
  // A rectangle wholly to the right of the canvas would otherwise leave a false line: its clipped
  // right edge is the last column, and the second loop would draw it.
  if (r.left > r.right || r.top > r.bottom) {
    return;
  }
  for (int32_t t = 0; t < thickness; ++t) {
    for (int32_t x = r.left; x <= r.right; ++x) {
      Plot(canvas, x, r.top + t, colour);
      Plot(canvas, x, r.bottom - t, colour);
    }
    for (int32_t y = r.top; y <= r.bottom; ++y) {
      Plot(canvas, r.left + t, y, colour);
      Plot(canvas, r.right - t, y, colour);
    }
  }
}

void DrawLine(Canvas* canvas, double x0, double y0, double x1, double y1, int32_t thickness,
              Rgb colour) {
  // The clipping box is wider than the canvas by the thickness, so that squares centred just
  // outside still show the part that reaches in.
  const double margin = thickness;
  // The finite check must come first: comparisons with NaN are false, so the clipping would let it
  // through to the integer conversions.
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
      !ClipSegment(-margin, canvas->width + margin, canvas->height + margin, &x0, &y0, &x1, &y1)) {
    return;
  }
  // A square of the line's thickness every pixel along it: the clipped segment is at most
  // the canvas's width and height long.
  const auto steps =
      static_cast<int64_t>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))));
  const double half = static_cast<double>(thickness) / 2;
  for (int64_t k = 0; k <= steps; ++k) {
    // A segment shorter than any step is a single point; t is set to 0 to avoid dividing zero by
    // zero, and one square is drawn.
    const double t = steps == 0 ? 0 : static_cast<double>(k) / static_cast<double>(steps);
    // Subtracting half the thickness centres the square, and adding 0.5 before the floor rounds to
    // the nearest pixel: thickness 3 at x = 10 covers 9 to 11.
    const auto left = static_cast<int32_t>(std::floor(x0 + (x1 - x0) * t - half + 0.5));
    const auto top = static_cast<int32_t>(std::floor(y0 + (y1 - y0) * t - half + 0.5));
    Fill(canvas, {left, top, left + thickness - 1, top + thickness - 1}, colour);
  }
}

// Whole steps only: 640 columns give 1, 1280 give 2 and 3840 give 4.
int32_t DrawingScale(const Canvas& canvas) {
  return 1 + canvas.width / kFrameWidthPerScale;
}

void DrawText(Canvas* canvas, int32_t x, int32_t y, const std::string& text, int32_t scale,
              Rgb colour) {
  std::string copy = FontText(text);
  // One character more than the text needs, so that an empty text still has a buffer behind the
  // pointer.
  std::vector<char> vertices((copy.size() + 1) * kFontBytesPerChar);
  // The font yields quads of four vertices in its own units, starting at the origin. Position,
  // scale and colour are applied afterwards, so no colour is passed.
  const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, vertices.data(),
                                        static_cast<int>(vertices.size()));
  constexpr size_t kVertexBytes = 16;  // x, y, z as floats, then the colour
  for (int q = 0; q < quads; ++q) {
    float corner[2][2];  // the first vertex and the third: opposite corners
    const char* first = vertices.data() + static_cast<size_t>(q) * 4 * kVertexBytes;
    // Copied out as bytes, since a char buffer promises no alignment for floats. Only x and y are
    // taken.
    std::memcpy(corner[0], first, sizeof corner[0]);
    std::memcpy(corner[1], first + 2 * kVertexBytes, sizeof corner[1]);
    // Rounding comes before scaling, so each font unit becomes a whole block of pixels and strokes
    // keep an even width.
    const auto at = [scale](float units) {
      return static_cast<int32_t>(std::lround(units)) * scale;
    };
    // The far corner is exclusive in the font's units but inclusive in a Rect: units 2 to 3 at
    // scale 2 fill pixels 4 and 5.
    Fill(canvas,
         {x + at(corner[0][0]), y + at(corner[0][1]), x + at(corner[1][0]) - 1,
          y + at(corner[1][1]) - 1},
         colour);
  }
}

// Measures everything first, then picks the corner, and only then paints, because the panel's size
// must be known before it can be placed. Draw it last, or later drawing may cover it.
void DrawLegend(Canvas* canvas, const std::string& verdict, const std::vector<LegendEntry>& entries,
                const std::vector<Shelter>& shelters) {
  const int32_t scale = DrawingScale(*canvas);
  const int32_t padding = kPaddingUnits * scale;
  const int32_t lineHeight = kFontLineUnits * scale;
  const int32_t swatch = kSwatchUnits * scale;
  const int32_t textIndent = swatch + padding;
  // Four paddings are left out: one on each side inside the panel and one on each side between it
  // and the canvas's edge. At 640 columns that leaves 624, so the limit of 448 applies.
  const int32_t room =
      std::min(canvas->width - 4 * padding, kLegendCharsPerLine * kFontMaxAdvanceUnits * scale);
  const std::vector<std::string> lines = Wrapped(verdict, room, scale);
  int32_t textWidth = 0;
  for (const std::string& line : lines) {
    textWidth = std::max(textWidth, TextWidth(line, scale));
  }
  // Labels are not wrapped, so a long one widens the panel beyond the room given to the verdict.
  for (const LegendEntry& entry : entries) {
    textWidth = std::max(textWidth, textIndent + TextWidth(entry.label, scale));
  }
  const int32_t width = textWidth + 2 * padding;
  const auto height =
      static_cast<int32_t>(lines.size() + entries.size()) * lineHeight + 2 * padding;
  const Rect panel = QuietestCorner(*canvas, width, height, padding, shelters);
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

// Encodes the whole picture in memory before touching the output, so a failed encoding leaves no
// half-written file.
bool WriteCanvas(const Canvas& canvas, const std::string& path, std::string* reason) {
  OverlayFormat format = OverlayFormat::kPng;
  if (!OverlayFormatFor(path, &format)) {
    *reason = "cannot write overlay: not a .png, .jpg, .jpeg or .bmp name";
    return false;
  }
  EncodedBytes encoded;
  // Only the PNG writer takes a row length; the others assume rows packed without gaps, which is
  // how the canvas stores them.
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
  // The encoder's return value alone is not enough: the callback has no way to report a failure to
  // it, so the buffer's own flag is checked as well.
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
