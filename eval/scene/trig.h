// trig.h -- sine and cosine from a polynomial, so that angles turn out alike everywhere
#ifndef BIZCARD_EVAL_SCENE_TRIG_H
#define BIZCARD_EVAL_SCENE_TRIG_H

namespace bizcard_eval {

inline constexpr double kPi = 3.14159265358979323846;

struct SinCos {
  double sin;
  double cos;
};

// Sine and cosine of `radians`, within a few units in the last place for |radians| < 1e6.
SinCos SinCosOf(double radians);

inline SinCos SinCosDegrees(double degrees) {
  return SinCosOf(degrees * (kPi / 180.0));
}

}  // namespace bizcard_eval

#endif  // BIZCARD_EVAL_SCENE_TRIG_H
