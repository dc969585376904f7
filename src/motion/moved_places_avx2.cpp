// moved_places_avx2.cpp -- the test of every place, AVX2 build: 32 places a round
//
// The same 16-bit arithmetic as the portable build: an unsigned high multiply takes a level to
// the midway level, the allowance is added and taken off with saturation, and the four
// comparisons are signed. The marks of two vectors are packed into one of bytes. A row shorter
// than a round goes to the portable build.
#include "motion_tuning.h"
#include "moved_places.h"

#if BIZCARD_AVX2_KERNELS
#include <immintrin.h>

namespace bizcard {
namespace {

inline constexpr size_t kLanes = 16;

struct Factors {
  __m256i gain;
  __m256i offset;
  __m256i allowance;
};

BIZCARD_AVX2 inline __m256i Taken(const uint16_t* at, const Factors& f) {
  const __m256i level = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  return _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(level, kLevelBits), f.gain),
                          f.offset);
}

// All ones where `value` lies within low..high, both inclusive.
BIZCARD_AVX2 inline __m256i Within(__m256i value, __m256i low, __m256i high) {
  return _mm256_andnot_si256(
      _mm256_or_si256(_mm256_cmpgt_epi16(low, value), _mm256_cmpgt_epi16(value, high)),
      _mm256_set1_epi16(-1));
}

// 1 where the sixteen places from `i` moved, 0 where not, in 16-bit lanes.
BIZCARD_AVX2 inline __m256i Marks(const PlacePlanes& previous, const PlacePlanes& current, size_t i,
                                  const Factors& fp, const Factors& fq) {
  const __m256i p = Taken(previous.level + i, fp);
  const __m256i pLow = _mm256_subs_epi16(Taken(previous.low + i, fp), fp.allowance);
  const __m256i pHigh = _mm256_adds_epi16(Taken(previous.high + i, fp), fp.allowance);
  const __m256i q = Taken(current.level + i, fq);
  const __m256i qLow = _mm256_subs_epi16(Taken(current.low + i, fq), fq.allowance);
  const __m256i qHigh = _mm256_adds_epi16(Taken(current.high + i, fq), fq.allowance);
  const __m256i explained = _mm256_or_si256(Within(q, pLow, pHigh), Within(p, qLow, qHigh));
  return _mm256_andnot_si256(explained, _mm256_set1_epi16(1));
}

}  // namespace

BIZCARD_AVX2 void MarkMovedRowAvx2(const PlacePlanes& previous, const PlacePlanes& current,
                                   size_t from, size_t count, const ShakeTest& t, uint8_t* moved) {
  constexpr size_t kRound = 2 * kLanes;
  if (count < kRound) {
    MarkMovedRowPortable(previous, current, from, count, t, moved);
    return;
  }
  const Factors fp{_mm256_set1_epi16(static_cast<int16_t>(t.gainPrevious)),
                   _mm256_set1_epi16(t.offsetPrevious), _mm256_set1_epi16(t.allowance)};
  const Factors fq{_mm256_set1_epi16(static_cast<int16_t>(t.gainCurrent)),
                   _mm256_set1_epi16(t.offsetCurrent), _mm256_set1_epi16(t.allowance)};
  // Rounds of 32 places; the last is the row's last 32, which may overlap the one before.
  for (size_t c = 0;; c += kRound) {
    const size_t i = from + (c + kRound <= count ? c : count - kRound);
    const __m256i low = Marks(previous, current, i, fp, fq);
    const __m256i high = Marks(previous, current, i + kLanes, fp, fq);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(moved + i), bytes);
    if (c + kRound >= count) {
      break;
    }
  }
}

}  // namespace bizcard

#endif
