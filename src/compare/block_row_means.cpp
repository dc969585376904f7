// block_row_means.cpp -- block means of one block row: portable and AVX2 builds
//
// Portable: a block's four pixels of one frame row are one 32-bit word. Masking out alternate
// bytes turns it into two 16-bit lanes of pair sums, four rows of which stay below 2041, and
// one more fold gives the block sum. The byte order of the word does not matter: every byte
// lands in the sum whichever lane it starts in.
//
// AVX2: a multiply-add of the pixels with ones gives the pair sums of each row in 16-bit
// lanes, the four rows are added there, and a multiply-add of 16-bit ones folds the pairs
// into the 32-bit block sums, 16 blocks at a time.
#include "block_row_means.h"

#include <cstring>

#include "../cpu_features.h"
#include "../wider_vectors.h"

#if BIZCARD_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace bizcard {
namespace {

inline constexpr uint32_t kEvenBytes = 0x00FF00FFu;

inline uint32_t LoadWord(const uint8_t* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Pair sums of a word's bytes in two 16-bit lanes.
inline uint32_t PairSums(uint32_t word) {
  return (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
}

void BlockRowMeansPortable(const uint8_t* top, size_t stride, size_t count, uint8_t* out) {
  const uint8_t* row0 = top;
  const uint8_t* row1 = row0 + stride;
  const uint8_t* row2 = row1 + stride;
  const uint8_t* row3 = row2 + stride;
  for (size_t c = 0; c < count; ++c) {
    const size_t x = 4 * c;
    const uint32_t lanes = PairSums(LoadWord(row0 + x)) + PairSums(LoadWord(row1 + x)) +
                           PairSums(LoadWord(row2 + x)) + PairSums(LoadWord(row3 + x));
    const uint32_t sum = (lanes & 0xFFFFu) + (lanes >> 16);
    out[c] = static_cast<uint8_t>(sum >> 4);
  }
}

#if BIZCARD_AVX2_KERNELS

// The sums of eight blocks: 32 pixels of each of the four rows from `at`. The four rows are
// read side by side; reading them one after the other measured slower.
BIZCARD_AVX2 inline __m256i EightBlockSums(const uint8_t* at, size_t stride) {
  const __m256i ones8 = _mm256_set1_epi8(1);
  const __m256i ones16 = _mm256_set1_epi16(1);
  __m256i pairs = _mm256_setzero_si256();
  for (size_t r = 0; r < 4; ++r) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + r * stride));
    // Unsigned pixels times signed ones: pair sums up to 510, four rows up to 2040.
    pairs = _mm256_add_epi16(pairs, _mm256_maddubs_epi16(pixels, ones8));
  }
  return _mm256_madd_epi16(pairs, ones16);
}

BIZCARD_AVX2 void BlockRowMeansAvx2(const uint8_t* top, size_t stride, size_t count, uint8_t* out) {
  if (count < 16) {
    BlockRowMeansPortable(top, stride, count, out);
    return;
  }
  // Groups of 16 blocks; the last group is the row's last 16 blocks, which may overlap the
  // group before it: those blocks get the same means again, and no block is done alone.
  for (size_t c = 0;; c += 16) {
    const size_t at = c + 16 <= count ? c : count - 16;
    const __m256i low = _mm256_srli_epi32(EightBlockSums(top + 4 * at, stride), 4);
    const __m256i high = _mm256_srli_epi32(EightBlockSums(top + 4 * at + 32, stride), 4);
    // Packing works within 128-bit lanes: words come out as low 0-3, high 0-3, low 4-7,
    // high 4-7; the 64-bit shuffle puts them in order, and the byte pack halves them again.
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m128i means = _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), means);
    if (at + 16 >= count) {
      break;
    }
  }
}

#endif

}  // namespace

BlockRowMeans PickBlockRowMeans() {
#if BIZCARD_AVX2_KERNELS
  if (CpuHasAvx2()) {
    return BlockRowMeansAvx2;
  }
#endif
  return BlockRowMeansPortable;
}

}  // namespace bizcard
