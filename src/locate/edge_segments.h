// edge_segments.h -- straight pieces of edge in the reduced picture
//
// Cells whose gradient stands out from the picture's are grown, strongest first, into
// regions whose gradients point the same way; each thin region is a segment, fitted by its
// moments. Collinear pieces of one outline's side are then joined into one segment.
#ifndef BIZCARD_EDGE_SEGMENTS_H
#define BIZCARD_EDGE_SEGMENTS_H

#include <cstddef>
#include <cstdint>

#include "locate.h"
#include "reduce_frame.h"

namespace bizcard {

// Cell coordinates: cell (i, j) covers [j, j + 1] x [i, i + 1].
struct Segment {
  Point from;       // the ends, running so that the brighter side is to the right as seen
  Point to;         // (NormalOf(along) points into the brighter side)
  Point along;      // unit vector from `from` to `to`
  double length;    // cells
  double strength;  // mean gradient of its cells
  bool mixed;       // two pieces of one line whose brighter sides differ (AddMixedSides)
};

// The gradient plane (width * height bytes: the gradient in the low 7 bits, a mark for the
// cells a region took in the high one while the regions grow) and room for one region's
// cells (kMaxRegionCells entries, each its row and column).
struct SegmentWork {
  uint8_t* gradient;
  int32_t* region;
};

inline constexpr int32_t kMaxRegionCells = 8192;
inline constexpr int32_t kMaxGradient = 127;
inline constexpr uint8_t kGradientBits = 0x7F;
inline constexpr uint8_t kTakenMark = 0x80;
// Once the segments are found, the same bit marks the inner cells that are edge cells or have
// one above, below, left or right of them.
inline constexpr uint8_t kNearEdgeMark = 0x80;

// Fills work.gradient from the picture and returns the edge threshold (the least gradient an
// edge cell has).
int32_t MeasureGradients(const ReducedPicture& picture, const SegmentWork& work);

// The segments of the picture, longest first, at most `capacity`; returns how many. Leaves
// the near-edge marks in work.gradient.
int32_t FindSegments(const ReducedPicture& picture, const SegmentWork& work, int32_t threshold,
                     Segment* segments, int32_t capacity);

// The Sobel gradient of an inner cell, in grey levels times 4.
void CellGradient(const ReducedPicture& picture, int32_t row, int32_t column, int32_t* gx,
                  int32_t* gy);

}  // namespace bizcard

#endif  // BIZCARD_EDGE_SEGMENTS_H
