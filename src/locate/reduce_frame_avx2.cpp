// reduce_frame_avx2.cpp -- the column sums of a band of rows, AVX2 build
//
// Thirty-two columns at a time, their sums kept in two registers of sixteen 16-bit lanes over
// all the band's rows, so that each pixel is read once and each sum stored once. The same
// integers as the portable build; rows too short for a vector go to it.
#include "reduce_frame.h"

#if BIZCARD_AVX2_KERNELS
#include <immintrin.h>

namespace bizcard {

BIZCARD_AVX2 void SumColumnsAvx2(const uint8_t* top, ptrdiff_t stride, size_t rows, size_t count,
                                 uint16_t* sums) {
  constexpr size_t kColumns = 32;
  if (count < kColumns) {
    SumColumnsPortable(top, stride, rows, count, sums);
    return;
  }
  // The last group is the row's last 32 columns, which may overlap the one before: those
  // columns get the same sums again.
  for (size_t c = 0;; c += kColumns) {
    const size_t x = c + kColumns <= count ? c : count - kColumns;
    const uint8_t* at = top + x;
    __m256i low = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    __m256i high = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)));
    for (size_t r = 1; r < rows; ++r) {
      at += stride;
      low = _mm256_add_epi16(
          low, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))));
      high = _mm256_add_epi16(
          high, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16))));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x + 16), high);
    if (x + kColumns >= count) {
      break;
    }
  }
}

}  // namespace bizcard

#endif
