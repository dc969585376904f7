// reference_compare.h -- a plain, slow model of the comparison analyses, written straight
// from their description, to check the library's planes, dumps and verdicts against.
#ifndef BIZCARD_REFERENCE_COMPARE_H
#define BIZCARD_REFERENCE_COMPARE_H

#include <cstdint>
#include <vector>

namespace bizcard_test {

struct ReferenceComparison {
  int32_t w = 0;
  int32_t h = 0;
  std::vector<uint8_t> plane[4];  // w * h each, no padding
  int32_t changed = 0;
  int32_t compared = 0;
  int32_t verdict = 0;
};

// still = false: the change analysis; true: the stillness analysis.
ReferenceComparison ReferenceCompare(const uint8_t* current, const uint8_t* previous, int32_t W,
                                     int32_t H, bool still);

}  // namespace bizcard_test

#endif  // BIZCARD_REFERENCE_COMPARE_H
