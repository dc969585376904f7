// label_components.h -- presence, step 5: 8-connected labelling of the edge map's dark cells
//
// Reads the edge map (binarize_edges.h) less a margin of 10 cells on every side and writes
// the component set: every connected group of dark cells (below 128) with its bounding box
// and its cells. The map is written too: each labelled cell ends as 0, which the component
// picture (component_map.h) shows. No dump of its own.
//
// LabelComponents marks every dark cell of the block, obtains its point array once at the
// final size, then grows each component breadth first from its first cell in reading order,
// using the point array itself as the queue. The component array holds one record for every
// 10 candidates and is never enlarged: a map with more components than that gives no set.
//
//   LabelComponents    the component set of a map, or null
//   FreeComponentSet   releases what labelling built
//   ComponentCapacity  the records a set holds for its number of cells
#ifndef BIZCARD_LABEL_COMPONENTS_H
#define BIZCARD_LABEL_COMPONENTS_H

#include <cstdint>

#include "../bizcard_limits.h"
#include "screen_failure.h"

namespace bizcard {

inline constexpr uint8_t kCandidateMark = 3;  // a marked candidate not yet taken

struct PixelPoint {
  uint16_t x;  // column
  uint16_t y;  // row
};

struct Component {
  int32_t pixelCount;  // number of its cells and of its points, at least 1
  // Inclusive bounding box; the four bounds stay side by side, read as one box.
  uint16_t left;
  uint16_t top;  // always the seed's row
  uint16_t right;
  uint16_t bottom;
  PixelPoint* points;     // into the set's shared array, seed first, in order of growth
  uint8_t rejected;       // 0 on delivery; screening sets it to 1 when the box fails
  ScreenFailure failure;  // kNone on delivery; screening sets the first condition failed
};

struct ComponentSet {
  int32_t componentCount;  // at least 1 in a delivered set
  int32_t pointCount;      // equals the number of candidates; the point array is full
  Component* components;   // room for ComponentCapacity(pointCount) records, zero-filled
  PixelPoint* points;      // room for pointCount points
};

// Labels the cells below 128 in rows 10..h-11 and columns 10..w-11 of `map` (w x h, stride
// w). Returns a new set, or null: null map; h <= 20; no candidate; a refused allocation; more
// components than pointCount / 10; and, beyond the 16-bit coordinates, w or h above 65536 or a
// candidate block of more than 2^31 - 1 cells (the last three without reading the map).
// After marking, a null result leaves 3 in the candidates not yet taken and 0 in those taken;
// a delivered set leaves every candidate 0 and every other cell as it was. The requests, in
// order: the point array, the component array, the set record; all are given back on null.
// `refused` (may be null) tells whether the null came from a refused request.
ComponentSet* LabelComponents(uint8_t* map, int32_t width, int32_t height, bool* refused = nullptr);

// Releases the point array, then the component array, then the set. Null does nothing.
void FreeComponentSet(ComponentSet* set);

// Component records of a set with `pointCount` cells: one for every 10.
inline int32_t ComponentCapacity(int32_t pointCount) {
  return pointCount / kCellsPerComponent;
}

}  // namespace bizcard

#endif  // BIZCARD_LABEL_COMPONENTS_H
