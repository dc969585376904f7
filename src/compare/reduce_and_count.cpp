// reduce_and_count.cpp -- the comparison's one pass down both bands
//
// Every 4 x 4 block of a band becomes a cell of its block-mean plane, every inner cell of a
// block-mean plane becomes the mean of its eight neighbours in the smoothed plane, and every
// place of the window compares the horizontal gradients of the two smoothed planes. A smoothed
// row needs only the block-mean rows above, at and below it, and a counted row only its own
// smoothed row, so the pass goes down the bands a block row at a time: block row g of both
// frames, then smoothed row g - 1 of both, then the count of row g - 1. Each step reads rows
// written a moment before, still in the cache, and the frames are read once. Every row of the
// four planes is written in full, zeros included, so the planes need no clearing first.
#include <cstring>

#include "../bizcard_limits.h"
#include "../cpu_features.h"
#include "reduced_planes.h"
#include "row_kernels.h"

namespace bizcard {
namespace {

inline constexpr size_t kBlockRows = (kBandRows - 1) >> 2;  // 234: one fewer than the planes

// The fastest build of each step that this CPU runs (and this thread allows).
RowKernels PickRowKernels() {
#if BIZCARD_AVX2_KERNELS
  if (CpuHasAvx2()) {
    return RowKernels{BlockRowMeansAvx2, SmoothNeighboursAvx2, CountGradientChangesAvx2};
  }
#endif
  return RowKernels{BlockRowMeansPortable, SmoothNeighboursPortable, CountGradientChangesPortable};
}

size_t CountBlockColumns(int32_t frameWidth) {
  // A block starting at column 1 + 4c is taken while its start is left of W - 4, which gives
  // w - 1 blocks for every W >= 2 (and none for W <= 5).
  if (frameWidth <= 5) {
    return 0;
  }
  return static_cast<size_t>(frameWidth - 2) / 4;
}

// What the pass needs to know about the planes, the bands and the window.
struct Pass {
  RowKernels kernels;
  const FrameView* frame[2];  // current and previous
  size_t bandTop;             // B
  uint8_t* gather;            // four packed rows of the block columns, for stepped frames
  size_t blockColumns;        // w - 1, or 0 for W <= 5
  size_t width;               // w
  size_t height;              // h
  uint8_t* plane[4];
  size_t firstColumn;  // the window's columns: firstColumn .. firstColumn + places - 1
  size_t places;       // 0 when the window is empty
};

// Frame row `row` from column 1 (frame column 0 is never read).
const uint8_t* BandRow(const FrameView& frame, size_t row) {
  return RowAt(frame, row) + frame.step;
}

// The block means of block row y of one frame into `means`.
void AverageBlockRow(const Pass& pass, const FrameView& frame, size_t y, uint8_t* means) {
  const size_t firstRow = pass.bandTop + static_cast<size_t>(kCellSide) * y;
  if (HasPackedRows(frame)) {
    const uint8_t* top = BandRow(frame, firstRow);
    const uint8_t* next = y + 1 < kBlockRows ? BandRow(frame, firstRow + kCellSide) : nullptr;
    pass.kernels.blockRowMeans(top, next, frame.stride, pass.blockColumns, means);
    return;
  }
  // Pixels a step apart: the four rows are gathered packed first.
  const size_t bytes = static_cast<size_t>(kCellSide) * pass.blockColumns;
  const auto step = static_cast<size_t>(frame.step);
  for (size_t r = 0; r < static_cast<size_t>(kCellSide); ++r) {
    const uint8_t* from = BandRow(frame, firstRow + r);
    uint8_t* to = pass.gather + r * bytes;
    for (size_t x = 0; x < bytes; ++x) {
      to[x] = from[x * step];
    }
  }
  pass.kernels.blockRowMeans(pass.gather, nullptr, static_cast<ptrdiff_t>(bytes), pass.blockColumns,
                             means);
}

// Block-mean row y of both planes; rows past the last block row and columns past the last
// block are 0.
void AverageRow(const Pass& pass, size_t y) {
  const size_t blocks = y < kBlockRows ? pass.blockColumns : 0;
  for (size_t k = 0; k < 2; ++k) {
    uint8_t* means = pass.plane[k] + y * pass.width;
    if (blocks > 0) {
      AverageBlockRow(pass, *pass.frame[k], y, means);
    }
    std::memset(means + blocks, 0, pass.width - blocks);
  }
}

// Smoothed rows y .. y + rows - 1 of both planes, inner rows, from block-mean rows y - 1 ..
// y + rows; their first and last cells are 0, and so is every cell when w < 3.
void SmoothRows(const Pass& pass, size_t y, size_t rows) {
  const size_t w = pass.width;
  for (size_t k = 0; k < 2; ++k) {
    uint8_t* smoothed = pass.plane[2 + k] + y * w;
    if (w < 3) {
      std::memset(smoothed, 0, rows * w);
      continue;
    }
    pass.kernels.smoothNeighbours(pass.plane[k] + y * w + 1, w, smoothed + 1, w - 2, rows);
    for (size_t r = 0; r < rows; ++r) {
      smoothed[r * w] = 0;
      smoothed[r * w + w - 1] = 0;
    }
  }
}

// The first and the last smoothed row are 0.
void ClearSmoothedRow(const Pass& pass, size_t y) {
  for (size_t k = 2; k < 4; ++k) {
    std::memset(pass.plane[k] + y * pass.width, 0, pass.width);
  }
}

// The changed places of smoothed row y; none outside the window's rows.
uint32_t CountRow(const Pass& pass, size_t y) {
  const size_t margin = kCompareWindowMargin;
  if (pass.places == 0 || y < margin || y + margin >= pass.height) {
    return 0;
  }
  // a[i] and b[i] are the cells left of place i; a[i + 1] and b[i + 1] the places.
  const size_t at = y * pass.width + pass.firstColumn - 1;
  return pass.kernels.countGradientChanges(pass.plane[2] + at, pass.plane[3] + at, pass.places);
}

}  // namespace

size_t GatherBytes(const FrameGeometry& geometry) {
  return static_cast<size_t>(kCellSide) * static_cast<size_t>(kCellSide) *
         CountBlockColumns(geometry.frameWidth);
}

GradientCount ReduceAndCount(const FrameView& current, const FrameView& previous,
                             const FrameGeometry& geometry, int32_t firstColumn,
                             const ReducedPlanes& planes) {
  Pass pass{};
  pass.kernels = PickRowKernels();
  pass.frame[0] = &current;
  pass.frame[1] = &previous;
  pass.bandTop = static_cast<size_t>(geometry.bandTop);
  pass.gather = planes.gather;
  pass.blockColumns = CountBlockColumns(geometry.frameWidth);
  pass.width = static_cast<size_t>(planes.width);
  pass.height = static_cast<size_t>(planes.height);
  for (size_t k = 0; k < 4; ++k) {
    pass.plane[k] = planes.plane[k];
  }
  const int32_t lastColumn = planes.width - 1 - kCompareWindowMargin;
  if (firstColumn <= lastColumn) {
    pass.firstColumn = static_cast<size_t>(firstColumn);
    pass.places = static_cast<size_t>(lastColumn - firstColumn) + 1;
  }

  uint32_t changed = 0;
  ClearSmoothedRow(pass, 0);
  size_t next = 1;  // the first inner row not smoothed yet
  for (size_t y = 0; y < pass.height; ++y) {
    AverageRow(pass, y);
    // A smoothed row needs the block-mean row below it, so rows next .. y - 1 are ready. They
    // are taken two at a time, which reads the block-mean rows between them once for both.
    if (y >= next + 2 || (y + 1 == pass.height && y > next)) {
      SmoothRows(pass, next, y - next);
      for (size_t r = next; r < y; ++r) {
        changed += CountRow(pass, r);
      }
      next = y;
    }
  }
  ClearSmoothedRow(pass, pass.height - 1);

  const size_t cells = pass.width * pass.height;
  for (uint8_t* plane : pass.plane) {
    std::memset(plane + cells, 0, planes.planeSize - cells);
  }
  const size_t margin = kCompareWindowMargin;
  const size_t rows = pass.height > 2 * margin ? pass.height - 2 * margin : 0;
  return GradientCount{static_cast<int32_t>(changed), static_cast<int32_t>(rows * pass.places)};
}

}  // namespace bizcard
