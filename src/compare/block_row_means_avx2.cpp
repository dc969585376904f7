// block_row_means_avx2.cpp -- the 4 x 4 block means of one block row, AVX2 build
//
// A multiply-add of the pixels with ones gives the pair sums of each row in 16-bit lanes, the
// four rows are added there, and a multiply-add of 16-bit ones folds the pairs into the 32-bit
// block sums, eight blocks a vector. Byte multiply-add sums byte pairs in one instruction where
// the portable build needs four. The rows ahead are asked of the cache as the sums go along.
// Rows narrower than 16 blocks go to the portable build.
#include "row_kernels.h"

#if BIZCARD_AVX2_KERNELS
#include <immintrin.h>

namespace bizcard {
namespace {

inline constexpr size_t kBlocksAVector = 16;  // two vectors of eight block sums, one store
inline constexpr size_t kFetchAhead = 1024;   // bytes of each row; farther measured slower

// The sums of eight blocks: 32 pixels of each of the four rows from `at`. The four rows are
// read side by side; reading them one after the other measured slower.
BIZCARD_AVX2 inline __m256i EightBlockSums(const uint8_t* at, ptrdiff_t stride) {
  const __m256i ones8 = _mm256_set1_epi8(1);
  const __m256i ones16 = _mm256_set1_epi16(1);
  __m256i pairs = _mm256_setzero_si256();
  for (size_t r = 0; r < 4; ++r) {
    const __m256i pixels = _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(at + static_cast<ptrdiff_t>(r) * stride));
    // Unsigned pixels times signed ones: pair sums up to 510, four rows up to 2040.
    pairs = _mm256_add_epi16(pairs, _mm256_maddubs_epi16(pixels, ones8));
  }
  return _mm256_madd_epi16(pairs, ones16);
}

// Asks the cache for the four rows' bytes kFetchAhead past column x of the block row, and past
// the row's end for the next block row's first bytes, so that they arrive while the blocks
// before them are summed and the rows smoothed: the rows are short streams that the hardware
// finds too late by itself.
BIZCARD_AVX2 inline void FetchAhead(const uint8_t* top, const uint8_t* next, ptrdiff_t stride,
                                    size_t rowBytes, size_t x) {
  const size_t ahead = x + kFetchAhead;
  const uint8_t* at = nullptr;
  if (ahead < rowBytes) {
    at = top + ahead;
  } else if (next != nullptr && ahead - rowBytes < rowBytes) {
    at = next + (ahead - rowBytes);
  } else {
    return;
  }
  for (size_t r = 0; r < 4; ++r) {
    __builtin_prefetch(at + static_cast<ptrdiff_t>(r) * stride, 0, 3);
  }
}

}  // namespace

BIZCARD_AVX2 void BlockRowMeansAvx2(const uint8_t* top, const uint8_t* next, ptrdiff_t stride,
                                    size_t count, uint8_t* out) {
  if (count < kBlocksAVector) {
    BlockRowMeansPortable(top, next, stride, count, out);
    return;
  }
  // Groups of 16 blocks; the last group is the row's last 16 blocks, which may overlap the
  // group before it: those blocks get the same means again, and no block is done alone.
  for (size_t c = 0;; c += kBlocksAVector) {
    const size_t at = c + kBlocksAVector <= count ? c : count - kBlocksAVector;
    FetchAhead(top, next, stride, 4 * count, 4 * at);
    const __m256i low = _mm256_srli_epi32(EightBlockSums(top + 4 * at, stride), 4);
    const __m256i high = _mm256_srli_epi32(EightBlockSums(top + 4 * at + 32, stride), 4);
    // Packing works within 128-bit lanes: words come out as low 0-3, high 0-3, low 4-7,
    // high 4-7; the 64-bit shuffle puts them in order, and the byte pack halves them again.
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m128i means = _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), means);
    if (at + kBlocksAVector >= count) {
      break;
    }
  }
}

}  // namespace bizcard

#endif
