// count_gradient_changes_avx2.cpp -- the changed places of one smoothed row, AVX2 build
//
// 32 places a vector: byte maximum less byte minimum gives each distance, a compare gives 0xFF
// in the lanes that changed, and subtracting that mask counts them in byte lanes, which a sum
// of absolute differences against zero folds. The row's last 32 places are one more vector,
// with the places already counted masked out, so no place is left to a scalar tail. Rows of
// fewer than 32 places go to the portable build.
#include "../bizcard_limits.h"
#include "row_kernels.h"

#if BIZCARD_AVX2_KERNELS
#include <immintrin.h>

namespace bizcard {
namespace {

inline constexpr size_t kPlacesAVector = 32;
// 255 vectors at most between two folds: a byte lane gains at most one a vector.
inline constexpr size_t kVectorsPerFold = 255;

BIZCARD_AVX2 inline __m256i LoadVector(const uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

BIZCARD_AVX2 inline __m256i Distance(__m256i x, __m256i y) {
  return _mm256_sub_epi8(_mm256_max_epu8(x, y), _mm256_min_epu8(x, y));
}

// Whether the 32 places from a + 1, b + 1 changed: 0xFF in the lanes that did.
BIZCARD_AVX2 inline __m256i ChangedLanes(const uint8_t* a, const uint8_t* b) {
  const __m256i ga = Distance(LoadVector(a + 1), LoadVector(a));
  const __m256i gb = Distance(LoadVector(b + 1), LoadVector(b));
  const __m256i d = Distance(ga, gb);
  // d > tolerance as d == max(d, tolerance + 1): there is no unsigned byte comparison.
  const __m256i limit = _mm256_set1_epi8(kGradientTolerance + 1);
  return _mm256_cmpeq_epi8(_mm256_max_epu8(d, limit), d);
}

BIZCARD_AVX2 inline uint32_t FoldLanes(__m256i lanes) {
  const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
  const __m128i half =
      _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return static_cast<uint32_t>(_mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1));
}

}  // namespace

BIZCARD_AVX2 uint32_t CountGradientChangesAvx2(const uint8_t* a, const uint8_t* b, size_t places) {
  if (places < kPlacesAVector) {
    return CountGradientChangesPortable(a, b, places);
  }
  const size_t whole = places / kPlacesAVector;
  const size_t rest = places - kPlacesAVector * whole;
  uint32_t changed = 0;
  __m256i lanes = _mm256_setzero_si256();
  for (size_t v = 0; v < whole; ++v) {
    lanes = _mm256_sub_epi8(lanes, ChangedLanes(a + kPlacesAVector * v, b + kPlacesAVector * v));
    if ((v + 1) % kVectorsPerFold == 0) {
      changed += FoldLanes(lanes);
      lanes = _mm256_setzero_si256();
    }
  }
  if (rest > 0) {
    // The last vector starts at places - 32; its first 32 - rest lanes were counted.
    const __m256i index =
        _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m256i fresh =
        _mm256_cmpgt_epi8(index, _mm256_set1_epi8(static_cast<char>(31 - static_cast<int>(rest))));
    const size_t last = places - kPlacesAVector;
    lanes = _mm256_sub_epi8(lanes, _mm256_and_si256(ChangedLanes(a + last, b + last), fresh));
  }
  return changed + FoldLanes(lanes);
}

}  // namespace bizcard

#endif
