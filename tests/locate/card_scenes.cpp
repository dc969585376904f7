// card_scenes.cpp -- painting card scenes, turning them, and the locator's corner order
#include "card_scenes.h"

#include <algorithm>
#include <cmath>

namespace bizcard_test {
namespace {

// The result is twice the signed area of the triangle o, a, b. With y growing downwards, a
// positive value means the turn from a to b about o is clockwise as seen.
double Cross(bizcard_point o, bizcard_point a, bizcard_point b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The point is inside when no two sides see it on opposite sides, so either winding works. The
// outline must be convex. A point on a side gives zero there, which counts as neither sign, so the
// border belongs to the shape.
bool Inside(const Quad& q, double x, double y) {
  bool positive = false;
  bool negative = false;
  for (int k = 0; k < 4; ++k) {
    const double c = Cross(q.corners[k], q.corners[(k + 1) % 4], bizcard_point{x, y});
    positive = positive || c > 0;
    negative = negative || c < 0;
  }
  return !(positive && negative);
}

// Inside a rectangle (corners in order around it) whose corners are rounded by `radius`.
bool InsideRounded(const Quad& q, double radius, double x, double y) {
  if (!Inside(q, x, y)) {
    return false;
  }
  // Square corners end here, so a quad that is not a rectangle is still tested correctly; the
  // projections below need perpendicular sides.
  if (radius <= 0) {
    return true;
  }
  const bizcard_point o = q.corners[0];
  const double ux = q.corners[1].x - o.x;
  const double uy = q.corners[1].y - o.y;
  const double vx = q.corners[3].x - o.x;
  const double vy = q.corners[3].y - o.y;
  const double length = std::hypot(ux, uy);
  const double width = std::hypot(vx, vy);
  // u and v are the point's distances in pixels along the two sides that meet at corner 0.
  const double u = ((x - o.x) * ux + (y - o.y) * uy) / length;
  const double v = ((x - o.x) * vx + (y - o.y) * vy) / width;
  // du and dv measure how far the point lies outside the rectangle shrunk by radius, and are zero
  // along the straight sides. With radius 10, the point (4, 3) gives -6 and -7, and 36 + 49 = 85
  // is within 100; (2, 2) gives 128 and is cut off. The radius must not exceed half the shorter
  // side, or std::clamp gets its bounds reversed.
  const double du = u - std::clamp(u, radius, length - radius);
  const double dv = v - std::clamp(v, radius, width - radius);
  return du * du + dv * dv <= radius * radius;
}

}  // namespace

// Corners run clockwise as seen, starting with the side of length longSide. The cosine and sine
// are not normalised, so the pair's length scales the card: 0.94 and 0.34 shrink it by a factor of
// about 0.9996.
Quad CardQuad(double cx, double cy, double longSide, double cosine, double sine,
              double proportion) {
  const double u = longSide / 2;
  const double v = longSide / proportion / 2;
  const double su[4] = {-u, u, u, -u};
  const double sv[4] = {-v, -v, v, v};
  Quad q{};
  for (int k = 0; k < 4; ++k) {
    q.corners[k] =
        bizcard_point{cx + cosine * su[k] - sine * sv[k], cy + sine * su[k] + cosine * sv[k]};
  }
  return q;
}

CardScene PaintScene(int width, int height, uint8_t desk, const std::vector<PaintedShape>& shapes,
                     int noise, uint32_t seed) {
  CardScene scene{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  // Unsigned arithmetic wraps, so the same seed repeats the same noise.
  uint32_t state = seed * 2654435761U + 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Whole pixels inside or outside every shape need one sample; edges get 16.
      int sum = 0;
      for (int s = 0; s < 16; ++s) {
        // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel, so pixel x spans x to x + 1
        // and its centre is x + 0.5.
        const double px = x + (s % 4 + 0.5) / 4;
        const double py = y + (s / 4 + 0.5) / 4;
        int level = desk;
        for (const PaintedShape& shape : shapes) {
          if (InsideRounded(shape.quad, shape.radius, px, py)) {
            // No break here: the last shape containing the sample wins, which puts later shapes on
            // top.
            level = shape.level;
          }
        }
        sum += level;
      }
      state = state * 1664525U + 1013904223U;
      // The top byte is folded into -noise to +noise; a noise of 4 takes the remainder by 9, 0 to
      // 8, and subtracts 4.
      const int jitter = noise == 0 ? 0 : static_cast<int>(state >> 24) % (2 * noise + 1) - noise;
      // Adding 8 rounds the mean of 16 samples. A desk of 60 with 4 samples at 220 sums to 1600,
      // giving 100.
      scene.pixels[static_cast<size_t>(y) * width + x] =
          static_cast<uint8_t>(std::clamp((sum + 8) / 16 + jitter, 0, 255));
    }
  }
  return scene;
}

CardScene Blurred(const CardScene& scene, int radius, int passes, int noise, uint32_t seed) {
  const int w = scene.width;
  const int h = scene.height;
  std::vector<int> plane(scene.pixels.begin(), scene.pixels.end());
  std::vector<int> next(plane.size());
  const int taps = 2 * radius + 1;
  for (int pass = 0; pass < passes; ++pass) {
    // Rows then columns, the frame's edge repeated beyond it; sums stay scaled by taps.
    for (int along = 0; along < 2; ++along) {
      const int lines = along == 0 ? h : w;
      const int length = along == 0 ? w : h;
      for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i) {
          int sum = 0;
          for (int d = -radius; d <= radius; ++d) {
            const int j = std::clamp(i + d, 0, length - 1);
            sum += along == 0 ? plane[static_cast<size_t>(line) * w + j]
                              : plane[static_cast<size_t>(j) * w + line];
          }
          const size_t at =
              along == 0 ? static_cast<size_t>(line) * w + i : static_cast<size_t>(i) * w + line;
          // Dividing in each direction keeps values within 0 to 255. At radius 3, a sum of 424
          // becomes (424 + 3) / 7 = 61.
          next[at] = (sum + taps / 2) / taps;
        }
      }
      // The column step must read the finished row step, hence two buffers; after the swap, plane
      // holds the newest result.
      plane.swap(next);
    }
  }
  CardScene out{w, h, std::vector<uint8_t>(scene.pixels.size())};
  uint32_t state = seed * 2654435761U + 1;
  for (size_t i = 0; i < plane.size(); ++i) {
    // Noise comes after the filters, which would otherwise smooth it away.
    state = state * 1664525U + 1013904223U;
    const int jitter = noise == 0 ? 0 : static_cast<int>(state >> 24) % (2 * noise + 1) - noise;
    out.pixels[i] = static_cast<uint8_t>(std::clamp(plane[i] + jitter, 0, 255));
  }
  return out;
}

CardScene Turned(const CardScene& scene, Turn turn) {
  const bool swaps = turn == Turn::kQuarter || turn == Turn::kThreeQuarters;
  CardScene out{swaps ? scene.height : scene.width, swaps ? scene.width : scene.height,
                std::vector<uint8_t>(scene.pixels.size())};
  for (int r = 0; r < scene.height; ++r) {
    for (int c = 0; c < scene.width; ++c) {
      int nr = r;
      int nc = c;
      switch (turn) {
        // The top-left pixel goes to the top-right: row 0, column 0 lands in row 0, column height
        // - 1.
        case Turn::kQuarter:
          nr = c;
          nc = scene.height - 1 - r;
          break;
        case Turn::kHalf:
          nr = scene.height - 1 - r;
          nc = scene.width - 1 - c;
          break;
        case Turn::kThreeQuarters:
          nr = scene.width - 1 - c;
          nc = r;
          break;
        case Turn::kMirror:
          nc = scene.width - 1 - c;
          break;
      }
      out.pixels[static_cast<size_t>(nr) * out.width + nc] =
          scene.pixels[static_cast<size_t>(r) * scene.width + c];
    }
  }
  return out;
}

// Points are continuous, so this subtracts from the full height or width where Turned uses one
// less. In a frame 480 high, the centre of row 0 at 0.5 maps to 479.5, the centre of column 479.
bizcard_point TurnedPoint(const CardScene& before, Turn turn, bizcard_point p) {
  switch (turn) {
    case Turn::kQuarter:
      return bizcard_point{before.height - p.y, p.x};
    case Turn::kHalf:
      return bizcard_point{before.width - p.x, before.height - p.y};
    case Turn::kThreeQuarters:
      return bizcard_point{p.y, before.width - p.x};
    case Turn::kMirror:
      return bizcard_point{before.width - p.x, p.y};
  }
  return p;
}

Quad InLocatorOrder(Quad q) {
  double twice = 0;
  for (int k = 0; k < 4; ++k) {
    const bizcard_point a = q.corners[k];
    const bizcard_point b = q.corners[(k + 1) % 4];
    twice += a.x * b.y - b.x * a.y;
  }
  // A negative sum means anticlockwise as seen. Swapping corners 1 and 3 reverses the direction
  // and keeps corner 0.
  if (twice < 0) {
    std::swap(q.corners[1], q.corners[3]);
  }
  int first = 0;
  for (int k = 1; k < 4; ++k) {
    const auto d = [&](int i) {
      return q.corners[i].x * q.corners[i].x + q.corners[i].y * q.corners[i].y;
    };
    // Squared distances give the same order as distances. On a tie the earlier corner stays first,
    // so the result then depends on the input order.
    if (d(k) < d(first)) {
      first = k;
    }
  }
  Quad out{};
  for (int k = 0; k < 4; ++k) {
    out.corners[k] = q.corners[(first + k) % 4];
  }
  return out;
}

// Only `a` is reordered; `b` must already be in locator order, since corners are matched by index.
double CornerError(const Quad& a, const bizcard_card& b) {
  const Quad ordered = InLocatorOrder(a);
  double worst = 0;
  for (int k = 0; k < 4; ++k) {
    worst = std::max(worst, std::hypot(ordered.corners[k].x - b.corners[k].x,
                                       ordered.corners[k].y - b.corners[k].y));
  }
  return worst;
}

bizcard_status LocateIn(const CardScene& scene, bizcard_locate_result* result,
                        std::vector<bizcard_card>* cards, const bizcard_locate_options* options) {
  // The vector gets its full size before its data pointer is handed over, and the buffer fields
  // are set after the init call so that it cannot overwrite them.
  cards->assign(BIZCARD_MAX_CARDS, bizcard_card{});
  bizcard_locate_result_init(result);
  result->cards = cards->data();
  result->card_capacity = cards->size();
  const bizcard_frame frame = bizcard_packed_frame(scene.pixels.data(), scene.width, scene.height);
  const bizcard_status status = bizcard_locate(&frame, options, result);
  // Shrinking does not reallocate, so result->cards stays valid until the caller next changes or
  // destroys the vector.
  cards->resize(result->cards_written);
  return status;
}

}  // namespace bizcard_test
