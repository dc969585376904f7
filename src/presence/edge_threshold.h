// edge_threshold.h -- choosing the edge threshold from the histogram of neighbour differences
//
// SelectEdgeThreshold runs four steps, each a function of its own here so that it can be
// checked on its own:
//   1. ScaleEdgeHistogram: a copy without bins 0 and 255, smoothed five times, divided by
//      (its fifth-largest bin / 120 + 1) and capped at 120;
//   2. TraceTurningPoints: the middles of the plateaus where the scaled histogram turns,
//      between a left end 0 and a right end 255 (peaks at odd places, valleys at even ones);
//   3. MergeTurningPoints: a valley and a neighbouring peak fewer than 10 bins apart or less
//      than 5 apart in height go together, again and again;
//   4. ChooseValley: the most balanced valley, the only valley, or, with no valley, a bin
//      found by SearchPeakFlanks on both sides of the first peak.
// All tables are 256 signed 32-bit bins; nothing is taken from the heap.
#ifndef BIZCARD_EDGE_THRESHOLD_H
#define BIZCARD_EDGE_THRESHOLD_H

#include <cstdint>

namespace bizcard {

inline constexpr int32_t kHistogramBins = 256;

// `passes` passes of a three-bin mean over the span between the lowest and the highest bin
// holding 2 or more, each followed by a move of the span up by one bin; bin 0 keeps its value.
void SmoothHistogram(int32_t* values, int32_t passes);

// The nth-largest of the 256 values, equal values counted separately; nth 0 counts as 1.
int32_t NthLargestBin(const int32_t* values, int32_t nth);

// Fills all 256 bins of `scaled` from `edge`; returns the divisor used.
int32_t ScaleEdgeHistogram(const int32_t* edge, int32_t* scaled);

// Writes the turning points of `scaled` into `points` (room for 256); returns their count n,
// 2 <= n <= 255.
int32_t TraceTurningPoints(const int32_t* scaled, int32_t* points);

// Merges close valley-peak pairs of the list in place; returns the new count.
int32_t MergeTurningPoints(const int32_t* scaled, int32_t* points, int32_t count);

struct PeakFlanks {
  int32_t left;   // LeftCandidate
  int32_t right;  // RightCandidate
};

// Searches both flanks of the first peak, points[1], of a list of 2 or 3 entries; may move
// points[0] and points[2] (for 2 entries, points[2] is the caller's 0 past the list). The
// look-ahead windows look only at bins 0..255: beyond the table there is no rise.
PeakFlanks SearchPeakFlanks(const int32_t* scaled, int32_t* points);

// The bin chosen from the merged list (may change points[0] and points[2] when count <= 3).
int32_t ChooseValley(const int32_t* scaled, int32_t* points, int32_t count);

// The whole selection. Reads `edge` only; writes `scaled`, the list and `*count`.
int32_t SelectEdgeThreshold(const int32_t* edge, int32_t* scaled, int32_t* points, int32_t* count);

}  // namespace bizcard

#endif  // BIZCARD_EDGE_THRESHOLD_H
