// profile_samples_avx2.cpp -- a profile across a side, four samples at a time, AVX2 build
//
// The places and the weights of four samples in four double lanes, by the portable build's
// operations in its order (no contraction: the target has no fused multiply-add), so the
// same doubles; each lane's four pixels read as two pairs of neighbours into one 32-bit
// word. Packed rows only (a pair is two neighbouring bytes); other layouts and profiles too
// short for a vector go to the portable build.
#include <cstring>

#include "profile_samples.h"

#if BIZCARD_AVX2_KERNELS
#include <immintrin.h>

namespace bizcard {
namespace {

struct Lanes {
  __m256d baseX;
  __m256d baseY;
  __m256d inwardX;
  __m256d inwardY;
  __m256d shiftX;
  __m256d shiftY;
  __m256d first;
  __m256d spacing;
  __m128i lastColumn;  // width - 2: a sample on the last column weighs it fully
  __m128i lastRow;
};

BIZCARD_AVX2 inline uint16_t PairAt(const uint8_t* at) {
  uint16_t pair = 0;
  std::memcpy(&pair, at, sizeof pair);
  return pair;
}

// The brightness at four points (x, y), as SampleAt gives it.
BIZCARD_AVX2 inline __m256d Interpolate(const FrameView& f, const Lanes& l, __m256d x, __m256d y) {
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d fx = _mm256_sub_pd(x, half);
  const __m256d fy = _mm256_sub_pd(y, half);
  const __m128i column = _mm_min_epi32(_mm256_cvttpd_epi32(fx), l.lastColumn);
  const __m128i row = _mm_min_epi32(_mm256_cvttpd_epi32(fy), l.lastRow);
  const __m256d ax = _mm256_sub_pd(fx, _mm256_cvtepi32_pd(column));
  const __m256d ay = _mm256_sub_pd(fy, _mm256_cvtepi32_pd(row));
  alignas(16) int32_t columns[4];
  alignas(16) int32_t rows[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(columns), column);
  _mm_store_si128(reinterpret_cast<__m128i*>(rows), row);
  const uint8_t* tops[4];
  for (size_t k = 0; k < 4; ++k) {
    tops[k] = RowAt(f, static_cast<size_t>(rows[k])) + columns[k];
  }
  // Lane k: its top pair in the low half, the pair below in the high one.
  __m128i words = _mm_setzero_si128();
  words = _mm_insert_epi16(words, PairAt(tops[0]), 0);
  words = _mm_insert_epi16(words, PairAt(tops[0] + f.stride), 1);
  words = _mm_insert_epi16(words, PairAt(tops[1]), 2);
  words = _mm_insert_epi16(words, PairAt(tops[1] + f.stride), 3);
  words = _mm_insert_epi16(words, PairAt(tops[2]), 4);
  words = _mm_insert_epi16(words, PairAt(tops[2] + f.stride), 5);
  words = _mm_insert_epi16(words, PairAt(tops[3]), 6);
  words = _mm_insert_epi16(words, PairAt(tops[3] + f.stride), 7);
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i topLeft = _mm_and_si128(words, byte);
  const __m128i topRight = _mm_and_si128(_mm_srli_epi32(words, 8), byte);
  const __m128i bottomLeft = _mm_and_si128(_mm_srli_epi32(words, 16), byte);
  const __m128i bottomRight = _mm_srli_epi32(words, 24);
  const __m256d upper =
      _mm256_add_pd(_mm256_cvtepi32_pd(topLeft),
                    _mm256_mul_pd(ax, _mm256_cvtepi32_pd(_mm_sub_epi32(topRight, topLeft))));
  const __m256d lower =
      _mm256_add_pd(_mm256_cvtepi32_pd(bottomLeft),
                    _mm256_mul_pd(ax, _mm256_cvtepi32_pd(_mm_sub_epi32(bottomRight, bottomLeft))));
  return _mm256_add_pd(upper, _mm256_mul_pd(ay, _mm256_sub_pd(lower, upper)));
}

}  // namespace

BIZCARD_AVX2 void FillProfileAvx2(const FrameView& frame, const ProfileLine& line,
                                  double* profile) {
  if (!HasPackedRows(frame) || line.samples < 4) {
    FillProfilePortable(frame, line, profile);
    return;
  }
  const Lanes l{_mm256_set1_pd(line.base.x),     _mm256_set1_pd(line.base.y),
                _mm256_set1_pd(line.inward.x),   _mm256_set1_pd(line.inward.y),
                _mm256_set1_pd(line.shift.x),    _mm256_set1_pd(line.shift.y),
                _mm256_set1_pd(line.first),      _mm256_set1_pd(line.spacing),
                _mm_set1_epi32(frame.width - 2), _mm_set1_epi32(frame.height - 2)};
  const __m256d lanes = _mm256_set_pd(3, 2, 1, 0);
  // Groups of four samples; the last is the profile's last four, which may overlap the one
  // before: those samples get the same values again.
  for (int32_t group = 0;; group += 4) {
    const int32_t i = group + 4 <= line.samples ? group : line.samples - 4;
    // i + lane: small whole numbers, exact as doubles, as the portable build converts them.
    const __m256d index = _mm256_add_pd(_mm256_set1_pd(i), lanes);
    const __m256d along = _mm256_add_pd(l.first, _mm256_mul_pd(index, l.spacing));
    const __m256d x = _mm256_add_pd(l.baseX, _mm256_mul_pd(along, l.inwardX));
    const __m256d y = _mm256_add_pd(l.baseY, _mm256_mul_pd(along, l.inwardY));
    const __m256d before =
        Interpolate(frame, l, _mm256_sub_pd(x, l.shiftX), _mm256_sub_pd(y, l.shiftY));
    const __m256d after =
        Interpolate(frame, l, _mm256_add_pd(x, l.shiftX), _mm256_add_pd(y, l.shiftY));
    _mm256_storeu_pd(profile + i, _mm256_add_pd(before, after));
    if (i + 4 >= line.samples) {
      break;
    }
  }
}

}  // namespace bizcard

#endif
