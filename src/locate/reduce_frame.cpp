// reduce_frame.cpp -- block means: one pass over the frame, rows summed into a row of sums
#include "reduce_frame.h"

#include <algorithm>

#include "locate_tuning.h"

namespace bizcard {

int32_t ReductionScale(int32_t width, int32_t height) {
  const int32_t longSide = std::max(width, height);
  return std::max(kMinScale, (longSide + kReducedLongSide - 1) / kReducedLongSide);
}

size_t ReductionRowBytes(int32_t width) {
  return static_cast<size_t>(width) * sizeof(uint32_t);
}

namespace {

// Adds one frame row's first `count` pixels into the sums; packed rows in a loop the
// compiler widens.
void AddRow(const uint8_t* row, ptrdiff_t step, size_t count, uint32_t* sums) {
  if (step == 1) {
    for (size_t x = 0; x < count; ++x) {
      sums[x] += row[x];
    }
    return;
  }
  for (size_t x = 0; x < count; ++x) {
    sums[x] += row[static_cast<ptrdiff_t>(x) * step];
  }
}

}  // namespace

void ReduceFrame(const FrameView& frame, ReducedPicture* picture, uint32_t* rowSums) {
  const auto scale = static_cast<size_t>(picture->scale);
  const auto width = static_cast<size_t>(picture->width);
  const size_t used = width * scale;
  const uint32_t area = static_cast<uint32_t>(scale * scale);
  for (size_t i = 0; i < static_cast<size_t>(picture->height); ++i) {
    std::fill(rowSums, rowSums + used, 0U);
    for (size_t r = 0; r < scale; ++r) {
      AddRow(RowAt(frame, i * scale + r), frame.step, used, rowSums);
    }
    uint8_t* out = picture->cells + i * width;
    for (size_t j = 0; j < width; ++j) {
      uint32_t sum = 0;
      const uint32_t* block = rowSums + j * scale;
      for (size_t k = 0; k < scale; ++k) {
        sum += block[k];
      }
      out[j] = static_cast<uint8_t>((sum + area / 2) / area);
    }
  }
}

}  // namespace bizcard
