// effects.h -- light and the camera's faults on a frame of linear greys (0 black, 1 white)
#ifndef BIZCARD_EVAL_SCENE_EFFECTS_H
#define BIZCARD_EVAL_SCENE_EFFECTS_H

#include <cstdint>
#include <vector>

#include "scene/scene.h"

namespace bizcard_eval {

// Greys of a frame, packed rows, top first.
struct Plane {
  size_t width = 0;
  size_t height = 0;
  std::vector<double> values;
};

// Multiplies by the light: level, gradient, vignette, the lamp's spot.
void ApplyLight(const Lighting& lighting, Plane* plane);
// The lens's own softness, defocus and motion as the lighting asks.
void ApplyBlur(const Lighting& lighting, Plane* plane);
// Exposure, the sensor's noise, clipping and 8-bit rounding; then limited range.
void Expose(const Lighting& lighting, uint64_t seed, const Plane& plane, GreyImage* image);

}  // namespace bizcard_eval

#endif  // BIZCARD_EVAL_SCENE_EFFECTS_H
