// moved_places.h -- the places where something moved: not explained by noise, brightness or
// shake
//
// Both frames' levels are brought to the level halfway between them on the fitted line:
// p' = p * gainPrevious + offsetPrevious, and the same for the current frame with the line
// negated, which is what the line of the swapped frames gives. A place is explained when the
// current level lies within the previous frame's shake range widened by the noise allowance,
// or the previous level within the current frame's: a shift of the picture moves one frame's
// blocks onto the other's, and where it brings in pixels from beyond the area one of the two
// ways still sees it. The rule is the same for the frames swapped. All of it is 16-bit
// integer arithmetic, in vectors of 16 places in the AVX2 build.
#ifndef BIZCARD_MOVED_PLACES_H
#define BIZCARD_MOVED_PLACES_H

#include <cstddef>
#include <cstdint>

#include "../wider_vectors.h"
#include "brightness_fit.h"
#include "reduce_places.h"

namespace bizcard {

// A level v is taken to ((v << kLevelBits) * gain >> 16) + offset, in units; the allowance is
// in units too.
struct ShakeTest {
  uint16_t gainPrevious;
  int16_t offsetPrevious;
  uint16_t gainCurrent;
  int16_t offsetCurrent;
  int16_t allowance;  // noiseFactor noise deviations, at least kMinPlaceNoise's
};

ShakeTest ShakeTestOf(const BrightnessFit& fit, double noiseFactor);

// Marks moved[i] 1 where place i of from..from + count - 1 moved and 0 where not.
using MarkMovedRow = void (*)(const PlacePlanes& previous, const PlacePlanes& current, size_t from,
                              size_t count, const ShakeTest& test, uint8_t* moved);

void MarkMovedRowPortable(const PlacePlanes& previous, const PlacePlanes& current, size_t from,
                          size_t count, const ShakeTest& test, uint8_t* moved);
#if BIZCARD_AVX2_KERNELS
void MarkMovedRowAvx2(const PlacePlanes& previous, const PlacePlanes& current, size_t from,
                      size_t count, const ShakeTest& test, uint8_t* moved);
#endif

// Marks the PlaceCount(grid) places, row by row; returns the runs of marked places along the
// rows.
size_t MarkMovedPlaces(const PlacePlanes& previous, const PlacePlanes& current,
                       const PlaceGrid& grid, const ShakeTest& test, MarkMovedRow kernel,
                       uint8_t* moved);

// The difference of the levels brought together, as grey: 128 where they agree, a grey level
// more or less for each one of difference.
void DrawDifference(const PlacePlanes& previous, const PlacePlanes& current, size_t count,
                    const ShakeTest& test, uint8_t* picture);

}  // namespace bizcard

#endif  // BIZCARD_MOVED_PLACES_H
