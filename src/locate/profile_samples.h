// profile_samples.h -- the frame's brightness sampled along a line across an outline's side
//
// A profile's sample i is the sum of the frame's brightness at two points, either way along
// the side from the line across it; the step search (fit_sides.cpp) reads thousands of them
// a frame. Both builds give the same doubles: each operation is the same, in the same order.
#ifndef BIZCARD_PROFILE_SAMPLES_H
#define BIZCARD_PROFILE_SAMPLES_H

#include <algorithm>
#include <cstdint>

#include "../frame_view.h"
#include "../wider_vectors.h"
#include "locate.h"
#include "plane_geometry.h"

namespace bizcard {

// Sample i lies at base + (first + i * spacing) * inward, its two points `shift` before and
// after it.
struct ProfileLine {
  Point base;
  Point inward;
  Point shift;
  double first;
  double spacing;
  int32_t samples;
};

inline Point ProfileCentre(const ProfileLine& line, int32_t i) {
  return line.base + (line.first + i * line.spacing) * line.inward;
}

// True when the four pixel centres around (x, y) lie inside the frame.
inline bool IsSampleInside(const FrameView& f, Point p) {
  const double fx = p.x - 0.5;
  const double fy = p.y - 0.5;
  return fx >= 0 && fy >= 0 && fx <= f.width - 1 && fy <= f.height - 1;
}

// The frame's brightness at (x, y), a point IsSampleInside takes, interpolated between the
// four nearest pixel centres.
inline double SampleAt(const FrameView& f, Point p) {
  const double fx = p.x - 0.5;
  const double fy = p.y - 0.5;
  auto column = static_cast<int32_t>(fx);
  auto row = static_cast<int32_t>(fy);
  column = std::min(column, f.width - 2);
  row = std::min(row, f.height - 2);
  const double ax = fx - column;
  const double ay = fy - row;
  const uint8_t* top = RowAt(f, static_cast<size_t>(row)) + column * f.step;
  const uint8_t* bottom = top + f.stride;
  const double upper = top[0] + ax * (top[f.step] - top[0]);
  const double lower = bottom[0] + ax * (bottom[f.step] - bottom[0]);
  return upper + ay * (lower - upper);
}

// Fills profile[0 .. samples - 1] for a line whose every sample IsSampleInside takes.
using FillProfile = void (*)(const FrameView& frame, const ProfileLine& line, double* profile);

void FillProfilePortable(const FrameView& frame, const ProfileLine& line, double* profile);
#if BIZCARD_AVX2_KERNELS
void FillProfileAvx2(const FrameView& frame, const ProfileLine& line, double* profile);
#endif

}  // namespace bizcard

#endif  // BIZCARD_PROFILE_SAMPLES_H
