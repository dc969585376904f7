// brightness_fit.h -- the gain and offset between two frames, and the noise that is left
//
// Fitted on a lattice of places as the difference d = q - p of the two levels against their
// sum s = p + q: d = offset + slope * s / 2. Taken against the sum, not either level, the fit
// of the frames swapped is the same line negated, exactly, so that the test built on it treats
// both frames alike. The places are grouped in bands of their sum, and the first line is the
// one through one or two bands' medians (within the gain's bounds) that the most places agree
// with: a small card on a plain desk then still shows a change of gain, and a hand, whose
// places pair levels of two things, proposes lines too steep or too few agree with. Least
// squares on the places the line explains then refine it. The noise
// is read from the lowest quarter of what the line leaves, which motion and shaken texture
// leave clean while they cover less than three quarters of the places, and only from the half
// of the places whose shake ranges are the narrowest: where the picture is plain a shake
// changes nothing, and what differs there is noise. It is read once more on the places the
// line explains, within kInlierSigmas of that first reading, so that the places that moved
// no longer count.
#ifndef BIZCARD_BRIGHTNESS_FIT_H
#define BIZCARD_BRIGHTNESS_FIT_H

#include <cstddef>
#include <cstdint>

#include "reduce_places.h"

namespace bizcard {

struct BrightnessFit {
  double offset;     // units: the difference where both levels are 0
  double slope;      // of the difference on the mean level (p + q) / 2
  double meanLevel;  // the mean of (p + q) / 2 over the lattice, units
  double noise;      // the standard deviation of a place's difference beyond the line, units
};

// Bytes of working memory FitBrightness needs for `grid`.
size_t FitWorkBytes(const PlaceGrid& grid);

// Fits the levels of `previous` and `current` (PlaceCount entries each) with `work`
// (FitWorkBytes, aligned for a uint32_t).
BrightnessFit FitBrightness(const PlacePlanes& previous, const PlacePlanes& current,
                            const PlaceGrid& grid, void* work);

// The current frame's contrast over the previous's, from the slope.
double GainOf(const BrightnessFit& fit);
// How much brighter the current frame is at the mean level, units.
double ShiftOf(const BrightnessFit& fit);

}  // namespace bizcard

#endif  // BIZCARD_BRIGHTNESS_FIT_H
