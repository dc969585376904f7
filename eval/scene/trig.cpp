// trig.cpp -- quadrant reduction and Taylor polynomials on [-pi/4, pi/4]
#include "scene/trig.h"

#include <cmath>

namespace bizcard_eval {
namespace {

// pi/2 in two parts, so that x - k pi/2 loses nothing for the k of a scene's angles.
constexpr double kHalfPiHigh = 1.5707963267341256;
constexpr double kHalfPiLow = 6.077100506506192e-11;
constexpr double kTwoOverPi = 0.63661977236758134;

double SinPoly(double r) {
  const double r2 = r * r;
  // r - r^3/3! + r^5/5! - ... to r^15: below 1e-17 on [-pi/4, pi/4].
  double p = -1.0 / 1307674368000.0;
  p = p * r2 + 1.0 / 6227020800.0;
  p = p * r2 - 1.0 / 39916800.0;
  p = p * r2 + 1.0 / 362880.0;
  p = p * r2 - 1.0 / 5040.0;
  p = p * r2 + 1.0 / 120.0;
  p = p * r2 - 1.0 / 6.0;
  return r + r * r2 * p;
}

double CosPoly(double r) {
  const double r2 = r * r;
  double p = 1.0 / 20922789888000.0;
  p = p * r2 - 1.0 / 87178291200.0;
  p = p * r2 + 1.0 / 479001600.0;
  p = p * r2 - 1.0 / 3628800.0;
  p = p * r2 + 1.0 / 40320.0;
  p = p * r2 - 1.0 / 720.0;
  p = p * r2 + 1.0 / 24.0;
  p = p * r2 - 0.5;
  return 1.0 + r2 * p;
}

}  // namespace

SinCos SinCosOf(double radians) {
  const double k = std::floor(radians * kTwoOverPi + 0.5);
  const double r = (radians - k * kHalfPiHigh) - k * kHalfPiLow;
  const double s = SinPoly(r);
  const double c = CosPoly(r);
  const auto quadrant = static_cast<long long>(k) & 3;
  switch (quadrant) {
    case 0:
      return {s, c};
    case 1:
      return {c, -s};
    case 2:
      return {-s, -c};
    default:
      return {-c, s};
  }
}

}  // namespace bizcard_eval
