// smooth_and_count.cpp -- SmoothAndCount: the 3 x 3 mean and the neighbour differences
//
// A row is handled a stretch of cells at a time. The mean and the two differences of a
// stretch are plain byte loops that vectorise; only the histogram increments, which are
// table lookups, stay scalar, and they are spread over tables of their own (see below).
// The planes are w x h bytes with stride w; cells are indexed in size_t.
#include "smooth_and_count.h"

#include <cstddef>

#include "../byte_lanes.h"

namespace bizcard {
namespace {

inline constexpr size_t kCellChunk = 1024;   // cells a row handled at a time: bounds the buffers
inline constexpr size_t kPartialTables = 8;  // partial histograms, summed at the end
inline constexpr size_t kCellsPerStep = kPartialTables / 2;  // each cell counts into a pair
inline constexpr uint16_t kMeanCells = 9;  // the 3 x 3 cells of a mean, the centre included
inline constexpr int32_t kMinSide = 3;     // rows or columns a plane needs for an inner cell

// One stretch of `count` inner cells of row `here`, from column `first`: their means into
// `out`, their two differences into the partial tables.
void SmoothAndCountStretch(const uint8_t* above, const uint8_t* here, const uint8_t* below,
                           uint8_t* out, size_t first, size_t count,
                           int32_t (*partial)[kHistogramBins]) {
  // Nine bytes sum to at most 2295: 16-bit lanes hold it, and the division by 9 becomes a
  // multiply in those lanes.
  for (size_t i = 0; i < count; ++i) {
    const size_t x = first + i;
    const auto sum =
        static_cast<uint16_t>(above[x - 1] + above[x] + above[x + 1] + here[x - 1] + here[x] +
                              here[x + 1] + below[x - 1] + below[x] + below[x + 1]);
    out[x] = static_cast<uint8_t>(sum / kMeanCells);
  }
  // The two differences of the stretch, gathered in bytes by a loop that vectorises before
  // the table lookups, which cannot.
  uint8_t vertical[kCellChunk];
  uint8_t horizontal[kCellChunk];
  for (size_t i = 0; i < count; ++i) {
    const size_t x = first + i;
    vertical[i] = AbsoluteDifference(above[x], below[x]);
    horizontal[i] = AbsoluteDifference(here[x + 1], here[x - 1]);
  }
  size_t i = 0;
  for (; i + kCellsPerStep <= count; i += kCellsPerStep) {
    ++partial[0][vertical[i]];
    ++partial[1][horizontal[i]];
    ++partial[2][vertical[i + 1]];
    ++partial[3][horizontal[i + 1]];
    ++partial[4][vertical[i + 2]];
    ++partial[5][horizontal[i + 2]];
    ++partial[6][vertical[i + 3]];
    ++partial[7][horizontal[i + 3]];
  }
  for (; i < count; ++i) {
    ++partial[0][vertical[i]];
    ++partial[1][horizontal[i]];
  }
}

}  // namespace

void SmoothAndCount(const uint8_t* shrunk, uint8_t* smoothed, int32_t width, int32_t height,
                    int32_t* histogram) {
  if (width < kMinSide || height < kMinSide) {
    return;
  }
  const size_t stride = static_cast<size_t>(width);
  const size_t innerColumns = stride - 2;
  // Neighbouring cells mostly fall in the same bin: with one table each increment would wait
  // for the one before it, so four cells in turn count into tables of their own (a pair for
  // each difference), summed at the end.
  int32_t partial[kPartialTables][kHistogramBins] = {};
  for (size_t y = 1; y + 1 < static_cast<size_t>(height); ++y) {
    const uint8_t* above = shrunk + (y - 1) * stride;
    for (size_t first = 1; first <= innerColumns; first += kCellChunk) {
      const size_t left = innerColumns + 1 - first;
      SmoothAndCountStretch(above, above + stride, above + 2 * stride, smoothed + y * stride, first,
                            left < kCellChunk ? left : kCellChunk, partial);
    }
  }
  for (size_t b = 0; b < static_cast<size_t>(kHistogramBins); ++b) {
    int32_t sum = 0;
    for (size_t t = 0; t < kPartialTables; ++t) {
      sum += partial[t][b];
    }
    histogram[b] += sum;
  }
}

}  // namespace bizcard
