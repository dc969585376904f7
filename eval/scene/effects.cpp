// effects.cpp -- lighting, blurs, noise and quantisation
#include "scene/effects.h"

#include <algorithm>
#include <cmath>

#include "scene/random.h"
#include "scene/trig.h"

namespace bizcard_eval {
namespace {

// Levels of the 8-bit scale and of video's limited range.
constexpr double kFullScale = 255.0;
constexpr int kLimitedBlack = 16;
constexpr int kLimitedSpan = 219;

// A box blur of radius r along rows (`step` 1) or columns (`step` width), edges repeated.
void BoxPass(size_t radius, bool along_rows, Plane* plane, std::vector<double>* line) {
  const size_t w = plane->width;
  const size_t h = plane->height;
  const size_t count = along_rows ? h : w;
  const size_t length = along_rows ? w : h;
  const size_t stride = along_rows ? 1 : w;
  // line holds a copy of the unblurred row or column, because base is overwritten while the window
  // still needs the old values behind it.
  line->resize(length);
  const auto window = static_cast<double>(2 * radius + 1);
  for (size_t k = 0; k < count; ++k) {
    double* base = plane->values.data() + (along_rows ? k * w : k);
    for (size_t i = 0; i < length; ++i) {
      (*line)[i] = base[i * stride];
    }
    auto at = [&](ptrdiff_t i) {
      const ptrdiff_t last = static_cast<ptrdiff_t>(length) - 1;
      return (*line)[static_cast<size_t>(std::clamp<ptrdiff_t>(i, 0, last))];
    };
    double sum = 0;
    const auto r = static_cast<ptrdiff_t>(radius);
    for (ptrdiff_t i = -r; i <= r; ++i) {
      sum += at(i);
    }
    for (size_t i = 0; i < length; ++i) {
      base[i * stride] = sum / window;
      const auto pi = static_cast<ptrdiff_t>(i);
      // Slides the window by one, so the cost does not grow with the radius. With radius 1 on 3 6
      // 9 the sum starts at 3 + 3 + 6 = 12, then becomes 12 + 9 - 3 = 18 and 18 + 9 - 3 = 24,
      // giving 4 6 8.
      sum += at(pi + r + 1) - at(pi - r);
    }
  }
}

// [1 2 1] / 4 each way: what a good lens and the sensor's pixels blur anyway.
void LensSoftness(Plane* plane, std::vector<double>* line) {
  const size_t w = plane->width;
  const size_t h = plane->height;
  for (int pass = 0; pass < 2; ++pass) {
    const bool rows = pass == 0;
    const size_t count = rows ? h : w;
    const size_t length = rows ? w : h;
    const size_t stride = rows ? 1 : w;
    line->resize(length);
    for (size_t k = 0; k < count; ++k) {
      double* base = plane->values.data() + (rows ? k * w : k);
      for (size_t i = 0; i < length; ++i) {
        (*line)[i] = base[i * stride];
      }
      for (size_t i = 0; i < length; ++i) {
        // An end value stands in for its missing neighbour, so the weights still add up to one: 0
        // 0 4 becomes 0 1 3.
        const double left = (*line)[i == 0 ? 0 : i - 1];
        const double right = (*line)[i + 1 == length ? i : i + 1];
        base[i * stride] = (left + 2 * (*line)[i] + right) * 0.25;
      }
    }
  }
}

// Blends the four values around (x, y), so x = 2.25 takes 0.75 of column 2 and 0.25 of column 3.
// Positions outside clamp to the border; the plane must not be empty.
double Bilinear(const Plane& plane, double x, double y) {
  const double fx = std::clamp(x, 0.0, static_cast<double>(plane.width - 1));
  const double fy = std::clamp(y, 0.0, static_cast<double>(plane.height - 1));
  const auto x0 = static_cast<size_t>(fx);
  const auto y0 = static_cast<size_t>(fy);
  const size_t x1 = std::min(x0 + 1, plane.width - 1);
  const size_t y1 = std::min(y0 + 1, plane.height - 1);
  const double tx = fx - static_cast<double>(x0);
  const double ty = fy - static_cast<double>(y0);
  const double* v = plane.values.data();
  const double top = v[y0 * plane.width + x0] * (1 - tx) + v[y0 * plane.width + x1] * tx;
  const double bottom = v[y1 * plane.width + x0] * (1 - tx) + v[y1 * plane.width + x1] * tx;
  return top * (1 - ty) + bottom * ty;
}

void MotionBlur(double length_px, double angle_deg, Plane* plane) {
  // A length of 4.5 gives 5 taps, spaced 4.5 / 4 = 1.125 apart and running from -2.25 to 2.25
  // around the pixel.
  const auto taps = static_cast<size_t>(length_px) + 1;
  const SinCos dir = SinCosDegrees(angle_deg);
  const Plane source = *plane;
  for (size_t r = 0; r < plane->height; ++r) {
    for (size_t c = 0; c < plane->width; ++c) {
      double sum = 0;
      for (size_t t = 0; t < taps; ++t) {
        const double offset = (static_cast<double>(t) - 0.5 * static_cast<double>(taps - 1)) *
                              (length_px / static_cast<double>(taps - 1 == 0 ? 1 : taps - 1));
        sum += Bilinear(source, static_cast<double>(c) + offset * dir.cos,
                        static_cast<double>(r) + offset * dir.sin);
      }
      plane->values[r * plane->width + c] = sum / static_cast<double>(taps);
    }
  }
}

}  // namespace

// Scales the plane in place by a factor worked out per pixel. The order matters: the lamp adds to
// the base light, and the shade then dims both.
void ApplyLight(const Lighting& lighting, Plane* plane) {
  const double w = static_cast<double>(plane->width);
  const double h = static_cast<double>(plane->height);
  const double half_diagonal = 0.5 * std::sqrt(w * w + h * h);
  const SinCos dir = SinCosDegrees(lighting.gradient_deg);
  for (size_t r = 0; r < plane->height; ++r) {
    const double y = static_cast<double>(r) + 0.5 - h * 0.5;
    for (size_t c = 0; c < plane->width; ++c) {
      const double x = static_cast<double>(c) + 0.5 - w * 0.5;
      // A gradient of 0.4 changes the light by up to 0.5 * 0.4 = 20 percent each way, reached only
      // when the direction points at a corner.
      const double along = (x * dir.cos + y * dir.sin) / half_diagonal;  // -1 .. 1
      const double radial = (x * x + y * y) / (half_diagonal * half_diagonal);
      double light =
          lighting.level * (1 + 0.5 * lighting.gradient * along) * (1 - lighting.vignette * radial);
      if (lighting.lamp) {
        const double dx = static_cast<double>(c) + 0.5 - lighting.lamp_at.x;
        const double dy = static_cast<double>(r) + 0.5 - lighting.lamp_at.y;
        // Adds level * lamp_gain at the lamp's centre and a quarter of that one lamp_radius away,
        // where q is 2. The radius must not be zero.
        const double q = 1 + (dx * dx + dy * dy) / (lighting.lamp_radius * lighting.lamp_radius);
        light += lighting.level * lighting.lamp_gain / (q * q);
      }
      if (lighting.shade) {
        const double dx = static_cast<double>(c) + 0.5 - lighting.shade_at.x;
        const double dy = static_cast<double>(r) + 0.5 - lighting.shade_at.y;
        const double edge =
            (std::sqrt(dx * dx + dy * dy) - lighting.shade_radius) / lighting.shade_soft;
        // t is 1 well inside the shade, 0 outside and 0.5 at shade_radius, with a ramp shade_soft
        // wide; the cubic below flattens both ends of the ramp.
        const double t = std::clamp(0.5 - edge, 0.0, 1.0);
        light *= 1 - lighting.shade_depth * t * t * (3 - 2 * t);
      }
      plane->values[r * plane->width + c] *= light;
    }
  }
}

void ApplyBlur(const Lighting& lighting, Plane* plane) {
  std::vector<double> line;
  LensSoftness(plane, &line);
  // Rounds to the nearest whole radius, so a defocus under half a pixel adds no box blur.
  const auto radius = static_cast<size_t>(std::floor(lighting.defocus_px + 0.5));
  if (radius > 0) {
    // Three box passes each way come close to a Gaussian.
    for (int pass = 0; pass < 3; ++pass) {
      BoxPass(radius, true, plane, &line);
      BoxPass(radius, false, plane, &line);
    }
  }
  // Below one pixel MotionBlur would take a single tap at offset zero and change nothing.
  if (lighting.motion_px >= 1) {
    MotionBlur(lighting.motion_px, lighting.motion_deg, plane);
  }
}

void Expose(const Lighting& lighting, uint64_t seed, const Plane& plane, GreyImage* image) {
  image->width = plane.width;
  image->height = plane.height;
  image->pixels.assign(plane.width * plane.height, 0);
  Rng rng(seed);
  for (size_t i = 0; i < plane.values.size(); ++i) {
    // Clamped at zero, which also keeps the square root below real. At a signal of 0.5 the root is
    // 1 and sigma equals noise, in 8-bit levels; at 0 it is about 0.48 of that.
    const double signal = std::max(0.0, plane.values[i] * lighting.gain);
    // Shot noise grows with the signal; `noise` is its size at mid grey.
    const double sigma = lighting.noise * std::sqrt((0.15 + signal) / 0.65);
    const double level = signal * kFullScale + sigma * rng.Normal();
    const double clipped = std::clamp(std::floor(level + 0.5), 0.0, kFullScale);
    int value = static_cast<int>(clipped);
    if (lighting.limited_range) {
      // Adding 127 rounds the division to nearest: 128 gives (28032 + 127) / 255 = 110, so 126,
      // and 255 gives 235.
      value = kLimitedBlack + (value * kLimitedSpan + 127) / 255;
    }
    image->pixels[i] = static_cast<uint8_t>(value);
  }
}

}  // namespace bizcard_eval
