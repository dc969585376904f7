// reduce_places.h -- a frame read once into places, each with the range a shake could give it
//
// A place is a square block of `scale` frame pixels. Its level is 16 times the block's mean
// (motion_tuning.h). Beside it the pass keeps the lowest and highest level the block would
// have if the whole picture were shifted by one pixel across, up or down, or both: a block's
// sum less its first column plus the next block's first column is the block one pixel to the
// right, exactly, and so on for the other sides. A diagonal shift is taken as the sum of its
// two steps. A side beyond the area is left unshifted.
#ifndef BIZCARD_REDUCE_PLACES_H
#define BIZCARD_REDUCE_PLACES_H

#include <cstddef>
#include <cstdint>

#include "../frame_view.h"
#include "../wider_vectors.h"

namespace bizcard {

// The places of an area: columns x rows blocks of scale x scale pixels from its top-left
// corner; the last scale - 1 columns and rows at most are left out.
struct PlaceGrid {
  int32_t columns;
  int32_t rows;
  int32_t scale;      // kBaseScale times a power of two
  int32_t scaleBits;  // log2(scale)
};

PlaceGrid PlaceGridOf(int32_t width, int32_t height);

// The most places any area of a width x height frame is read into: never more than the
// base scale gives the whole frame, nor more than the grid's cap.
size_t MostPlacesWithin(int32_t width, int32_t height);

inline size_t PlaceCount(const PlaceGrid& grid) {
  return static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows);
}

// One frame's places row after row, in units: the level and its shake range, low <= level <=
// high.
struct PlacePlanes {
  uint16_t* level;
  uint16_t* low;
  uint16_t* high;
};

// A row of blocks in units (16 times a pixel's mean): the whole block, and its first and last
// column and row on the same footing, so that a block less its first column plus the next
// one's is the block shifted. For 4 x 4 blocks the units are the plain sums.
struct BlockSums {
  int16_t* sum;
  int16_t* firstColumn;
  int16_t* lastColumn;
  int16_t* firstRow;
  int16_t* lastRow;
};

// Fills entries 0..count-1 of `out` with the sums of the 4 x 4 blocks whose four pixel rows
// start at rows[0..3] (packed bytes); reads exactly 4 * count bytes of each.
using SumBlockRow = void (*)(const uint8_t* const rows[4], size_t count, const BlockSums& out);

// Writes the `count` places (count >= 1) of the row of blocks `here`, whose neighbours are
// `above` and `below` (`here` itself where the area ends: no shift that way).
using FinishPlaceRow = void (*)(const BlockSums& above, const BlockSums& here,
                                const BlockSums& below, size_t count, uint16_t* level,
                                uint16_t* low, uint16_t* high);

struct ReduceKernels {
  SumBlockRow sumBlockRow;
  FinishPlaceRow finishPlaceRow;
};

void SumBlockRowPortable(const uint8_t* const rows[4], size_t count, const BlockSums& out);
// The places from..to - 1 of a row of `count`, as FinishPlaceRow writes them.
void FinishPlacesPortable(const BlockSums& above, const BlockSums& here, const BlockSums& below,
                          size_t count, size_t from, size_t to, uint16_t* level, uint16_t* low,
                          uint16_t* high);
void FinishPlaceRowPortable(const BlockSums& above, const BlockSums& here, const BlockSums& below,
                            size_t count, uint16_t* level, uint16_t* low, uint16_t* high);
#if BIZCARD_AVX2_KERNELS
void SumBlockRowAvx2(const uint8_t* const rows[4], size_t count, const BlockSums& out);
void FinishPlaceRowAvx2(const BlockSums& above, const BlockSums& here, const BlockSums& below,
                        size_t count, uint16_t* level, uint16_t* low, uint16_t* high);
#endif

// Bytes of working memory ReducePlaces needs for `grid`.
size_t ReduceWorkBytes(const PlaceGrid& grid);

// Reads the area of `frame` whose top-left pixel is (left, top) into `out` (PlaceCount entries
// each), with `work` (ReduceWorkBytes, aligned for an int32_t) and the kernels given.
void ReducePlaces(const FrameView& frame, int32_t left, int32_t top, const PlaceGrid& grid,
                  const ReduceKernels& kernels, void* work, const PlacePlanes& out);

}  // namespace bizcard

#endif  // BIZCARD_REDUCE_PLACES_H
