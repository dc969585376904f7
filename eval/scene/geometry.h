// geometry.h -- points, the desk-to-frame homography, placements and signed distances
//
// Two planes: the desk, in millimetres (x right, y down, as the camera sees it), and the
// frame, in pixels (x right, y down, the frame covering [0, W] x [0, H]). A homography maps
// the first onto the second; it never mirrors, so an outline clockwise on the desk stays
// clockwise on the screen.
#ifndef BIZCARD_EVAL_SCENE_GEOMETRY_H
#define BIZCARD_EVAL_SCENE_GEOMETRY_H

#include <array>
#include <cstddef>

namespace bizcard_eval {

struct Point {
  double x = 0;
  double y = 0;
};

inline Point operator+(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}
inline Point operator-(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}
inline Point operator*(Point a, double k) {
  return {a.x * k, a.y * k};
}
double Length(Point p);

// Row-major 3 x 3: (x, y, 1) maps to (m0 x + m1 y + m2, m3 x + m4 y + m5) / (m6 x + m7 y + m8).
struct Homography {
  std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

Point Apply(const Homography& h, Point p);
Homography Multiply(const Homography& a, const Homography& b);  // a after b
// The inverse; a singular matrix gives the identity (no scene builds one).
Homography Inverse(const Homography& h);
// Lengths on the target plane per unit length on the source plane near `source`: the
// square root of the mapping's local area factor.
double LocalScale(const Homography& h, Point source);

// Where an object lies on the desk: its centre and its turn (the cosine and sine of the
// angle from the desk's x axis to the object's own x axis, clockwise on the screen).
struct Placement {
  Point centre;
  double cos = 1;
  double sin = 0;
};

Point ToLocal(const Placement& placement, Point desk);
Point ToDesk(const Placement& placement, Point local);

// Signed distances in the shape's own units: negative inside, positive outside.
// A rectangle of half sides (hx, hy) centred on the origin with corners rounded by r.
double RoundedBoxDistance(Point p, double hx, double hy, double r);
// A segment from a to b thickened by r.
double CapsuleDistance(Point p, Point a, Point b, double r);

using Quad = std::array<Point, 4>;

// Twice the signed area: positive when the points run clockwise on the screen (y down).
double SignedArea2(const Quad& quad);
// Whether two convex quadrilaterals overlap (separating axes).
bool QuadsOverlap(const Quad& a, const Quad& b);
bool PointInConvexQuad(const Quad& quad, Point p);
// A quadrilateral grown outward from its centroid by `margin` along each corner's direction.
Quad Grown(const Quad& quad, double margin);

}  // namespace bizcard_eval

#endif  // BIZCARD_EVAL_SCENE_GEOMETRY_H
