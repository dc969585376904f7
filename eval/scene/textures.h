// textures.h -- smooth noise and the desks' surfaces, in desk millimetres
//
// Every function takes the size of a frame pixel on the desk (`mm_per_px`) and fades the
// detail finer than about two pixels to its mean, so that small frames do not alias.
#ifndef BIZCARD_EVAL_SCENE_TEXTURES_H
#define BIZCARD_EVAL_SCENE_TEXTURES_H

#include <cstdint>

#include "scene/geometry.h"
#include "scene/scene.h"

namespace bizcard_eval {

// Smooth value noise on the unit lattice, in [0, 1).
double ValueNoise(uint64_t seed, double x, double y);
// `octaves` octaves of value noise, each half the size and weight of the one before, with
// the ones finer than two pixels (`period_px` for the first) faded; about 0.5 on average.
double Fractal(uint64_t seed, double x, double y, int octaves, double first_period_px);

// How much of detail of `period_mm` a pixel of `mm_per_px` shows: 1 from three pixels a
// period, 0 below one and a half.
double DetailWeight(double period_mm, double mm_per_px);

// Coverage of a line of width `width_mm` at distance `distance_mm` from its middle.
double LineCoverage(double distance_mm, double width_mm, double mm_per_px);

// A shape's coverage of a pixel from its signed distance, both in millimetres.
double EdgeCoverage(double distance_mm, double mm_per_px);

// The desk's grey at desk point `mm`, about `tone` on average.
double DeskGrey(Desk desk, uint64_t seed, double tone, Point mm, double mm_per_px);

}  // namespace bizcard_eval

#endif  // BIZCARD_EVAL_SCENE_TEXTURES_H
