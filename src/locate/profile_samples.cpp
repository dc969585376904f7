// profile_samples.cpp -- a profile across a side, sample by sample
#include "profile_samples.h"

namespace bizcard {

void FillProfilePortable(const FrameView& frame, const ProfileLine& line, double* profile) {
  for (int32_t i = 0; i < line.samples; ++i) {
    const Point p = ProfileCentre(line, i);
    profile[i] = SampleAt(frame, p - line.shift) + SampleAt(frame, p + line.shift);
  }
}

}  // namespace bizcard
