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

// Row sums fit 16 bits up to this scale (257 rows of 255), which halves the pass's traffic.
constexpr size_t kNarrowSumScale = 65535 / 255;

// Adds one frame row's first `count` pixels into the sums; packed rows in a loop the
// compiler widens.
template <class Sum>
void AddRow(const uint8_t* row, ptrdiff_t step, size_t count, Sum* sums) {
  if (step == 1) {
    for (size_t x = 0; x < count; ++x) {
      sums[x] = static_cast<Sum>(sums[x] + row[x]);
    }
    return;
  }
  for (size_t x = 0; x < count; ++x) {
    sums[x] = static_cast<Sum>(sums[x] + row[static_cast<ptrdiff_t>(x) * step]);
  }
}

template <class Sum>
void ReduceRows(const FrameView& frame, ReducedPicture* picture, Sum* rowSums) {
  const auto scale = static_cast<size_t>(picture->scale);
  const auto width = static_cast<size_t>(picture->width);
  const size_t used = width * scale;
  // The mean by a multiplication in 32.32 fixed point: a division per cell would cost more
  // than the whole pass over the frame.
  const uint64_t reciprocal = ((uint64_t{1} << 32) + scale * scale / 2) / (scale * scale);
  for (size_t i = 0; i < static_cast<size_t>(picture->height); ++i) {
    std::fill(rowSums, rowSums + used, Sum{0});
    for (size_t r = 0; r < scale; ++r) {
      AddRow(RowAt(frame, i * scale + r), frame.step, used, rowSums);
    }
    uint8_t* out = picture->cells + i * width;
    for (size_t j = 0; j < width; ++j) {
      uint32_t sum = 0;
      const Sum* block = rowSums + j * scale;
      for (size_t k = 0; k < scale; ++k) {
        sum += block[k];
      }
      out[j] = static_cast<uint8_t>(
          std::min<uint64_t>(255, (sum * reciprocal + (uint64_t{1} << 31)) >> 32));
    }
  }
}

}  // namespace

void ReduceFrame(const FrameView& frame, ReducedPicture* picture, uint32_t* rowSums) {
  if (static_cast<size_t>(picture->scale) <= kNarrowSumScale) {
    ReduceRows(frame, picture, reinterpret_cast<uint16_t*>(rowSums));
  } else {
    ReduceRows(frame, picture, rowSums);
  }
}

}  // namespace bizcard
