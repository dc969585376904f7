// geometry.cpp -- homographies, placements and distances, in double precision
#include "scene/geometry.h"

#include <algorithm>
#include <cmath>

namespace bizcard_eval {

// Maps points between planes with 3 x 3 homographies, turns them between the desk and an object's
// own axes, and measures signed distances to rounded boxes and capsules. The functions keep no
// state and can be called in any order. The box and capsule distances take a point already in the
// shape's own axes, as ToLocal gives it, while the quadrilateral tests need their corners in one
// common plane.
double Length(Point p) {
  return std::sqrt(p.x * p.x + p.y * p.y);
}

// The point must not lie on the line where w is 0, which the map sends to infinity.
Point Apply(const Homography& h, Point p) {
  const auto& m = h.m;
  const double w = m[6] * p.x + m[7] * p.y + m[8];
  return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

Homography Multiply(const Homography& a, const Homography& b) {
  Homography product;
  for (size_t row = 0; row < 3; ++row) {
    for (size_t col = 0; col < 3; ++col) {
      double sum = 0;
      for (size_t k = 0; k < 3; ++k) {
        sum += a.m[row * 3 + k] * b.m[k * 3 + col];
      }
      product.m[row * 3 + col] = sum;
    }
  }
  return product;
}

// Divides the adjugate by the determinant: c0, c1 and c2 are the first row's cofactors, so they
// serve both det and the inverse's first column.
Homography Inverse(const Homography& h) {
  const auto& m = h.m;
  const double c0 = m[4] * m[8] - m[5] * m[7];
  const double c1 = m[5] * m[6] - m[3] * m[8];
  const double c2 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c0 + m[1] * c1 + m[2] * c2;
  if (det == 0) {
    return {};
  }
  Homography inverse;
  auto& r = inverse.m;
  r[0] = c0 / det;
  r[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  r[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  r[3] = c1 / det;
  r[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  r[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  r[6] = c2 / det;
  r[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  r[8] = (m[0] * m[4] - m[1] * m[3]) / det;
  return inverse;
}

double LocalScale(const Homography& h, Point source) {
  const auto& m = h.m;
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  const double w = std::fabs(m[6] * source.x + m[7] * source.y + m[8]);
  // The Jacobian's determinant of a homography is det / w^3.
  return std::sqrt(std::fabs(det)) / (w * std::sqrt(w));
}

// Undoes ToDesk by the transposed rotation, which is its inverse only while cos and sin come from
// one angle.
Point ToLocal(const Placement& placement, Point desk) {
  const Point d = desk - placement.centre;
  return {d.x * placement.cos + d.y * placement.sin, -d.x * placement.sin + d.y * placement.cos};
}

Point ToDesk(const Placement& placement, Point local) {
  return {placement.centre.x + local.x * placement.cos - local.y * placement.sin,
          placement.centre.y + local.x * placement.sin + local.y * placement.cos};
}

// Measures to the box shrunk by r, then takes r off, so r must not exceed hx or hy. With hx = 10,
// hy = 5 and r = 1, the point (12, 8) has q = (3, 4) and lies 5 - 1 = 4 outside.
double RoundedBoxDistance(Point p, double hx, double hy, double r) {
  const double qx = std::fabs(p.x) - (hx - r);
  const double qy = std::fabs(p.y) - (hy - r);
  const double ox = std::max(qx, 0.0);
  const double oy = std::max(qy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

double CapsuleDistance(Point p, Point a, Point b, double r) {
  const Point pa = p - a;
  const Point ba = b - a;
  const double len2 = ba.x * ba.x + ba.y * ba.y;
  // A segment of zero length keeps t at 0, so the shape becomes a disc round a.
  double t = len2 > 0 ? (pa.x * ba.x + pa.y * ba.y) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return Length(pa - ba * t) - r;
}

double SignedArea2(const Quad& quad) {
  double sum = 0;
  for (size_t i = 0; i < 4; ++i) {
    const Point a = quad[i];
    const Point b = quad[(i + 1) % 4];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

namespace {

// Whether the projections of a and b on the normal of one of `edges`' sides fall apart.
bool Separated(const Quad& edges, const Quad& a, const Quad& b) {
  for (size_t i = 0; i < 4; ++i) {
    const Point e = edges[(i + 1) % 4] - edges[i];
    const Point n{-e.y, e.x};
    double amin = 1e300;
    double amax = -1e300;
    double bmin = 1e300;
    double bmax = -1e300;
    for (size_t k = 0; k < 4; ++k) {
      const double pa = a[k].x * n.x + a[k].y * n.y;
      const double pb = b[k].x * n.x + b[k].y * n.y;
      amin = std::min(amin, pa);
      amax = std::max(amax, pa);
      bmin = std::min(bmin, pb);
      bmax = std::max(bmax, pb);
    }
    // The comparisons are strict, so quadrilaterals that merely touch count as overlapping.
    if (amax < bmin || bmax < amin) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool QuadsOverlap(const Quad& a, const Quad& b) {
  return !Separated(a, a, b) && !Separated(b, a, b);
}

bool PointInConvexQuad(const Quad& quad, Point p) {
  // The sign lets either winding work; a point on a side has a zero cross product and counts as
  // inside.
  const double orientation = SignedArea2(quad) >= 0 ? 1.0 : -1.0;
  for (size_t i = 0; i < 4; ++i) {
    const Point a = quad[i];
    const Point b = quad[(i + 1) % 4];
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross * orientation < 0) {
      return false;
    }
  }
  return true;
}

// Corners move by margin, sides by less: a rectangle's corner at (3, 4) from the centroid goes to
// (6, 8) with margin 5, so its sides move 3 and 4.
Quad Grown(const Quad& quad, double margin) {
  Point centre;
  for (const Point& p : quad) {
    centre = centre + p * 0.25;
  }
  Quad grown = quad;
  for (Point& p : grown) {
    const Point d = p - centre;
    const double len = Length(d);
    if (len > 0) {
      p = p + d * (margin / len);
    }
  }
  return grown;
}

}  // namespace bizcard_eval
