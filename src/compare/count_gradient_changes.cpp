// count_gradient_changes.cpp -- CountGradientChanges: where the horizontal edges differ.
//
// Every quantity here fits a byte (gradients and their difference lie in 0..255), so the
// inner loop works on unsigned bytes with no branches: the vectoriser handles sixteen or more
// places at a time. Its code spends most of its time in the scalar tails of the short runs,
// so x86-64 Linux also has an AVX2 build that takes each row's last 32 places as one more
// vector, with the places already counted masked out.
#include "../bizcard_limits.h"
#include "../byte_lanes.h"
#include "../cpu_features.h"
#include "../wider_vectors.h"
#include "reduced_planes.h"

#if BIZCARD_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace bizcard {
namespace {

inline constexpr size_t kPlacesPerByteCount = 255;

// Rows 10 .. lastRow, `places` places from column `first` of each: the number that changed.
int32_t CountChangedPlacesPortable(const uint8_t* smoothedCurrent, const uint8_t* smoothedPrevious,
                                   size_t stride, size_t first, size_t places, int32_t lastRow) {
  int32_t changed = 0;
  for (int32_t y = kCompareWindowMargin; y <= lastRow; ++y) {
    // a[i] and b[i] are the cells left of place i; a[i + 1] and b[i + 1] the places.
    const uint8_t* a = smoothedCurrent + static_cast<size_t>(y) * stride + first - 1;
    const uint8_t* b = smoothedPrevious + static_cast<size_t>(y) * stride + first - 1;
    // Counted in bytes, 255 places at a time: each partial count fits, and byte lanes keep
    // the loop at full vector width.
    uint32_t changedInRow = 0;
    for (size_t start = 0; start < places; start += kPlacesPerByteCount) {
      const size_t end =
          places - start < kPlacesPerByteCount ? places : start + kPlacesPerByteCount;
      uint8_t changedInRun = 0;
      for (size_t i = start; i < end; ++i) {
        const uint8_t ga = AbsoluteDifference(a[i + 1], a[i]);
        const uint8_t gb = AbsoluteDifference(b[i + 1], b[i]);
        changedInRun =
            static_cast<uint8_t>(changedInRun + (AbsoluteDifference(ga, gb) > kGradientTolerance));
      }
      changedInRow += changedInRun;
    }
    changed += static_cast<int32_t>(changedInRow);
  }
  return changed;
}

#if BIZCARD_AVX2_KERNELS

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
  // d > 10 as d == max(d, 11): there is no unsigned byte comparison.
  const __m256i limit = _mm256_set1_epi8(kGradientTolerance + 1);
  return _mm256_cmpeq_epi8(_mm256_max_epu8(d, limit), d);
}

BIZCARD_AVX2 inline uint32_t FoldLanes(__m256i lanes) {
  const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
  const __m128i half =
      _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return static_cast<uint32_t>(_mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1));
}

BIZCARD_AVX2
int32_t CountChangedPlacesAvx2(const uint8_t* smoothedCurrent, const uint8_t* smoothedPrevious,
                               size_t stride, size_t first, size_t places, int32_t lastRow) {
  if (places < 32) {
    return CountChangedPlacesPortable(smoothedCurrent, smoothedPrevious, stride, first, places,
                                      lastRow);
  }
  const size_t whole = places / 32;
  const size_t rest = places - 32 * whole;
  // The last vector of a row starts at places - 32; its first 32 - rest lanes were counted.
  const __m256i index =
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  const __m256i fresh =
      _mm256_cmpgt_epi8(index, _mm256_set1_epi8(static_cast<char>(31 - static_cast<int>(rest))));
  uint32_t changed = 0;
  for (int32_t y = kCompareWindowMargin; y <= lastRow; ++y) {
    const uint8_t* a = smoothedCurrent + static_cast<size_t>(y) * stride + first - 1;
    const uint8_t* b = smoothedPrevious + static_cast<size_t>(y) * stride + first - 1;
    __m256i lanes = _mm256_setzero_si256();
    for (size_t v = 0; v < whole; ++v) {
      lanes = _mm256_sub_epi8(lanes, ChangedLanes(a + 32 * v, b + 32 * v));
      if ((v + 1) % kVectorsPerFold == 0) {
        changed += FoldLanes(lanes);
        lanes = _mm256_setzero_si256();
      }
    }
    if (rest > 0) {
      const size_t last = places - 32;
      lanes = _mm256_sub_epi8(lanes, _mm256_and_si256(ChangedLanes(a + last, b + last), fresh));
    }
    changed += FoldLanes(lanes);
  }
  return static_cast<int32_t>(changed);
}

#endif

}  // namespace

GradientCount CountGradientChanges(const uint8_t* smoothedCurrent, const uint8_t* smoothedPrevious,
                                   int32_t width, int32_t height, int32_t firstColumn) {
  GradientCount count{0, 0};
  const int32_t lastColumn = width - 1 - kCompareWindowMargin;
  const int32_t lastRow = height - 1 - kCompareWindowMargin;
  if (firstColumn > lastColumn) {
    return count;
  }
  const size_t places = static_cast<size_t>(lastColumn - firstColumn) + 1;
#if BIZCARD_AVX2_KERNELS
  const auto countChanged = CpuHasAvx2() ? CountChangedPlacesAvx2 : CountChangedPlacesPortable;
#else
  const auto countChanged = CountChangedPlacesPortable;
#endif
  count.changed = countChanged(smoothedCurrent, smoothedPrevious, static_cast<size_t>(width),
                               static_cast<size_t>(firstColumn), places, lastRow);
  const int32_t rows = lastRow >= kCompareWindowMargin ? lastRow - kCompareWindowMargin + 1 : 0;
  count.compared = rows * static_cast<int32_t>(places);
  return count;
}

}  // namespace bizcard
