// print.cpp -- text, codes, logos and photographs on cards
#include "scene/print.h"

#include <algorithm>
#include <cmath>

#include "scene/random.h"
#include "scene/textures.h"

namespace bizcard_eval {
namespace {

// The share of a glyph cell a glyph inks on average, for text seen from too far.
constexpr double kMeanGlyphInk = 0.35;

double Mix(double a, double b, double t) {
  return a + (b - a) * t;
}

double LogoInk(uint64_t seed, double length, double width, Point p, double mmpp) {
  // One to three shapes in the card's left part: a disc, a ring, a rounded square, a bar.
  Rng rng(seed);
  const Point centre{length * rng.Range(0.15, 0.3), width * rng.Range(0.3, 0.6)};
  const double size = width * rng.Range(0.15, 0.25);
  const size_t shape = rng.Below(4);
  const Point d = p - centre;
  double distance = 0;
  switch (shape) {
    case 0:
      distance = Length(d) - size;
      break;
    case 1:
      distance = std::fabs(Length(d) - size * 0.8) - size * 0.2;
      break;
    case 2:
      distance = RoundedBoxDistance(d, size, size, size * 0.3);
      break;
    default:
      distance =
          std::min(RoundedBoxDistance(d, size * 1.4, size * 0.3, 0.5),
                   RoundedBoxDistance(d - Point{0, size * 0.8}, size * 0.9, size * 0.2, 0.5));
      break;
  }
  double ink = EdgeCoverage(distance, mmpp);
  if (rng.Chance(0.5)) {  // a second shape beside it
    const Point second = centre + Point{size * 1.6, -size * 0.5};
    ink = std::max(ink, EdgeCoverage(Length(p - second) - size * 0.45, mmpp));
  }
  return ink;
}

double PhotoGrey(uint64_t seed, Point origin, double w, double h, Point p, double mmpp,
                 double base) {
  // A photograph: soft large shapes and some detail, in its own frame.
  const Point q = p - origin;
  if (q.x < 0 || q.y < 0 || q.x > w || q.y > h) {
    return base;
  }
  const double frame = std::min({q.x, q.y, w - q.x, h - q.y});
  const double inside = EdgeCoverage(-frame, mmpp);
  const double scene = Fractal(seed, q.x / 8, q.y / 8, 4, 8 / mmpp);
  const double blob = Length(q - Point{w * 0.5, h * 0.55}) < h * 0.3 ? 0.25 : 0.0;
  const double grey = std::clamp(0.15 + 1.2 * (scene - 0.3) + blob, 0.02, 0.98);
  return Mix(base, grey, inside);
}

}  // namespace

double TextInk(uint64_t seed, const TextBlock& block, Point p, double mmpp) {
  if (p.x < block.left || p.x >= block.right || p.y < block.top || p.y >= block.bottom) {
    return 0;
  }
  const double line = std::floor((p.y - block.top) / block.line_pitch);
  const auto line_index = static_cast<int64_t>(line);
  const double y_in_line = p.y - block.top - line * block.line_pitch;
  const double line_end =
      block.right - block.ragged * (block.right - block.left) * LatticeValue(seed, line_index, 0);
  if (p.x >= line_end) {
    return 0;
  }
  const double band_top = block.line_pitch - block.glyph_height;  // glyphs sit on the baseline
  const double weight = DetailWeight(block.glyph_pitch, mmpp);
  // Seen from far, a line is a band of the glyphs' mean ink.
  const double band = LineCoverage(y_in_line - (band_top + block.glyph_height * 0.5),
                                   block.glyph_height * 0.8, mmpp) *
                      kMeanGlyphInk;
  if (weight <= 0) {
    return band;
  }
  const double cell = std::floor((p.x - block.left) / block.glyph_pitch);
  const auto glyph = static_cast<int64_t>(cell);
  const double pick = LatticeValue(seed + 1, glyph, line_index);
  if (pick < 0.17) {
    return (1 - weight) * band;  // a space between words
  }
  const double cell_left = block.left + cell * block.glyph_pitch;
  const double glyph_w =
      block.glyph_pitch * (0.45 + 0.35 * LatticeValue(seed + 2, glyph, line_index));
  const double tall = pick > 0.8 ? 1.0 : 0.65 + 0.2 * LatticeValue(seed + 3, glyph, line_index);
  const double glyph_h = block.glyph_height * tall;
  const Point centre{cell_left + block.glyph_pitch * 0.5, block.line_pitch - glyph_h * 0.5};
  const Point local{p.x - centre.x, y_in_line - centre.y};
  const double stroke = std::max(0.12, block.glyph_height * 0.12);
  // An outline of a box, with a bar through it for some: near enough to letters at a glance.
  double distance =
      std::fabs(RoundedBoxDistance(local, glyph_w * 0.5, glyph_h * 0.5, glyph_w * 0.25)) - stroke;
  if (pick > 0.5) {
    distance = std::min(distance, RoundedBoxDistance(local, glyph_w * 0.5, stroke, 0));
  }
  return weight * EdgeCoverage(distance, mmpp) + (1 - weight) * band;
}

double QrInk(uint64_t seed, Point origin, double size, int modules, Point p, double mmpp) {
  const Point q = p - origin;
  if (q.x < 0 || q.y < 0 || q.x >= size || q.y >= size) {
    return 0;
  }
  const double module = size / modules;
  const double weight = DetailWeight(module, mmpp);
  const auto col = static_cast<int>(q.x / module);
  const auto row = static_cast<int>(q.y / module);
  // The three finder squares, each 7 modules with a light module around it.
  auto finder = [](int r, int c) {
    const int ring = std::min({r, c, 6 - r, 6 - c});
    return ring == 1 ? 0 : 1;
  };
  int dark = 0;
  const int far = modules - 7;
  if (row < 8 && col < 8) {
    dark = row == 7 || col == 7 ? 0 : finder(row, col);
  } else if (row < 8 && col >= far - 1) {
    dark = row == 7 || col < far ? 0 : finder(row, col - far);
  } else if (row >= far - 1 && col < 8) {
    dark = col == 7 || row < far ? 0 : finder(row - far, col);
  } else {
    dark = LatticeValue(seed, col, row) < 0.5 ? 1 : 0;
  }
  return weight * dark + (1 - weight) * 0.5;
}

double CardPrintGrey(const Item& card, Point p, double mmpp) {
  const double length = card.length_mm;
  const double width = card.width_mm;
  const double paper = card.tone;
  // Layouts differ by the seed: the feature on the left or the right, text beside it.
  Rng rng(card.seed);
  const bool mirrored = rng.Chance(0.4);
  const Point q = mirrored ? Point{length - p.x, p.y} : p;
  TextBlock text;
  text.left = length * rng.Range(0.45, 0.55);
  text.right = length * 0.93;
  text.top = width * rng.Range(0.2, 0.4);
  text.line_pitch = rng.Range(3.2, 4.5);
  text.glyph_height = text.line_pitch * rng.Range(0.45, 0.6);
  text.glyph_pitch = text.glyph_height * rng.Range(0.6, 0.8);
  text.bottom = text.top + text.line_pitch * static_cast<double>(2 + rng.Below(4));
  double ink = 0;
  double grey = paper;
  switch (card.print) {
    case PrintKind::kBlank:
      return paper;
    case PrintKind::kText:
      text.left = length * rng.Range(0.08, 0.15);
      text.top = width * rng.Range(0.12, 0.3);
      text.bottom = width * 0.9;
      ink = TextInk(card.seed + 7, text, q, mmpp);
      // A name in large type above the rest.
      {
        TextBlock name = text;
        name.top = width * 0.08;
        name.line_pitch = text.top - name.top;
        name.glyph_height = name.line_pitch * 0.6;
        name.glyph_pitch = name.glyph_height * 0.7;
        name.bottom = text.top;
        name.right = length * 0.7;
        ink = std::max(ink, TextInk(card.seed + 8, name, q, mmpp));
      }
      break;
    case PrintKind::kLogo:
      ink = std::max(LogoInk(card.seed + 5, length, width, q, mmpp),
                     TextInk(card.seed + 7, text, q, mmpp));
      break;
    case PrintKind::kQr: {
      const double size = width * rng.Range(0.4, 0.6);
      const int modules = rng.Chance(0.5) ? 21 : 25;
      const Point origin{length * 0.07, (width - size) * 0.5};
      ink = std::max(QrInk(card.seed + 5, origin, size, modules, q, mmpp),
                     TextInk(card.seed + 7, text, q, mmpp));
      break;
    }
    case PrintKind::kPhoto: {
      // Half the card or all of it, the text on a band of its own.
      const bool bleed = rng.Chance(0.4);
      const double w = bleed ? length : length * 0.42;
      grey = PhotoGrey(card.seed + 5, Point{0, 0}, w, width, q, mmpp, paper);
      if (!bleed) {
        ink = TextInk(card.seed + 7, text, q, mmpp);
      }
      break;
    }
  }
  return Mix(grey, card.ink, ink);
}

}  // namespace bizcard_eval
