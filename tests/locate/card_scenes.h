// card_scenes.h -- frames with card-shaped quadrilaterals painted in, for the locator's tests
#ifndef BIZCARD_TESTS_CARD_SCENES_H
#define BIZCARD_TESTS_CARD_SCENES_H

#include <cstdint>
#include <vector>

#include "bizcard_analysis.h"

namespace bizcard_test {

struct Quad {
  bizcard_point corners[4];  // in any order around the outline
};

struct PaintedShape {
  Quad quad;
  uint8_t level;
  double radius = 0;  // pixels its corners are rounded by; a rectangle's only (CardQuad)
};

struct CardScene {
  int width;
  int height;
  std::vector<uint8_t> pixels;
};

// A card of the 85.6 x 54 proportion, `longSide` pixels long, centred at (cx, cy) and turned
// by the angle whose cosine and sine are given (no libm in the truth either).
Quad CardQuad(double cx, double cy, double longSide, double cosine, double sine,
              double proportion = 85.6 / 54);

// A desk of `desk` grey with the shapes painted over it in order (4 x 4 samples a pixel at
// their edges) and noise of up to +-noise levels from a fixed seed.
CardScene PaintScene(int width, int height, uint8_t desk, const std::vector<PaintedShape>& shapes,
                     int noise, uint32_t seed = 1);

// The scene blurred by `passes` box filters `radius` pixels each way (a defocused camera's
// edge, wide against the pixels), then noise of up to +-noise levels added.
CardScene Blurred(const CardScene& scene, int radius, int passes, int noise, uint32_t seed = 1);

// The scene turned a quarter clockwise, half, three quarters, or mirrored left to right, and
// where a point of the old frame lies in the new one.
enum class Turn { kQuarter, kHalf, kThreeQuarters, kMirror };
CardScene Turned(const CardScene& scene, Turn turn);
bizcard_point TurnedPoint(const CardScene& before, Turn turn, bizcard_point p);

// Puts corners in the locator's order: clockwise as seen, from the one nearest (0, 0).
Quad InLocatorOrder(Quad quad);

// The largest distance between matching corners of two quads in locator order.
double CornerError(const Quad& a, const bizcard_card& b);

// Runs the locator with default options on a packed scene, into `cards`.
bizcard_status LocateIn(const CardScene& scene, bizcard_locate_result* result,
                        std::vector<bizcard_card>* cards,
                        const bizcard_locate_options* options = nullptr);

}  // namespace bizcard_test

#endif  // BIZCARD_TESTS_CARD_SCENES_H
