// card_outline.cpp -- the order rule, convexity and corner distances of four-cornered cards
#include "read/card_outline.h"

#include <cmath>
#include <cstddef>

namespace bizcard_tool {
namespace {

constexpr size_t kCorners = 4;

// The z component of (b - a) x (c - b): positive where the outline turns clockwise as seen
// on a screen, whose y axis points down.
double Turn(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c) {
  return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

double Distance(const OutlinePoint& a, const OutlinePoint& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

bool PutInOrderRule(Corners& corners) {
  int clockwise = 0;
  int counter = 0;
  for (size_t i = 0; i < kCorners; ++i) {
    const double turn = Turn(corners[i], corners[(i + 1) % kCorners], corners[(i + 2) % kCorners]);
    clockwise += turn > 0 ? 1 : 0;
    counter += turn < 0 ? 1 : 0;
  }
  // Four turns the same way make a convex outline; a zero or a mix does not.
  if (clockwise != 4 && counter != 4) {
    return false;
  }
  OutlinePoint ordered[kCorners];
  for (size_t i = 0; i < kCorners; ++i) {
    ordered[i] = corners[clockwise == 4 ? i : (kCorners - i) % kCorners];
  }
  size_t first = 0;
  for (size_t i = 1; i < kCorners; ++i) {
    const double near = ordered[i].x * ordered[i].x + ordered[i].y * ordered[i].y;
    const double best = ordered[first].x * ordered[first].x + ordered[first].y * ordered[first].y;
    first = near < best ? i : first;
  }
  for (size_t i = 0; i < kCorners; ++i) {
    corners[i] = ordered[(first + i) % kCorners];
  }
  return true;
}

double Diagonal(const Corners& corners) {
  return (Distance(corners[0], corners[2]) + Distance(corners[1], corners[3])) / 2;
}

double MeanCornerDistance(const Corners& a, const Corners& b) {
  double least = -1;
  for (size_t shift = 0; shift < kCorners; ++shift) {
    double sum = 0;
    for (size_t i = 0; i < kCorners; ++i) {
      sum += Distance(a[i], b[(i + shift) % kCorners]);
    }
    least = least < 0 || sum < least ? sum : least;
  }
  return least / static_cast<double>(kCorners);
}

}  // namespace bizcard_tool
