// presence_detector.h -- the steps of the card-presence detector, in the order they run
//
//   ShrinkBand            sample every fourth pixel of the band, from frame column 1
//   SmoothAndCount        3 x 3 mean of the shrunk plane and, in the same sweep, the histogram
//                         of the differences above/below and right/left of each inner cell
//   TestEdgeContrast      give up on histograms of too narrow a range or too weak a tail
//   ResolveEdgeThreshold  T from SelectEdgeThreshold, with the even-entry rule for short lists
//   BinarizeEdges         edge map (edges 0 on 255) over the shrunk plane's inner cells
//   (LabelComponents)     label_components.h
//   ScreenComponents      accept components of moderate size, proportion and fill
//   DrawComponentMap      picture of the accepted boxes on the copied edge map
// and the two areas they share, BoxArea and InnerArea. Every cross-multiplication is done in
// 64 bits: on wide frames the sums and products pass 2^31.
#ifndef BIZCARD_PRESENCE_DETECTOR_H
#define BIZCARD_PRESENCE_DETECTOR_H

#include <cstdint>

#include "../diag/dump_target.h"
#include "../geometry.h"
#include "edge_threshold.h"
#include "label_components.h"

namespace bizcard {

// S(r, c) = frame pixel (B + 4r, 1 + 4c) while 1 + 4c < W, for r = 0..234.
void ShrinkBand(const uint8_t* frame, const FrameGeometry& geometry, uint8_t* shrunk);

// M(y, x) = sum of the 3 x 3 cells of S around (y, x) / 9 for the inner cells (the border of
// `smoothed` is not written); histogram bins |S(y-1,x) - S(y+1,x)| and |S(y,x+1) - S(y,x-1)|
// each gain 1 for every inner cell. `histogram` must arrive zeroed.
void SmoothAndCount(const uint8_t* shrunk, uint8_t* smoothed, int32_t width, int32_t height,
                    int32_t* histogram);

struct EdgeContrast {
  bool passed;
  int32_t total;  // sum of all bins
  int32_t first;  // lowest non-empty bin of 0..254; -1 with fewer than two non-empty bins
  int32_t last;   // highest non-empty bin above first; -1 likewise
  int32_t t;      // where the strongest 5 % begin; -1 likewise
  int32_t span;   // last - first; -1 likewise
};

EdgeContrast TestEdgeContrast(const int32_t* histogram);

struct EdgeThreshold {
  int32_t selected;   // v
  int32_t threshold;  // T
};

// Zeroes the tables and the count, runs the selection and resolves T.
EdgeThreshold ResolveEdgeThreshold(const int32_t* histogram, int32_t* scaled, int32_t* points,
                                   int32_t* count);

// S(y, x) = 255 when ((|M(y+1,x) - M(y-1,x)| + |M(y,x+1) - M(y,x-1)|) >> 1) < T, else 0, for
// the inner cells; the shrunk plane's border keeps its sampled values.
void BinarizeEdges(const uint8_t* smoothed, uint8_t* shrunk, int32_t width, int32_t height,
                   int32_t threshold);

// (bottom - top) * (right - left); null gives 0.
int32_t BoxArea(const Component* box);

// (w - 20) * (h - 20).
int64_t InnerArea(int32_t width, int32_t height);

enum class ScreenResult : uint8_t {
  kInnerAreaTooSmall,
  kNoComponents,
  kNoneAccepted,
  kAccepted,
};

struct Screening {
  ScreenResult result;
  int64_t innerArea;
  int32_t acceptedCount;
  int64_t acceptedArea;
};

// Sets the rejected flag of every component that fails a condition.
Screening ScreenComponents(ComponentSet* set, int32_t width, int32_t height);

// 1 when the accepted boxes cover at least 5 % of the inner area: 100 * accepted >= 5 * inner.
int32_t PresenceVerdict(int64_t acceptedArea, int64_t innerArea);

// Draws the component picture and dumps it as trivo_cca.bmp. Returns false, dumping nothing,
// when its memory cannot be obtained.
bool DrawComponentMap(const ComponentSet& set, const uint8_t* edges, int32_t width, int32_t height,
                      const DumpTarget& dumps);

// The picture alone, into `map` (w x h), for callers that bring their own memory.
void PaintComponentMap(const ComponentSet& set, const uint8_t* edges, int32_t width, int32_t height,
                       uint8_t* map);

}  // namespace bizcard

#endif  // BIZCARD_PRESENCE_DETECTOR_H
