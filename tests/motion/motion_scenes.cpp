// motion_scenes.cpp -- painting, shooting and comparing the scenes of the motion tests
#include "motion/motion_scenes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace bizcard_motion_test {
namespace {

// The desk's grain: smooth waves of a few periods, from about 7 to 40 pixels.
double DeskAt(const Scene& s, int32_t width, int32_t height, double x, double y) {
  // The light adds up to 10 levels towards the right and takes away up to 8 towards the bottom.
  const double light = 10.0 * x / width - 8.0 * y / height;
  // The weights 0.5, 0.3 and 0.2 add up to 1, so the sum stays within -1 and 1 and s.grain bounds
  // the swing: at 14, a desk of 95 runs from 81 to 109 before the light.
  const double grain = 0.5 * std::sin(0.37 * x + 0.11 * y) +
                       0.3 * std::sin(0.13 * x - 0.29 * y + 1.3) +
                       0.2 * std::sin(0.83 * x + 0.41 * y + 0.7);
  return s.desk + light + s.grain * grain;
}

// The unit vector along a shape's length and its half sizes, worked out once per shape so that the
// pixel loop needs no sine or cosine.
struct Frame {
  double ux;
  double uy;
  double halfLength;
  double halfBreadth;
};

// At 90 degrees the vector is (0, 1) and the length runs down the screen. Length and breadth must
// not be 0, as Inside divides by their halves.
Frame FrameOf(const Shape& shape) {
  const double turn = shape.degrees * std::numbers::pi / 180.0;
  return {std::cos(turn), std::sin(turn), shape.length / 2, shape.breadth / 2};
}

// The point is projected on the shape's two axes and divided by the half sizes, which puts the
// outline at 1 for both kinds. On an unturned card with half length 110, a point 55 to the right
// of the centre has u = 0.5. The outline itself counts as inside.
bool Inside(const Shape& shape, const Frame& f, double x, double y) {
  const double dx = x - shape.centreX;
  const double dy = y - shape.centreY;
  const double u = (dx * f.ux + dy * f.uy) / f.halfLength;
  const double v = (-dx * f.uy + dy * f.ux) / f.halfBreadth;
  if (shape.kind == Shape::Kind::kRectangle) {
    return std::fabs(u) <= 1.0 && std::fabs(v) <= 1.0;
  }
  return u * u + v * v <= 1.0;
}

// The share of the pixel square at (x, y) to (x + 1, y + 1) the shape covers: exact away from
// its outline, sampled on an 8 x 8 grid within two pixels of it.
double Coverage(const Shape& shape, const Frame& f, double x, double y) {
  constexpr int kSamples = 8;
  const double dx = x + 0.5 - shape.centreX;
  const double dy = y + 0.5 - shape.centreY;
  const double u = std::fabs(dx * f.ux + dy * f.uy);
  const double v = std::fabs(-dx * f.uy + dy * f.ux);
  // No point of a pixel is more than 0.71 from its centre, so a centre over 1 pixel beyond either
  // half size means no overlap. The same bound serves the ellipse, which lies within that box.
  if (u > f.halfLength + 1.0 || v > f.halfBreadth + 1.0) {
    return 0.0;
  }
  if (shape.kind == Shape::Kind::kRectangle && u < f.halfLength - 1.0 && v < f.halfBreadth - 1.0) {
    return 1.0;
  }
  if (shape.kind == Shape::Kind::kEllipse) {
    // The ellipse is tested against one with half sizes 2 pixels smaller. The floor of 1 keeps the
    // divisor above zero for small shapes.
    const double ru = u / std::max(f.halfLength - 2.0, 1.0);
    const double rv = v / std::max(f.halfBreadth - 2.0, 1.0);
    if (ru * ru + rv * rv <= 1.0) {
      return 1.0;
    }
  }
  int inside = 0;
  for (int i = 0; i < kSamples; ++i) {
    for (int j = 0; j < kSamples; ++j) {
      // Samples sit at the centres of the 8 x 8 cells, from 0.0625 to 0.9375 of the pixel, so
      // coverage comes in steps of 1/64.
      inside += Inside(shape, f, x + (j + 0.5) / kSamples, y + (i + 0.5) / kSamples) ? 1 : 0;
    }
  }
  return static_cast<double>(inside) / (kSamples * kSamples);
}

std::vector<double> Paint(int32_t width, int32_t height, const Scene& s) {
  std::vector<Frame> frames;
  for (const Shape& shape : s.shapes) {
    frames.push_back(FrameOf(shape));
  }
  // Both factors are widened before they are multiplied, so the product is not formed in 32 bits.
  std::vector<double> values(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) {
      // The picture moved by the shift: this pixel shows what lay the shift back.
      const double x = c - s.shiftX;
      const double y = r - s.shiftY;
      // The desk is read at the pixel's centre, while Coverage takes the pixel's corner and adds
      // the half itself.
      double value = DeskAt(s, width, height, x + 0.5, y + 0.5);
      for (size_t k = 0; k < s.shapes.size(); ++k) {
        const double cover = Coverage(s.shapes[k], frames[k], x, y);
        // The value moves towards the shape's level by the share covered: a quarter of a card at
        // 205 over a desk at 95 gives 95 + 110 * 0.25 = 122.5. Later shapes blend over earlier
        // ones, so their order matters.
        value += (s.shapes[k].level - value) * cover;
      }
      values[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)] = value;
    }
  }
  return values;
}

}  // namespace

Shape Card(double x, double y, double degrees, double level, double length) {
  return Shape{Shape::Kind::kRectangle,         x,       y,    length,
               length * kCardShort / kCardLong, degrees, level};
}

Shape Pen(double x, double y, double degrees) {
  return Shape{Shape::Kind::kRectangle, x, y, 150.0, 9.0, degrees, 30.0};
}

std::vector<Shape> Hand(double x, double y) {
  constexpr double kSkin = 168.0;
  constexpr double kLongest = 95.0;  // the middle finger's, whose tip is at (x, y)
  constexpr double kIntoPalm = 60.0;
  std::vector<Shape> hand;
  // The palm below the fingers, reaching past the frame's bottom edge.
  hand.push_back(Shape{Shape::Kind::kEllipse, x, y + kLongest + 100.0, 260.0, 150.0, 90.0, kSkin});
  const double offsets[] = {-48.0, -16.0, 16.0, 46.0};
  const double lengths[] = {80.0, kLongest, 90.0, 70.0};
  for (int k = 0; k < 4; ++k) {
    // Fingertips differ in height, but each finger ends at y + 155: the 80 pixel one starts at y +
    // 15 and is 140 long. The 60 extra pixels close the gap at the hand's side, where the palm's
    // curve begins only near y + 119.
    const double tip = y + kLongest - lengths[k];
    const double length = lengths[k] + kIntoPalm;
    hand.push_back(Shape{Shape::Kind::kRectangle, x + offsets[k], tip + length / 2, length, 26.0,
                         90.0, kSkin});
  }
  return hand;
}

Grey Shoot(int32_t width, int32_t height, const Scene& scene, const Camera& camera) {
  const std::vector<double> values = Paint(width, height, scene);
  std::mt19937 random(camera.seed);
  // The distribution has deviation 1 and is scaled per pixel, so a camera noise of 0 works too; a
  // normal distribution may not be given a deviation of 0.
  std::normal_distribution<double> noise(0.0, 1.0);
  Grey grey{width, height, std::vector<uint8_t>(values.size())};
  for (size_t i = 0; i < values.size(); ++i) {
    // Noise is added after the gain, so changing the gain leaves the noise as strong as before.
    const double v = camera.gain * values[i] + camera.offset + camera.noise * noise(random);
    // Clamping must come before the narrowing, or 256 would turn into 0.
    grey.pixels[i] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  }
  return grey;
}

Box ChangedBox(int32_t width, int32_t height, const Scene& a, const Scene& b, double threshold) {
  const std::vector<double> one = Paint(width, height, a);
  const std::vector<double> other = Paint(width, height, b);
  // The box starts inside out, so the first differing pixel sets all four sides. If no pixel
  // differs it stays that way, with left beyond right.
  Box box{width, height, 0, 0};
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) {
      const size_t i = static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c);
      if (std::fabs(one[i] - other[i]) > threshold) {
        // Right and bottom are exclusive: a single pixel at column 5, row 7 gives 5,7 - 6,8.
        box = Box{std::min(box.left, c), std::min(box.top, r), std::max(box.right, c + 1),
                  std::max(box.bottom, r + 1)};
      }
    }
  }
  return box;
}

}  // namespace bizcard_motion_test
