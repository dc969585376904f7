// plane_geometry.h -- points, lines and four-sided outlines in the plane, for the locator
//
// Plain double arithmetic, each operation rounded alone, and std::sqrt (correctly rounded
// everywhere): no function here gives different bits on different builds.
#ifndef BIZCARD_PLANE_GEOMETRY_H
#define BIZCARD_PLANE_GEOMETRY_H

#include <cmath>

#include "locate.h"

namespace bizcard {

inline Point operator+(Point a, Point b) {
  return Point{a.x + b.x, a.y + b.y};
}
inline Point operator-(Point a, Point b) {
  return Point{a.x - b.x, a.y - b.y};
}
inline Point operator*(double k, Point a) {
  return Point{k * a.x, k * a.y};
}
inline double Dot(Point a, Point b) {
  return a.x * b.x + a.y * b.y;
}
// Positive when b turns clockwise from a as seen on a screen (y down).
inline double Cross(Point a, Point b) {
  return a.x * b.y - a.y * b.x;
}
inline double Length(Point a) {
  return std::sqrt(Dot(a, a));
}
inline double Distance(Point a, Point b) {
  return Length(a - b);
}

// A line through `origin` along the unit vector `along`.
struct Line {
  Point origin;
  Point along;
};

// The unit vector turned a quarter clockwise as seen (y down): the line's normal.
inline Point NormalOf(Point along) {
  return Point{-along.y, along.x};
}

// Signed distance of `p` from `line`, positive on the side its normal points to.
inline double SignedDistance(const Line& line, Point p) {
  return Dot(p - line.origin, NormalOf(line.along));
}

// Where two lines cross; false when they are nearly parallel.
inline bool Intersect(const Line& a, const Line& b, Point* at) {
  const double denominator = Cross(a.along, b.along);
  if (std::fabs(denominator) < 1e-9) {
    return false;
  }
  const double t = Cross(b.origin - a.origin, b.along) / denominator;
  *at = a.origin + t * a.along;
  return true;
}

// Twice the signed area of a polygon of `n` corners: positive when they run clockwise as seen.
inline double TwiceArea(const Point* corners, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const Point a = corners[i];
    const Point b = corners[(i + 1) % n];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

// True when the four corners make a convex outline running clockwise as seen.
inline bool IsConvexClockwise(const Point corners[4]) {
  for (int i = 0; i < 4; ++i) {
    const Point a = corners[i];
    const Point b = corners[(i + 1) % 4];
    const Point c = corners[(i + 2) % 4];
    if (Cross(b - a, c - b) <= 0) {
      return false;
    }
  }
  return true;
}

// Puts four corners clockwise as seen, starting at the one nearest (0, 0) (the first of
// equals in their present order).
inline void OrderCorners(Point corners[4]) {
  if (TwiceArea(corners, 4) < 0) {
    const Point second = corners[1];
    corners[1] = corners[3];
    corners[3] = second;
  }
  int first = 0;
  double nearest = Dot(corners[0], corners[0]);
  for (int i = 1; i < 4; ++i) {
    const double d = Dot(corners[i], corners[i]);
    if (d < nearest) {
      nearest = d;
      first = i;
    }
  }
  Point turned[4];
  for (int i = 0; i < 4; ++i) {
    turned[i] = corners[(first + i) % 4];
  }
  for (int i = 0; i < 4; ++i) {
    corners[i] = turned[i];
  }
}

// True when `p` lies inside the convex clockwise outline (on its edge counts as inside).
inline bool IsInsideConvex(const Point corners[4], Point p) {
  for (int i = 0; i < 4; ++i) {
    if (Cross(corners[(i + 1) % 4] - corners[i], p - corners[i]) < 0) {
      return false;
    }
  }
  return true;
}

// The area two convex clockwise outlines share: `a` clipped by each side of `b` in turn.
inline double SharedArea(const Point a[4], const Point b[4]) {
  constexpr int kMaxClipped = 12;
  Point polygon[kMaxClipped];
  int count = 4;
  for (int i = 0; i < 4; ++i) {
    polygon[i] = a[i];
  }
  for (int side = 0; side < 4 && count > 0; ++side) {
    const Point from = b[side];
    const Point to = b[(side + 1) % 4];
    Point clipped[kMaxClipped];
    int kept = 0;
    for (int i = 0; i < count && kept + 2 <= kMaxClipped; ++i) {
      const Point p = polygon[i];
      const Point q = polygon[(i + 1) % count];
      const double dp = Cross(to - from, p - from);
      const double dq = Cross(to - from, q - from);
      if (dp >= 0) {
        clipped[kept++] = p;
      }
      if ((dp >= 0) != (dq >= 0)) {
        const double t = dp / (dp - dq);
        clipped[kept++] = p + t * (q - p);
      }
    }
    count = kept;
    for (int i = 0; i < count; ++i) {
      polygon[i] = clipped[i];
    }
  }
  return count < 3 ? 0.0 : 0.5 * TwiceArea(polygon, count);
}

}  // namespace bizcard

#endif  // BIZCARD_PLANE_GEOMETRY_H
