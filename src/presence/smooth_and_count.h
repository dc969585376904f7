// smooth_and_count.h -- presence, step 2: the smoothed plane and the histogram of differences
//
// One sweep over the shrunk plane S writes the smoothed plane M (the 3 x 3 mean of S) and
// counts, for every inner cell of S, the difference between its neighbours above and below
// and the one between its neighbours right and left into a histogram of 256 bins. The course
// dumps M as trivo_smooth.bmp; the histogram goes to the edge threshold (edge_threshold.h).
//
//   SmoothAndCount   M and the histogram of neighbour differences, in one sweep
#ifndef BIZCARD_SMOOTH_AND_COUNT_H
#define BIZCARD_SMOOTH_AND_COUNT_H

#include <cstdint>

namespace bizcard {

// Bins of the histogram of neighbour differences: one for each difference 0..255.
inline constexpr int32_t kHistogramBins = 256;

// M(y, x) = sum of the 3 x 3 cells of S around (y, x) / 9 for the inner cells (the border of
// `smoothed` is not written); histogram bins |S(y-1,x) - S(y+1,x)| and |S(y,x+1) - S(y,x-1)|
// each gain 1 for every inner cell. `histogram` must arrive zeroed. Planes of fewer than
// three rows or columns have no inner cell: nothing is written or counted.
void SmoothAndCount(const uint8_t* shrunk, uint8_t* smoothed, int32_t width, int32_t height,
                    int32_t* histogram);

}  // namespace bizcard

#endif  // BIZCARD_SMOOTH_AND_COUNT_H
