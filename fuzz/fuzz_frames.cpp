// fuzz_frames.cpp -- frame descriptors and their pixels for the public API's fuzz targets
#include "fuzz_frames.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace bizcard_fuzz {
namespace {

// Wide enough for any product of a frame's figures; __extension__ keeps -Wpedantic quiet.
__extension__ typedef __int128 Int;

}  // namespace

// A single draw sets both flags, so they are never true together. Only the flags change here;
// `frame.pixels` keeps its value.
void DrawNull(FuzzedDataProvider& data, DrawnFrame* f) {
  const int kind = data.ConsumeIntegralInRange<int>(0, 31);
  f->null = kind == 0;
  f->nullPixels = kind == 1;
}

// Needs only the width, which may be zero, negative or huge; height and pixels are not read.
void DrawLayout(FuzzedDataProvider& data, DrawnFrame* f) {
  const int32_t W = f->frame.width;
  switch (data.ConsumeIntegralInRange<int>(0, 15)) {
    case 0:
      f->frame.step = data.ConsumeIntegral<int>();  // mostly refused: below 1, or absurd
      break;
    case 10:
    case 11:
    case 12:
    case 13:
      f->frame.step = 2;
      break;
    case 14:
      f->frame.step = 3;
      break;
    case 15:
      f->frame.step = 4;
      break;
    default:
      f->frame.step = 1;
      break;
  }
  // The product is taken in 128 bits because width and step may both be any 32-bit value. A
  // negative product becomes a packed row of 0.
  const Int rowBytes = static_cast<Int>(W) * f->frame.step;
  const Int packedRow = std::clamp<Int>(rowBytes, 0, PTRDIFF_MAX);
  Int pitch = packedRow;
  switch (data.ConsumeIntegralInRange<int>(0, 15)) {
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
      pitch += data.ConsumeIntegralInRange<int>(1, 64);
      break;
    case 11:
      pitch += data.ConsumeIntegralInRange<int>(65, 1 << 16);
      break;
    case 12:  // a row shorter than its pixels
      // With width 100 and step 2 the packed row is 200, so 1 to 200 is taken off and the pitch
      // ends between 199 and 0.
      pitch -= data.ConsumeIntegralInRange<int64_t>(
          1, static_cast<int64_t>(std::clamp<Int>(packedRow, 1, INT64_MAX)));
      break;
    case 13:  // rows so far apart that the extent leaves the address range
      // With few rows the low end of this range still fits the address range, so an accepted
      // layout can be far too large to allocate; the `most` of Extent tells.
      pitch = data.ConsumeIntegralInRange<int64_t>(PTRDIFF_MAX / 2048, PTRDIFF_MAX);
      break;
    case 14:
      pitch = 0;
      break;
    case 15:
      pitch = data.ConsumeIntegral<int64_t>();
      break;
    default:
      break;
  }
  pitch = std::clamp<Int>(pitch, PTRDIFF_MIN, PTRDIFF_MAX);
  const bool bottomUp = data.ConsumeBool();
  // PTRDIFF_MIN has no positive counterpart in ptrdiff_t, so it stays as drawn. A negative pitch
  // may be negated to a positive one, which is why `bottomUp` follows the final sign and not the
  // draw.
  f->frame.stride = static_cast<ptrdiff_t>(bottomUp && pitch > PTRDIFF_MIN ? -pitch : pitch);
  f->bottomUp = f->frame.stride < 0;
}

bool LayoutAccepted(const bizcard_frame& f) {
  if (f.step < 1) {
    return false;
  }
  // A frame without pixels passes with any stride, even PTRDIFF_MIN, but only after its step has
  // been checked.
  if (f.width <= 0 || f.height <= 0) {
    return true;
  }
  if (f.stride == PTRDIFF_MIN) {
    return false;
  }
  const Int pitch = f.stride < 0 ? -static_cast<Int>(f.stride) : static_cast<Int>(f.stride);
  const Int rowBytes = static_cast<Int>(f.width) * f.step;
  // The last row counts its pixels, not a full pitch: width 100, height 3, step 2, stride 256 give
  // 2 * 256 + 200 = 712.
  return pitch >= rowBytes && (static_cast<Int>(f.height) - 1) * pitch + rowBytes <= PTRDIFF_MAX;
}

// Ends at the last pixel itself, without the rest of its step: width 100, height 3, step 2, stride
// 256 give 512 + 198 + 1 = 711. A frame with pixels spans at least 1 byte, so 0 is free to mean
// too large.
size_t Extent(const bizcard_frame& f, size_t most) {
  const Int pitch = f.stride < 0 ? -static_cast<Int>(f.stride) : static_cast<Int>(f.stride);
  const Int extent =
      (static_cast<Int>(f.height) - 1) * pitch + (static_cast<Int>(f.width) - 1) * f.step + 1;
  return extent > static_cast<Int>(most) ? 0 : static_cast<size_t>(extent);
}

// Needs an accepted layout with pixels, an extent the caller has found small enough to allocate,
// and width x height bytes in `packed`. The block stays owned by `f`, and `frame.pixels` points
// into it.
void LayOut(DrawnFrame* f, uint8_t noise) {
  const size_t extent = Extent(f->frame, SIZE_MAX);
  f->block = std::make_unique<ExactBuffer>(extent);
  uint8_t* block = f->block->bytes.get();
  // `noise` alters only the low byte, so the state cannot start at 0, where the shifts and xors
  // would stay stuck.
  uint32_t state = 0x9e3779b9u ^ noise;
  // The noise covers the whole block first; the pixels then overwrite their own bytes.
  for (size_t i = 0; i < extent; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    block[i] = static_cast<uint8_t>(state >> 24);
  }
  const auto W = static_cast<size_t>(f->frame.width);
  const auto H = static_cast<size_t>(f->frame.height);
  const size_t pitch = static_cast<size_t>(f->bottomUp ? -f->frame.stride : f->frame.stride);
  const auto step = static_cast<size_t>(f->frame.step);
  for (size_t r = 0; r < H; ++r) {
    uint8_t* row = block + (f->bottomUp ? H - 1 - r : r) * pitch;
    for (size_t c = 0; c < W; ++c) {
      row[c * step] = f->packed[r * W + c];
    }
  }
  // Points at the top row, which is the highest in memory when bottom-up: with 3 rows and stride
  // -256 it is at offset 512, and row 2 is at 512 - 2 * 256 = 0.
  f->frame.pixels = block + (f->bottomUp ? (H - 1) * pitch : 0);
}

void DrawSize(FuzzedDataProvider& data, std::span<const Sides> caps, bizcard_frame* frame) {
  switch (data.ConsumeIntegralInRange<int>(0, 15)) {
    case 0:
      frame->width = data.ConsumeIntegralInRange<int32_t>(56, 72);
      frame->height = data.ConsumeIntegralInRange<int32_t>(56, 72);
      break;
    case 1:
      frame->width = data.ConsumeIntegral<int32_t>();
      frame->height = data.ConsumeIntegral<int32_t>();
      break;
    case 2: {
      // `caps` must not be empty, or `size() - 1` would wrap round.
      const Sides cap = caps[data.ConsumeIntegralInRange<size_t>(0, caps.size() - 1)];
      frame->width = cap.width;
      frame->height = cap.height;
      break;
    }
    case 3:  // long strips, either way
      frame->width = data.ConsumeIntegralInRange<int32_t>(64, 4096);
      frame->height = data.ConsumeIntegralInRange<int32_t>(64, 96);
      if (data.ConsumeBool()) {
        std::swap(frame->width, frame->height);
      }
      break;
    default:
      frame->width = data.ConsumeIntegralInRange<int32_t>(64, 800);
      frame->height = data.ConsumeIntegralInRange<int32_t>(64, 600);
      break;
  }
}

bizcard_status SizeRefusal(const bizcard_frame& f) {
  const int64_t W = f.width;
  const int64_t H = f.height;
  if (W < BIZCARD_LOCATE_MIN_SIDE || H < BIZCARD_LOCATE_MIN_SIDE) {
    return BIZCARD_FRAME_TOO_SMALL;
  }
  // The sides are 64-bit, so their product cannot overflow.
  if (W > BIZCARD_LOCATE_MAX_WIDTH || H > BIZCARD_LOCATE_MAX_HEIGHT ||
      W * H > BIZCARD_LOCATE_MAX_PIXELS) {
    return BIZCARD_FRAME_TOO_LARGE;
  }
  return BIZCARD_JUDGED;
}

bool AreaAccepted(const bizcard_rect& a, int64_t W, int64_t H) {
  if (a.left == 0 && a.top == 0 && a.right == 0 && a.bottom == 0) {
    return true;
  }
  // Right and bottom are exclusive, so they may equal W and H. The differences are widened first,
  // since a very negative right minus a positive left would overflow 32 bits.
  return a.left >= 0 && a.top >= 0 && a.right <= W && a.bottom <= H &&
         int64_t{a.right} - a.left >= BIZCARD_LOCATE_MIN_SIDE &&
         int64_t{a.bottom} - a.top >= BIZCARD_LOCATE_MIN_SIDE;
}

}  // namespace bizcard_fuzz
