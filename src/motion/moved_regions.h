// moved_regions.h -- moved places joined into regions, the small ones dropped, largest first
//
// Places at most kRegionJoinGap unmoved places apart, along a row, a column or a diagonal,
// belong to one region. The marks are read as runs along each row; runs within that reach of
// a run in the rows above or before it in its row are joined (union-find, the earlier run the
// root), and each region's places and bounding box are added up at its root.
#ifndef BIZCARD_MOVED_REGIONS_H
#define BIZCARD_MOVED_REGIONS_H

#include <cstddef>
#include <cstdint>

#include "motion.h"
#include "reduce_places.h"

namespace bizcard {

// The regions kept, in places: at most kMaxMotionRegions, largest first, the last holding
// every region past the room as well.
struct RegionList {
  int32_t count;
  MotionRegion boxes[kMaxMotionRegions];  // in places, right and bottom one past the last
  size_t keptPlaces;                      // places in the regions kept
};

// Bytes of working memory for `runs` runs of moved places.
size_t RegionWorkBytes(size_t runs);

// Joins the marks of `moved` (PlaceCount(grid) bytes, 1 for moved, with `runs` runs along the
// rows) into regions; keeps those of at least minPlaces places. With `picture` (PlaceCount
// bytes, or null) it draws the regions kept in white and the places dropped in grey.
void GatherRegions(const uint8_t* moved, const PlaceGrid& grid, size_t runs, double minPlaces,
                   void* work, RegionList* regions, uint8_t* picture);

}  // namespace bizcard

#endif  // BIZCARD_MOVED_REGIONS_H
