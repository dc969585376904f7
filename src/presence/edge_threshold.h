// edge_threshold.h -- presence, step 3: from the histogram of differences to the threshold
//
// This step reads the histogram of neighbour differences (smooth_and_count.h) and writes
// neither a plane nor a dump. First it asks whether the histogram shows contrast enough to
// hold edges at all; the course gives up when it does not. Then it chooses the edge map's
// threshold T in four steps, each a function of its own so that it can be checked alone:
//   1. ScaleEdgeHistogram: a copy without bins 0 and 255, smoothed five times, divided by
//      (its fifth-largest bin / 120 + 1) and capped at 120;
//   2. TraceTurningPoints: the middles of the plateaus where the scaled histogram turns,
//      between a left end 0 and a right end 255 (peaks at odd places, valleys at even ones);
//   3. MergeTurningPoints: a valley and a neighbouring peak fewer than 10 bins apart or less
//      than 5 apart in height go together, again and again;
//   4. ChooseValley: the most balanced valley, the only valley, or, with no valley, a bin
//      found by SearchPeakFlanks on both sides of the first peak;
// and the chosen bin v becomes T: v + 1, or for a list without a valley its first even entry
// inside the table.
//
//   TestEdgeContrast      too narrow a range or too weak a tail: no edges to find
//   SmoothHistogram       passes of a three-bin mean (step 1)
//   NthLargestBin         the divisor's bin (step 1)
//   ScaleEdgeHistogram    step 1
//   TraceTurningPoints    step 2
//   MergeTurningPoints    step 3
//   SearchPeakFlanks      step 4 for lists without a valley
//   ChooseValley          step 4
//   SelectEdgeThreshold   steps 1 to 4: the bin v
//   ResolveEdgeThreshold  v and T, with the list behind them
// All tables are 256 signed 32-bit bins; nothing is taken from the heap.
#ifndef BIZCARD_EDGE_THRESHOLD_H
#define BIZCARD_EDGE_THRESHOLD_H

#include <cstdint>

#include "smooth_and_count.h"

namespace bizcard {

struct EdgeContrast {
  bool passed;
  int32_t total;   // sum of all bins
  int32_t first;   // lowest non-empty bin of 0..254; -1 with fewer than two non-empty bins
  int32_t last;    // highest non-empty bin above first; -1 likewise
  int32_t t;       // where the strongest 5 % begin; -1 likewise
  int32_t span;    // last - first; -1 likewise
  int32_t needed;  // the lowest bin t may be for the test to pass: first + span / 16; -1 likewise
};

// Passes when the non-empty bins span more than 60 and the strongest 5 % of the differences
// begin at least span / 16 above the lowest non-empty bin (t - first >= span >> 4). Sums are
// taken in 64 bits: the histograms of wide frames pass 2^31 when multiplied by 100.
EdgeContrast TestEdgeContrast(const int32_t* histogram);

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

// Merges close valley-peak pairs of the list in place; returns the new count. The entries
// past the new count keep what merging moved there.
int32_t MergeTurningPoints(const int32_t* scaled, int32_t* points, int32_t count);

struct PeakFlanks {
  int32_t left;   // the bin where the search down from the peak stopped
  int32_t right;  // the bin where the search up from it stopped; 0 when there is none
};

// Searches both flanks of the first peak, points[1], of a list of `count` entries, 2 or 3
// (a list without a valley); may move points[0] and, for 3 entries, points[2]. A list of 2
// ends at its peak: its right flank is 0 and nothing past the list is read or written. The
// look-ahead windows look only at bins 0..255: beyond the table there is no rise.
PeakFlanks SearchPeakFlanks(const int32_t* scaled, int32_t* points, int32_t count);

// The bin chosen from the merged list (may change points[0] and points[2] when count <= 3).
int32_t ChooseValley(const int32_t* scaled, int32_t* points, int32_t count);

// The whole selection. Reads `edge` only; writes all of `scaled`, the list's first `*count`
// entries and `*count`. Entries past the list hold what tracing and merging left there or
// what the caller had: nothing reads them.
int32_t SelectEdgeThreshold(const int32_t* edge, int32_t* scaled, int32_t* points, int32_t* count);

struct EdgeThreshold {
  int32_t selected;                // v, the bin SelectEdgeThreshold chose
  int32_t threshold;               // T, the edge map's threshold
  int32_t pointCount;              // entries of the merged list of turning points
  int32_t points[kHistogramBins];  // the list; past pointCount 0, or what merging moved there
};

// Runs the selection on `histogram` and resolves T: v + 1, except that a list of fewer than
// four entries (no valley) gives its first even entry that is neither 0 nor 255, if any.
EdgeThreshold ResolveEdgeThreshold(const int32_t* histogram);

}  // namespace bizcard

#endif  // BIZCARD_EDGE_THRESHOLD_H
