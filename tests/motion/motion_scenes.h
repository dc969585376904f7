// motion_scenes.h -- pairs of frames for the tests of the motion measure
//
// A scene is a textured desk under a slow fall of light with shapes painted over it in order:
// cards (light rectangles), pens (thin dark ones) and hands (a palm and fingers), turned any
// way, their edges anti-aliased by coverage. The whole picture can be shifted by a fraction of
// a pixel, since the desk's grain is a smooth function of the position, not of the pixel.
// A camera then takes it with a gain, an offset and fresh noise from a seeded generator.
#ifndef BIZCARD_MOTION_SCENES_H
#define BIZCARD_MOTION_SCENES_H

#include <cstdint>
#include <vector>

#include "api/api_support.h"

namespace bizcard_motion_test {

using bizcard_api_test::Grey;

struct Shape {
  enum class Kind { kRectangle, kEllipse };
  Kind kind;
  double centreX;
  double centreY;
  double length;   // along the turned x axis
  double breadth;  // across it
  double degrees;  // turned clockwise on the screen
  double level;
};

inline constexpr double kCardLong = 220.0;
inline constexpr double kCardShort = kCardLong * 54.0 / 85.6;

// A card of `length` pixels (kCardLong unless given), centred at (x, y), turned by `degrees`.
Shape Card(double x, double y, double degrees, double level = 205.0, double length = kCardLong);
// A pen: 150 x 9 pixels, dark.
Shape Pen(double x, double y, double degrees);
// A hand coming in from below with its fingertips at (x, y): palm and four fingers.
std::vector<Shape> Hand(double x, double y);

struct Scene {
  double desk = 95.0;   // the desk's mean level
  double grain = 14.0;  // the amplitude of its grain
  std::vector<Shape> shapes;
  double shiftX = 0.0;  // the whole picture moved right by this many pixels
  double shiftY = 0.0;  // and down
};

struct Camera {
  double gain = 1.0;  // applied about level 0
  double offset = 0.0;
  double noise = 2.0;  // the standard deviation of each pixel's noise
  uint32_t seed = 1;
};

// The scene as the camera takes it, width x height packed grey.
Grey Shoot(int32_t width, int32_t height, const Scene& scene, const Camera& camera);

// The smallest rectangle of pixels that differ by more than `threshold` between the two
// scenes painted without noise: where a change lies.
struct Box {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
Box ChangedBox(int32_t width, int32_t height, const Scene& a, const Scene& b, double threshold);

}  // namespace bizcard_motion_test

#endif  // BIZCARD_MOTION_SCENES_H
