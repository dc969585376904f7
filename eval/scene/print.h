// print.h -- what is printed on paper: lines of glyph-like blobs, QR-like grids, logos
//
// All in an object's own millimetres from its top-left corner; each returns the ink's
// coverage of the pixel (0 to 1), detail below a pixel faded to its mean density.
#ifndef BIZCARD_EVAL_SCENE_PRINT_H
#define BIZCARD_EVAL_SCENE_PRINT_H

#include <cstdint>

#include "scene/geometry.h"
#include "scene/scene.h"

namespace bizcard_eval {

// A block of text lines.
struct TextBlock {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  double line_pitch = 5;  // baseline to baseline
  double glyph_height = 2.5;
  double glyph_pitch = 1.6;
  double ragged = 0.3;  // how much shorter than the block a line may end, a share
};

double TextInk(uint64_t seed, const TextBlock& block, Point p, double mm_per_px);

// A QR-like code: `modules` x `modules` cells of side `size` / modules with its three
// finder squares, top-left corner at `origin`.
double QrInk(uint64_t seed, Point origin, double size, int modules, Point p, double mm_per_px);

// The ink of a card's printed side and the grey it gives: `p` from the card's top-left,
// long side along x.
double CardPrintGrey(const Item& card, Point p, double mm_per_px);

}  // namespace bizcard_eval

#endif  // BIZCARD_EVAL_SCENE_PRINT_H
