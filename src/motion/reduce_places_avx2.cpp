// reduce_places_avx2.cpp -- the block sums and the shake ranges of a row, AVX2 builds
//
// Block sums, sixteen blocks at a time: a byte multiply-add with ones gives each pixel row's
// pair sums and one with the weights 1, 0, 0, 1 gives every block's first and last pixel side
// by side, both in 16-bit lanes that four rows cannot overflow; a word multiply-add folds the
// pairs into block sums, which a pack brings back to 16 bits. Shake ranges, sixteen places at
// a time, in 16-bit lanes. Both give the portable builds' integers; rows too short for a
// vector go to those.
#include "motion_tuning.h"
#include "reduce_places.h"

#if BIZCARD_AVX2_KERNELS
#include <immintrin.h>

namespace bizcard {
namespace {

inline constexpr size_t kLanes = 16;

BIZCARD_AVX2 inline __m256i Load(const int16_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

BIZCARD_AVX2 inline void Store(void* at, __m256i value) {
  _mm256_storeu_si256(static_cast<__m256i*>(at), value);
}

// Two vectors of eight 32-bit sums as sixteen 16-bit ones, in order: the pack works within
// 128-bit lanes, and the 64-bit shuffle puts its halves back in order.
BIZCARD_AVX2 inline __m256i Narrowed(__m256i low, __m256i high) {
  return _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8);
}

}  // namespace

BIZCARD_AVX2 void SumBlockRowAvx2(const uint8_t* const rows[4], size_t count,
                                  const BlockSums& out) {
  if (count < kLanes) {
    SumBlockRowPortable(rows, count, out);
    return;
  }
  const __m256i ones8 = _mm256_set1_epi8(1);
  const __m256i ends8 = _mm256_set1_epi32(0x01000001);  // bytes 1, 0, 0, 1 of each block
  const __m256i ones16 = _mm256_set1_epi16(1);
  const __m256i lowWord = _mm256_set1_epi32(0xFFFF);
  // Groups of sixteen blocks; the last is the row's last sixteen, which may overlap the one
  // before: those blocks get the same sums again.
  for (size_t c = 0;; c += kLanes) {
    const size_t at = c + kLanes <= count ? c : count - kLanes;
    __m256i pairs[2][4];
    __m256i ends[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    for (size_t r = 0; r < 4; ++r) {
      for (size_t h = 0; h < 2; ++h) {
        const __m256i pixels =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + 4 * at + 32 * h));
        pairs[h][r] = _mm256_maddubs_epi16(pixels, ones8);
        ends[h] = _mm256_add_epi16(ends[h], _mm256_maddubs_epi16(pixels, ends8));
      }
    }
    __m256i sums[2];
    for (size_t h = 0; h < 2; ++h) {
      const __m256i all = _mm256_add_epi16(_mm256_add_epi16(pairs[h][0], pairs[h][1]),
                                           _mm256_add_epi16(pairs[h][2], pairs[h][3]));
      sums[h] = _mm256_madd_epi16(all, ones16);
    }
    Store(out.sum + at, Narrowed(sums[0], sums[1]));
    Store(out.firstColumn + at,
          Narrowed(_mm256_and_si256(ends[0], lowWord), _mm256_and_si256(ends[1], lowWord)));
    Store(out.lastColumn + at,
          Narrowed(_mm256_srli_epi32(ends[0], 16), _mm256_srli_epi32(ends[1], 16)));
    Store(out.firstRow + at,
          Narrowed(_mm256_madd_epi16(pairs[0][0], ones16), _mm256_madd_epi16(pairs[1][0], ones16)));
    Store(out.lastRow + at,
          Narrowed(_mm256_madd_epi16(pairs[0][3], ones16), _mm256_madd_epi16(pairs[1][3], ones16)));
    if (at + kLanes >= count) {
      break;
    }
  }
}

BIZCARD_AVX2 void FinishPlaceRowAvx2(const BlockSums& above, const BlockSums& here,
                                     const BlockSums& below, size_t count, uint16_t* level,
                                     uint16_t* low, uint16_t* high) {
  // The places between the first and the last have both neighbours across.
  if (count < kLanes + 2) {
    FinishPlaceRowPortable(above, here, below, count, level, low, high);
    return;
  }
  FinishPlacesPortable(above, here, below, count, 0, 1, level, low, high);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i most = _mm256_set1_epi16(kMaxUnits);
  const size_t inner = count - 2;
  for (size_t c = 0;; c += kLanes) {
    const size_t j = 1 + (c + kLanes <= inner ? c : inner - kLanes);
    const __m256i sum = Load(here.sum + j);
    const __m256i dxl =
        _mm256_sub_epi16(Load(here.firstColumn + j + 1), Load(here.firstColumn + j));
    const __m256i dxr = _mm256_sub_epi16(Load(here.lastColumn + j - 1), Load(here.lastColumn + j));
    const __m256i dyu = _mm256_sub_epi16(Load(below.firstRow + j), Load(here.firstRow + j));
    const __m256i dyd = _mm256_sub_epi16(Load(above.lastRow + j), Load(here.lastRow + j));
    const __m256i lo =
        _mm256_add_epi16(sum, _mm256_add_epi16(_mm256_min_epi16(zero, _mm256_min_epi16(dxl, dxr)),
                                               _mm256_min_epi16(zero, _mm256_min_epi16(dyu, dyd))));
    const __m256i hi =
        _mm256_add_epi16(sum, _mm256_add_epi16(_mm256_max_epi16(zero, _mm256_max_epi16(dxl, dxr)),
                                               _mm256_max_epi16(zero, _mm256_max_epi16(dyu, dyd))));
    Store(level + j, sum);
    Store(low + j, _mm256_max_epi16(lo, zero));
    Store(high + j, _mm256_min_epi16(hi, most));
    if (c + kLanes >= inner) {
      break;
    }
  }
  FinishPlacesPortable(above, here, below, count, count - 1, count, level, low, high);
}

}  // namespace bizcard

#endif
