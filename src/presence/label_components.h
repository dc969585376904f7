// label_components.h -- 8-connected labelling of the dark cells of an edge map
//
// LabelComponents marks every dark cell (below 128) of the map less a margin of 10 cells,
// obtains its point array once at the final size, then grows each component breadth first
// from its first cell in reading order, using the point array itself as the queue. The
// component array holds one record for every 10 candidates and is never enlarged: a map with
// more components than that gives no set. FreeComponentSet releases what labelling built.
#ifndef BIZCARD_LABEL_COMPONENTS_H
#define BIZCARD_LABEL_COMPONENTS_H

#include <cstdint>

#include "../bizcard_limits.h"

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
  PixelPoint* points;  // into the set's shared array, seed first, in order of growth
  uint8_t rejected;    // 0 on delivery; screening sets it
};

struct ComponentSet {
  int32_t componentCount;  // at least 1 in a delivered set
  int32_t pointCount;      // equals the number of candidates; the point array is full
  Component* components;   // room for pointCount / 10 records, zero-filled
  PixelPoint* points;      // room for pointCount points
};

// Labels the cells below 128 in rows 10..h-11 and columns 10..w-11 of `map` (w x h, stride
// w). Returns a new set, or null: null map; h <= 20; no candidate; a refused allocation; more
// components than pointCount / 10; and, beyond the 16-bit coordinates, w or h above 65536 or a
// candidate block of more than 2^31 - 1 cells (the last three without reading the map).
// After marking, a null result leaves 3 in the candidates not yet taken and 0 in those taken;
// a delivered set leaves every candidate 0 and every other cell as it was.
ComponentSet* LabelComponents(uint8_t* map, int32_t width, int32_t height);

// Releases the point array, then the component array, then the set. Null does nothing.
void FreeComponentSet(ComponentSet* set);

// Heap sizes of a set's arrays, derived from its point count.
inline int32_t ComponentCapacity(int32_t pointCount) {
  return pointCount / 10;
}

}  // namespace bizcard

#endif  // BIZCARD_LABEL_COMPONENTS_H
