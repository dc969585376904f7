// reduce_places.cpp -- block sums a block row at a time, the shake range a row behind
//
// Each block row is summed into one of three rows of sums kept in turn, so that when a row's
// neighbours below are summed its vertical shifts can be taken and its places written. Larger
// scales add up 4 x 4 blocks and bring the sums to units. Frames whose pixels are not packed
// bytes have each pixel row copied out first, so that every layout goes through the same
// kernels on the same bytes.
#include "reduce_places.h"

#include <algorithm>
#include <cstring>

#include "motion_tuning.h"

namespace bizcard {

PlaceGrid PlaceGridOf(int32_t width, int32_t height) {
  int32_t scale = kBaseScale;
  int32_t bits = 2;
  static_assert(kBaseScale == 4, "scaleBits starts at log2(kBaseScale)");
  while (int64_t{width / scale} * (height / scale) > kMaxPlaces) {
    scale *= 2;
    ++bits;
  }
  return PlaceGrid{width / scale, height / scale, scale, bits};
}

size_t MostPlacesWithin(int32_t width, int32_t height) {
  const int64_t places = int64_t{width / kBaseScale} * (height / kBaseScale);
  return static_cast<size_t>(std::min(places, kMaxPlaces));
}

namespace {

constexpr uint32_t kEvenBytes = 0x00FF00FFu;

inline uint32_t LoadWord(const uint8_t* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The pair sums of a block's four pixels of one row, in two 16-bit lanes: the byte order of
// the word decides which lane is which, not the sums.
inline uint32_t PairSums(uint32_t word) {
  return (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
}

inline int16_t Folded(uint32_t lanes) {
  return static_cast<int16_t>((lanes & 0xFFFFu) + (lanes >> 16));
}

}  // namespace

namespace {

// The loop over the blocks; restrict, since the sums are 16-bit and might otherwise be the
// pixels.
void SumBlocks(const uint8_t* __restrict row0, const uint8_t* __restrict row1,
               const uint8_t* __restrict row2, const uint8_t* __restrict row3, size_t count,
               int16_t* __restrict sum, int16_t* __restrict firstColumn,
               int16_t* __restrict lastColumn, int16_t* __restrict firstRow,
               int16_t* __restrict lastRow) {
  for (size_t c = 0; c < count; ++c) {
    const size_t x = 4 * c;
    const uint32_t first = PairSums(LoadWord(row0 + x));
    const uint32_t last = PairSums(LoadWord(row3 + x));
    sum[c] = Folded(first + PairSums(LoadWord(row1 + x)) + PairSums(LoadWord(row2 + x)) + last);
    firstRow[c] = Folded(first);
    lastRow[c] = Folded(last);
    firstColumn[c] = static_cast<int16_t>(row0[x] + row1[x] + row2[x] + row3[x]);
    lastColumn[c] = static_cast<int16_t>(row0[x + 3] + row1[x + 3] + row2[x + 3] + row3[x + 3]);
  }
}

}  // namespace

void SumBlockRowPortable(const uint8_t* const rows[4], size_t count, const BlockSums& out) {
  SumBlocks(rows[0], rows[1], rows[2], rows[3], count, out.sum, out.firstColumn, out.lastColumn,
            out.firstRow, out.lastRow);
}

namespace {

inline int32_t Smaller(int32_t a, int32_t b) {
  return a < b ? a : b;
}
inline int32_t Larger(int32_t a, int32_t b) {
  return a > b ? a : b;
}

// One place from its level and what shifting by one pixel across (dxl, dxr) and up or down
// (dyu, dyd) would change: any one of each, or none.
inline void WritePlace(int32_t sum, int32_t dxl, int32_t dxr, int32_t dyu, int32_t dyd,
                       uint16_t* level, uint16_t* low, uint16_t* high) {
  const int32_t lo = sum + Smaller(0, Smaller(dxl, dxr)) + Smaller(0, Smaller(dyu, dyd));
  const int32_t hi = sum + Larger(0, Larger(dxl, dxr)) + Larger(0, Larger(dyu, dyd));
  *level = static_cast<uint16_t>(sum);
  *low = static_cast<uint16_t>(Larger(lo, 0));
  *high = static_cast<uint16_t>(Smaller(hi, kMaxUnits));
}

// The places from..to - 1, each with both neighbours across. The arrays are distinct (the rows
// above and below may be this one, but only read): restrict lets the compiler widen the loop
// without testing a dozen overlaps first.
void FinishInner(const int16_t* __restrict sum, const int16_t* __restrict firstColumn,
                 const int16_t* __restrict lastColumn, const int16_t* __restrict firstRow,
                 const int16_t* __restrict lastRow, const int16_t* __restrict belowFirstRow,
                 const int16_t* __restrict aboveLastRow, size_t from, size_t to,
                 uint16_t* __restrict level, uint16_t* __restrict low, uint16_t* __restrict high) {
  for (size_t j = from; j < to; ++j) {
    WritePlace(sum[j], firstColumn[j + 1] - firstColumn[j], lastColumn[j - 1] - lastColumn[j],
               belowFirstRow[j] - firstRow[j], aboveLastRow[j] - lastRow[j], level + j, low + j,
               high + j);
  }
}

}  // namespace

void FinishPlacesPortable(const BlockSums& above, const BlockSums& here, const BlockSums& below,
                          size_t count, size_t from, size_t to, uint16_t* level, uint16_t* low,
                          uint16_t* high) {
  auto across = [&](size_t j, int32_t* left, int32_t* right) {
    *left = j + 1 < count ? here.firstColumn[j + 1] - here.firstColumn[j] : 0;
    *right = j > 0 ? here.lastColumn[j - 1] - here.lastColumn[j] : 0;
  };
  auto place = [&](size_t j, int32_t dxl, int32_t dxr) {
    WritePlace(here.sum[j], dxl, dxr, below.firstRow[j] - here.firstRow[j],
               above.lastRow[j] - here.lastRow[j], level + j, low + j, high + j);
  };
  // The ends of the row apart, so that the places between have both neighbours across and
  // the loop over them no test.
  const size_t innerFrom = std::max<size_t>(from, 1);
  const size_t innerTo = std::min(to, count - 1);
  int32_t dxl = 0;
  int32_t dxr = 0;
  for (size_t j = from; j < std::min(to, innerFrom); ++j) {
    across(j, &dxl, &dxr);
    place(j, dxl, dxr);
  }
  if (innerFrom < innerTo) {
    FinishInner(here.sum, here.firstColumn, here.lastColumn, here.firstRow, here.lastRow,
                below.firstRow, above.lastRow, innerFrom, innerTo, level, low, high);
  }
  for (size_t j = std::max(from, std::max(innerFrom, innerTo)); j < to; ++j) {
    across(j, &dxl, &dxr);
    place(j, dxl, dxr);
  }
}

void FinishPlaceRowPortable(const BlockSums& above, const BlockSums& here, const BlockSums& below,
                            size_t count, uint16_t* level, uint16_t* low, uint16_t* high) {
  FinishPlacesPortable(above, here, below, count, 0, count, level, low, high);
}

namespace {

constexpr size_t kSumArrays = 5;  // the fields of BlockSums
constexpr size_t kRingRows = 3;   // the row above, the row, the row below

template <class T>
void Carve(T** at, size_t count, T* (&arrays)[kSumArrays]) {
  for (T*& array : arrays) {
    array = *at;
    *at += count;
  }
}

BlockSums SumsOf(int16_t* const (&a)[kSumArrays]) {
  return BlockSums{a[0], a[1], a[2], a[3], a[4]};
}

struct ReduceWork {
  BlockSums ring[kRingRows];
  BlockSums parts;            // the 4 x 4 blocks of four pixel rows when the scale is larger
  int32_t* wide[kSumArrays];  // and their sums over a place, before they are brought to units
  uint8_t* copies[4];         // pixel rows copied out of a frame that is not packed
};

size_t PartCount(const PlaceGrid& grid) {
  return static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.scale / kBaseScale);
}

ReduceWork CarveWork(const PlaceGrid& grid, void* work) {
  const auto columns = static_cast<size_t>(grid.columns);
  ReduceWork w{};
  auto* wide = static_cast<int32_t*>(work);
  Carve(&wide, columns, w.wide);
  auto* at = reinterpret_cast<int16_t*>(wide);
  for (BlockSums& row : w.ring) {
    int16_t* arrays[kSumArrays];
    Carve(&at, columns, arrays);
    row = SumsOf(arrays);
  }
  int16_t* parts[kSumArrays];
  Carve(&at, PartCount(grid), parts);
  w.parts = SumsOf(parts);
  auto* bytes = reinterpret_cast<uint8_t*>(at);
  const size_t rowBytes = columns * static_cast<size_t>(grid.scale);
  for (uint8_t*& copy : w.copies) {
    copy = bytes;
    bytes += rowBytes;
  }
  return w;
}

// The four pixel rows from frame row `row`, `left` pixels in: in place when packed.
void PixelRows(const FrameView& frame, size_t row, int32_t left, size_t rowBytes,
               uint8_t* const copies[4], const uint8_t* rows[4]) {
  for (size_t r = 0; r < 4; ++r) {
    const uint8_t* from = RowAt(frame, row + r) + static_cast<ptrdiff_t>(left) * frame.step;
    if (HasPackedRows(frame)) {
      rows[r] = from;
      continue;
    }
    for (size_t x = 0; x < rowBytes; ++x) {
      copies[r][x] = from[static_cast<ptrdiff_t>(x) * frame.step];
    }
    rows[r] = copies[r];
  }
}

// Adds the 4 x 4 blocks of band `band` of `bands` (four pixel rows each) into the wide sums of
// the places, `bands` blocks across each.
void AddParts(const BlockSums& parts, size_t columns, size_t bands, size_t band,
              int32_t* const (&wide)[kSumArrays]) {
  for (size_t j = 0; j < columns; ++j) {
    const size_t first = j * bands;
    int32_t sum = 0;
    int32_t firstRow = 0;
    int32_t lastRow = 0;
    for (size_t u = 0; u < bands; ++u) {
      sum += parts.sum[first + u];
      firstRow += parts.firstRow[first + u];
      lastRow += parts.lastRow[first + u];
    }
    const int32_t firstColumn = parts.firstColumn[first];
    const int32_t lastColumn = parts.lastColumn[first + bands - 1];
    if (band == 0) {
      wide[0][j] = sum;
      wide[1][j] = firstColumn;
      wide[2][j] = lastColumn;
      wide[3][j] = firstRow;
    } else {
      wide[0][j] += sum;
      wide[1][j] += firstColumn;
      wide[2][j] += lastColumn;
    }
    if (band + 1 == bands) {
      wide[4][j] = lastRow;
    }
  }
}

// The wide sums in units: 16 over scale^2 of each, rounded, which is a shift.
void ToUnits(int32_t* const (&wide)[kSumArrays], size_t columns, int32_t scaleBits,
             const BlockSums& out) {
  const int32_t shift = 2 * scaleBits - 4;
  const int32_t half = 1 << (shift - 1);
  int16_t* const arrays[kSumArrays] = {out.sum, out.firstColumn, out.lastColumn, out.firstRow,
                                       out.lastRow};
  for (size_t k = 0; k < kSumArrays; ++k) {
    for (size_t j = 0; j < columns; ++j) {
      arrays[k][j] = static_cast<int16_t>((wide[k][j] + half) >> shift);
    }
  }
}

void SumPlaceRow(const FrameView& frame, int32_t left, size_t row, const PlaceGrid& grid,
                 SumBlockRow kernel, const ReduceWork& w, const BlockSums& out) {
  const auto columns = static_cast<size_t>(grid.columns);
  const auto scale = static_cast<size_t>(grid.scale);
  const size_t bands = scale / kBaseScale;
  const size_t rowBytes = columns * scale;
  const uint8_t* rows[4];
  for (size_t band = 0; band < bands; ++band) {
    PixelRows(frame, row + 4 * band, left, rowBytes, w.copies, rows);
    if (bands == 1) {
      kernel(rows, columns, out);
    } else {
      kernel(rows, columns * bands, w.parts);
      AddParts(w.parts, columns, bands, band, w.wide);
    }
  }
  if (bands > 1) {
    ToUnits(w.wide, columns, grid.scaleBits, out);
  }
}

}  // namespace

size_t ReduceWorkBytes(const PlaceGrid& grid) {
  const auto columns = static_cast<size_t>(grid.columns);
  return kSumArrays * columns * sizeof(int32_t) +
         (kRingRows * columns + PartCount(grid)) * kSumArrays * sizeof(int16_t) +
         4 * columns * static_cast<size_t>(grid.scale);
}

void ReducePlaces(const FrameView& frame, int32_t left, int32_t top, const PlaceGrid& grid,
                  const ReduceKernels& kernels, void* work, const PlacePlanes& out) {
  const ReduceWork w = CarveWork(grid, work);
  const auto rows = static_cast<size_t>(grid.rows);
  const auto columns = static_cast<size_t>(grid.columns);
  const auto scale = static_cast<size_t>(grid.scale);
  const auto first = static_cast<size_t>(top);
  for (size_t i = 0; i <= rows; ++i) {
    if (i < rows) {
      SumPlaceRow(frame, left, first + i * scale, grid, kernels.sumBlockRow, w,
                  w.ring[i % kRingRows]);
    }
    if (i == 0) {
      continue;
    }
    const size_t row = i - 1;
    const BlockSums& here = w.ring[row % kRingRows];
    const BlockSums& above = row > 0 ? w.ring[(row - 1) % kRingRows] : here;
    const BlockSums& below = i < rows ? w.ring[i % kRingRows] : here;
    const size_t at = row * columns;
    kernels.finishPlaceRow(above, here, below, columns, out.level + at, out.low + at,
                           out.high + at);
  }
}

}  // namespace bizcard
