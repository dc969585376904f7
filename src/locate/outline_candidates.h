// outline_candidates.h -- four-sided outlines joined from segments that meet at corners
//
// Every segment is a side twice: as it runs (the card brighter than its surroundings) and
// reversed (darker). Two sides make a corner when the first ends where the second starts,
// turning clockwise; four corners in a ring are an outline. Three sides in a row whose first
// and last run opposite ways are an outline too, its fourth side hidden (beyond the frame's
// edge, under a hand) and placed where a card of the common proportion would end.
#ifndef BIZCARD_OUTLINE_CANDIDATES_H
#define BIZCARD_OUTLINE_CANDIDATES_H

#include <cstdint>

#include "edge_segments.h"
#include "locate.h"

namespace bizcard {

struct Outline {
  Point corners[4];      // cells, clockwise as seen; side k runs from corner k to corner k + 1
  int8_t polarity[4];    // per side: +1 inside brighter, -1 darker, 0 either (a mixed side,
                         // or the hidden side of a row of three, placed)
  double coarseSupport;  // share of the sides' length with edge cells along it
  double rank;           // the support, less for the perimeter outside the picture and where
                         // the sides' edges run on past the corners: the order measured in
  double seenDepth;      // a row of three's: how far from the middle side the others were seen
                         // (at least 1); 0 for a ring of four
};

// Room for the corners found between the segments, kMaxCorners entries.
struct Corner {
  int16_t first;  // oriented side: segment * 2 (+1 when reversed)
  int16_t second;
  Point at;  // where their lines cross, cells
};

struct OutlineLimits {
  double minArea;  // cells
  double maxArea;
  double minProportion;
  double maxProportion;
};

// The best outline turned away for its size or proportion, for telling why nothing was found.
struct RejectedShape {
  double coarseSupport;
  LocateMiss miss;  // kNone while none was turned away
};

// Appends to the `count` segments, up to `capacity`, a mixed side for each two that run along
// one line end to end with their brighter sides opposite; returns the new count.
int32_t AddMixedSides(Segment* segments, int32_t count, int32_t capacity);

// Fills `outlines` with up to `capacity` outlines of a card's size and proportion (the
// candidates) and returns how many; the best of the others goes into `rejected`. Sides are
// weighed by the near-edge marks FindSegments left in `gradient`.
int32_t FindOutlines(const Segment* segments, int32_t segmentCount, const ReducedPicture& picture,
                     const uint8_t* gradient, int32_t threshold, const OutlineLimits& limits,
                     Corner* corners, Outline* outlines, int32_t capacity, RejectedShape* rejected);

// For an outline with a hidden side (three in a row), looks for the fourth side's edge
// across the proportions `limits` allow, by the gradient plane's near-edge marks, and moves the
// side there when one runs along most of it: a card whose corner went unseen still shows its fourth
// side.
void SeekHiddenSide(Outline* outline, const ReducedPicture& picture, const uint8_t* gradient,
                    const OutlineLimits& limits);

}  // namespace bizcard

#endif  // BIZCARD_OUTLINE_CANDIDATES_H
