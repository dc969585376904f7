// reduce_frame_avx2.cpp -- a row of cells from a band of frame rows, AVX2 build
//
// Column sums, thirty-two columns at a time, kept in two registers of sixteen 16-bit lanes
// over all the band's rows, so that each pixel is read once and each sum stored once. Then
// the sums of `scale` neighbouring columns, sixteen windows at a time; a block's sum is the
// window at its first column, picked eight at a time, and its mean is the portable build's
// 32.32 product taken in two 16-bit halves of the reciprocal, which 32-bit lanes hold exactly.
// The same integers as the portable build; rows too short for the vectors and blocks too
// large for 16-bit windows go to it.
#include "reduce_frame.h"

#include <utility>

#if BIZCARD_AVX2_KERNELS
#include <immintrin.h>

namespace bizcard {
namespace {

// Windows of up to 16 x 16 pixels hold at most 65280: 16 bits.
constexpr size_t kMostWindowScale = 16;
constexpr size_t kSumLanes = 16;
constexpr size_t kCellLanes = 8;

BIZCARD_AVX2 inline __m256i Load(const uint16_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

BIZCARD_AVX2 inline __m256i Widened(const uint8_t* at) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

BIZCARD_AVX2 void SumColumns(const uint8_t* top, ptrdiff_t stride, size_t rows, size_t count,
                             uint16_t* sums) {
  constexpr size_t kColumns = 2 * kSumLanes;
  if (count < kColumns) {
    SumColumnsPortable(top, stride, rows, count, sums);
    return;
  }
  // The last group is the row's last 32 columns, which may overlap the one before: those
  // columns get the same sums again.
  for (size_t c = 0;; c += kColumns) {
    const size_t x = c + kColumns <= count ? c : count - kColumns;
    const uint8_t* at = top + x;
    __m256i low = Widened(at);
    __m256i high = Widened(at + kSumLanes);
    for (size_t r = 1; r < rows; ++r) {
      at += stride;
      low = _mm256_add_epi16(low, Widened(at));
      high = _mm256_add_epi16(high, Widened(at + kSumLanes));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x + kSumLanes), high);
    if (x + kColumns >= count) {
      break;
    }
  }
}

// windows[x] = sums[x] + ... + sums[x + kScale - 1] for x <= last, sixteen at a time; the
// block width known when compiled, so that a window is kScale loads and adds.
template <size_t kScale>
BIZCARD_AVX2 void SumWindowsOf(const uint16_t* sums, size_t last, uint16_t* windows) {
  const size_t count = last + 1;
  for (size_t c = 0;; c += kSumLanes) {
    const size_t x = c + kSumLanes <= count ? c : count - kSumLanes;
    __m256i sum = Load(sums + x);
    for (size_t k = 1; k < kScale; ++k) {
      sum = _mm256_add_epi16(sum, Load(sums + x + k));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(windows + x), sum);
    if (x + kSumLanes >= count) {
      break;
    }
  }
}

template <size_t... kScales>
BIZCARD_AVX2 void SumWindows(std::index_sequence<kScales...>, const uint16_t* sums, size_t scale,
                             size_t last, uint16_t* windows) {
  // The instance for this scale (2 .. kMostWindowScale).
  (void)((scale == kScales + 2 ? (SumWindowsOf<kScales + 2>(sums, last, windows), true) : false) ||
         ...);
}

}  // namespace

BIZCARD_AVX2 void ReduceCellRowAvx2(const uint8_t* top, ptrdiff_t stride, size_t scale,
                                    size_t cells, uint16_t* work, uint8_t* out) {
  const size_t used = cells * scale;
  uint16_t* sums = work;
  SumColumns(top, stride, scale, used, sums);
  if (scale > kMostWindowScale || cells < kCellLanes || used - scale + 1 < kSumLanes) {
    MeanRowPortable(sums, scale, cells, out);
    return;
  }
  // Block j's sum is windows[j * scale]; the pick reads it as the low half of a 32-bit word,
  // so the entry after the last window is set too.
  uint16_t* windows = work + used;
  const size_t last = used - scale;
  SumWindows(std::make_index_sequence<kMostWindowScale - 1>{}, sums, scale, last, windows);
  windows[last + 1] = 0;
  // (s * (high * 2^16 + low) + 2^31) >> 32 = (s * high + (s * low >> 16) + 2^15) >> 16, each
  // term under 2^31 for a sum under 2^16 and a reciprocal of at most 2^30 (four pixels).
  const uint64_t reciprocal = MeanReciprocal(scale);
  const __m256i high = _mm256_set1_epi32(static_cast<int32_t>(reciprocal >> 16));
  const __m256i low = _mm256_set1_epi32(static_cast<int32_t>(reciprocal & 0xFFFF));
  const __m256i half = _mm256_set1_epi32(1 << 15);
  const __m256i lowWord = _mm256_set1_epi32(0xFFFF);
  const __m256i most = _mm256_set1_epi32(255);
  const __m256i starts = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                            _mm256_set1_epi32(static_cast<int32_t>(scale)));
  const __m256i firstBytes = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
  // Groups of eight cells; the last is the row's last eight, which may overlap the one before.
  for (size_t g = 0;; g += kCellLanes) {
    const size_t j = g + kCellLanes <= cells ? g : cells - kCellLanes;
    const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(j * scale)), starts);
    const __m256i sum = _mm256_and_si256(
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(windows), at, 2), lowWord);
    const __m256i upper = _mm256_mullo_epi32(sum, high);
    const __m256i lower = _mm256_srli_epi32(_mm256_mullo_epi32(sum, low), 16);
    const __m256i mean = _mm256_min_epu32(
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(upper, lower), half), 16), most);
    // Eight means to eight bytes: the packs work within 128-bit lanes, each leaving its four
    // bytes in its first 32 bits, which the permute puts side by side.
    const __m256i words = _mm256_packus_epi32(mean, mean);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m256i together = _mm256_permutevar8x32_epi32(bytes, firstBytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm256_castsi256_si128(together));
    if (j + kCellLanes >= cells) {
      break;
    }
  }
}

}  // namespace bizcard

#endif
