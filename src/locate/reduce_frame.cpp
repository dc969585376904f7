// reduce_frame.cpp -- block means: one pass over the frame, a band of rows summed into a row of
// column sums, then each block's columns
#include "reduce_frame.h"

#include <algorithm>
#include <type_traits>

#include "locate_tuning.h"

namespace bizcard {

// Adding kReducedLongSide - 1 before the whole-number division rounds up, so the longer side
// divided by the returned scale never exceeds kReducedLongSide.
int32_t ReductionScale(int32_t width, int32_t height) {
  const int32_t longSide = std::max(width, height);
  return std::max(kMinScale, (longSide + kReducedLongSide - 1) / kReducedLongSide);
}

// Half the divisor is added first, so the quotient is 2^32 / scale^2 rounded to nearest: scale 2
// gives 2^30 exactly, scale 3 gives 477218588. The scale must not be 0.
uint64_t MeanReciprocal(size_t scale) {
  return ((uint64_t{1} << 32) + scale * scale / 2) / (scale * scale);
}

// One 32-bit entry per frame column. The same bytes hold the 2 * cells * scale 16-bit entries a
// ReduceCellRow may use, so one buffer serves both widths of sums.
size_t ReductionRowBytes(int32_t width) {
  return static_cast<size_t>(width) * sizeof(uint32_t);
}

void SumColumnsPortable(const uint8_t* top, ptrdiff_t stride, size_t rows, size_t count,
                        uint16_t* sums) {
  // The first row is copied rather than added to zeroed sums: the fill cost as much as a row.
  for (size_t x = 0; x < count; ++x) {
    // Row 0 is read whatever `rows` says, so a band needs at least one row.
    sums[x] = top[x];
  }
  for (size_t r = 1; r < rows; ++r) {
    const uint8_t* row = top + static_cast<ptrdiff_t>(r) * stride;
    for (size_t x = 0; x < count; ++x) {
      // At most 257 rows of 255 add up to 65535, so the narrowing cast loses nothing within
      // kNarrowSumRows.
      sums[x] = static_cast<uint16_t>(sums[x] + row[x]);
    }
  }
}

namespace {

// The same for any layout and either width of sums, a pixel `step` bytes from the next.
template <class Sum>
void SumColumnsStepped(const FrameView& frame, size_t firstRow, size_t rows, size_t count,
                       Sum* sums) {
  const uint8_t* top = RowAt(frame, firstRow);
  for (size_t x = 0; x < count; ++x) {
    sums[x] = top[static_cast<ptrdiff_t>(x) * frame.step];
  }
  for (size_t r = 1; r < rows; ++r) {
    const uint8_t* row = RowAt(frame, firstRow + r);
    for (size_t x = 0; x < count; ++x) {
      sums[x] = static_cast<Sum>(sums[x] + row[static_cast<ptrdiff_t>(x) * frame.step]);
    }
  }
}

inline uint8_t BlockMean(uint32_t sum, uint64_t reciprocal) {
  // The 2^31 is one half in 32.32 fixed point, so halves round up: at scale 2 a sum of 10 is 2.5
  // and gives 3. The product is 64 bits wide because the reciprocal is.
  return static_cast<uint8_t>(
      std::min<uint64_t>(255, (sum * reciprocal + (uint64_t{1} << 31)) >> 32));
}

// One row of cells from the column sums, the block width known when compiled, so that the
// block's sum is a few plain additions.
template <size_t kScale, class Sum>
void MeanRowOf(const Sum* sums, size_t width, uint64_t reciprocal, uint8_t* out) {
  for (size_t j = 0; j < width; ++j) {
    const Sum* block = sums + j * kScale;
    uint32_t sum = 0;
    for (size_t k = 0; k < kScale; ++k) {
      sum += block[k];
    }
    out[j] = BlockMean(sum, reciprocal);
  }
}

template <class Sum>
void MeanRow(const Sum* sums, size_t scale, size_t width, uint64_t reciprocal, uint8_t* out) {
  // The cases only fix the block width at compile time; other scales, such as 7 or 9, take the
  // loop below and get the same values.
  switch (scale) {
    case 2:
      return MeanRowOf<2>(sums, width, reciprocal, out);
    case 3:
      return MeanRowOf<3>(sums, width, reciprocal, out);
    case 4:
      return MeanRowOf<4>(sums, width, reciprocal, out);
    case 5:
      return MeanRowOf<5>(sums, width, reciprocal, out);
    case 6:
      return MeanRowOf<6>(sums, width, reciprocal, out);
    case 8:
      return MeanRowOf<8>(sums, width, reciprocal, out);
    case 10:
      return MeanRowOf<10>(sums, width, reciprocal, out);
    default:
      break;
  }
  for (size_t j = 0; j < width; ++j) {
    const Sum* block = sums + j * scale;
    uint32_t sum = 0;
    for (size_t k = 0; k < scale; ++k) {
      sum += block[k];
    }
    out[j] = BlockMean(sum, reciprocal);
  }
}

template <class Sum>
void ReduceRows(const FrameView& frame, ReduceCellRow reduceCellRow, ReducedPicture* picture,
                Sum* rowSums) {
  const auto scale = static_cast<size_t>(picture->scale);
  const auto width = static_cast<size_t>(picture->width);
  // Columns from here to the frame's right edge belong to no whole block and are not summed.
  const size_t used = width * scale;
  const uint64_t reciprocal = MeanReciprocal(scale);
  for (size_t i = 0; i < static_cast<size_t>(picture->height); ++i) {
    uint8_t* out = picture->cells + i * width;
    // A ReduceCellRow takes 16-bit sums only, so this branch must not be compiled for 32-bit ones;
    // those take the stepped path even when the rows are packed.
    if constexpr (std::is_same_v<Sum, uint16_t>) {
      if (HasPackedRows(frame)) {
        reduceCellRow(RowAt(frame, i * scale), frame.stride, scale, width, rowSums, out);
        continue;
      }
    }
    SumColumnsStepped(frame, i * scale, scale, used, rowSums);
    MeanRow(rowSums, scale, width, reciprocal, out);
  }
}

}  // namespace

void MeanRowPortable(const uint16_t* sums, size_t scale, size_t cells, uint8_t* out) {
  // The same reciprocal as in ReduceRows, so packed and stepped frames round alike.
  MeanRow(sums, scale, cells, MeanReciprocal(scale), out);
}

void ReduceCellRowPortable(const uint8_t* top, ptrdiff_t stride, size_t scale, size_t cells,
                           uint16_t* work, uint8_t* out) {
  SumColumnsPortable(top, stride, scale, cells * scale, work);
  MeanRowPortable(work, scale, cells, out);
}

void ReduceFrame(const FrameView& frame, ReduceCellRow reduceCellRow, ReducedPicture* picture,
                 uint32_t* rowSums) {
  // The scale is also the number of rows in a band: 257 still fits 16-bit sums, while 258 could
  // reach 65790 and needs the 32-bit ones.
  if (static_cast<size_t>(picture->scale) <= kNarrowSumRows) {
    ReduceRows(frame, reduceCellRow, picture, reinterpret_cast<uint16_t*>(rowSums));
  } else {
    ReduceRows(frame, reduceCellRow, picture, rowSums);
  }
}

}  // namespace bizcard
