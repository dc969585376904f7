// smooth_neighbours_avx2.cpp -- the eight-neighbour mean of block-mean rows, AVX2 build
//
// 32 cells a vector, in 16-bit lanes that each hold an even cell (low byte) and the odd cell
// after it (high byte); every lane's sums are formed for both of its cells side by side:
//   a full row's three cells: a multiply-add of bytes with ones adds the pair left of and at
//     the cell, and the third comes from the lane's other byte (shifted down or masked);
//   the cell's own row: its left and right cells alone, each its lane's other byte.
// Eight bytes sum to at most 2040, well inside a lane. The even sums shifted right by 3 fill
// the low bytes, the odd ones shifted left by 5 and masked the high bytes: no pack, no lane
// crossing. Rows go in pairs where they can: each middle row's side cells serve both rows, and
// its side cells plus its centre are the three cells the other row needs, so a pair reads four
// rows where two single rows read six. The row's last 32 inner cells are one more vector, some of
// them again, so no cell is left to a scalar tail; rows of fewer than 32 inner cells go to the
// portable build.
#include "row_kernels.h"

#if BIZCARD_AVX2_KERNELS
#include <immintrin.h>

namespace bizcard {
namespace {

inline constexpr size_t kCellsAVector = 32;

BIZCARD_AVX2 inline __m256i LoadVector(const uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

struct LaneSums {
  __m256i even;  // sums for cells at + 2j
  __m256i odd;   // sums for cells at + 2j + 1
};

// The three cells at and beside each of the 32 cells from row[0]: row[-1..1] and row[0..2].
BIZCARD_AVX2 inline LaneSums ThreeCells(const uint8_t* row) {
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i low = _mm256_set1_epi16(0x00FF);
  const __m256i here = LoadVector(row);
  // Pairs (x - 1, x) for even x from row - 1, (x, x + 1) for odd x from row + 1.
  const __m256i leftPairs = _mm256_maddubs_epi16(LoadVector(row - 1), ones);
  const __m256i rightPairs = _mm256_maddubs_epi16(LoadVector(row + 1), ones);
  return LaneSums{_mm256_add_epi16(leftPairs, _mm256_srli_epi16(here, 8)),
                  _mm256_add_epi16(rightPairs, _mm256_and_si256(here, low))};
}

// The cells left and right of each of the 32 cells from row[0], without the cell itself, and
// the cell itself: the lane's other byte of each.
struct TwoCellsAndCentre {
  LaneSums sides;
  LaneSums centre;
};

BIZCARD_AVX2 inline TwoCellsAndCentre TwoCells(const uint8_t* row) {
  const __m256i low = _mm256_set1_epi16(0x00FF);
  const __m256i left = LoadVector(row - 1);   // lane j: cells 2j - 1 (low), 2j (high)
  const __m256i here = LoadVector(row);       // lane j: cells 2j (low), 2j + 1 (high)
  const __m256i right = LoadVector(row + 1);  // lane j: cells 2j + 1 (low), 2j + 2 (high)
  const __m256i centreEven = _mm256_and_si256(here, low);
  const __m256i centreOdd = _mm256_srli_epi16(here, 8);
  return TwoCellsAndCentre{LaneSums{_mm256_add_epi16(_mm256_and_si256(left, low), centreOdd),
                                    _mm256_add_epi16(centreEven, _mm256_srli_epi16(right, 8))},
                           LaneSums{centreEven, centreOdd}};
}

// The 32 cells of sums >> 3, even sums to the low bytes and odd ones to the high bytes.
BIZCARD_AVX2 inline void StoreCells(uint8_t* target, __m256i even, __m256i odd) {
  const __m256i high = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
  const __m256i cells = _mm256_or_si256(_mm256_srli_epi16(even, 3),
                                        _mm256_and_si256(_mm256_slli_epi16(odd, 5), high));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), cells);
}

BIZCARD_AVX2 inline void SmoothVector(const uint8_t* here, size_t width, uint8_t* target) {
  const LaneSums up = ThreeCells(here - width);
  const LaneSums middle = TwoCells(here).sides;
  const LaneSums down = ThreeCells(here + width);
  StoreCells(target, _mm256_add_epi16(_mm256_add_epi16(up.even, down.even), middle.even),
             _mm256_add_epi16(_mm256_add_epi16(up.odd, down.odd), middle.odd));
}

// Two rows at once, here and the one below: each row's three cells are its two side cells and
// its centre, so the two middle rows are read once for both.
BIZCARD_AVX2 inline void SmoothTwoVectors(const uint8_t* here, size_t width, uint8_t* target) {
  const LaneSums top = ThreeCells(here - width);
  const TwoCellsAndCentre upper = TwoCells(here);
  const TwoCellsAndCentre lower = TwoCells(here + width);
  const LaneSums bottom = ThreeCells(here + 2 * width);
  const __m256i sidesEven = _mm256_add_epi16(upper.sides.even, lower.sides.even);
  const __m256i sidesOdd = _mm256_add_epi16(upper.sides.odd, lower.sides.odd);
  StoreCells(target, _mm256_add_epi16(_mm256_add_epi16(sidesEven, top.even), lower.centre.even),
             _mm256_add_epi16(_mm256_add_epi16(sidesOdd, top.odd), lower.centre.odd));
  StoreCells(target + width,
             _mm256_add_epi16(_mm256_add_epi16(sidesEven, bottom.even), upper.centre.even),
             _mm256_add_epi16(_mm256_add_epi16(sidesOdd, bottom.odd), upper.centre.odd));
}

}  // namespace

BIZCARD_AVX2 void SmoothNeighboursAvx2(const uint8_t* here, size_t width, uint8_t* target,
                                       size_t count, size_t rows) {
  if (count < kCellsAVector) {
    SmoothNeighboursPortable(here, width, target, count, rows);
    return;
  }
  const size_t last = count - kCellsAVector;  // the start of the last vector
  size_t r = 0;
  for (; r + 2 <= rows; r += 2) {
    const uint8_t* source = here + r * width;
    uint8_t* out = target + r * width;
    for (size_t x = 0; x < last; x += kCellsAVector) {
      SmoothTwoVectors(source + x, width, out + x);
    }
    SmoothTwoVectors(source + last, width, out + last);
  }
  if (r < rows) {
    const uint8_t* source = here + r * width;
    uint8_t* out = target + r * width;
    for (size_t x = 0; x < last; x += kCellsAVector) {
      SmoothVector(source + x, width, out + x);
    }
    SmoothVector(source + last, width, out + last);
  }
}

}  // namespace bizcard

#endif
