// frame_view.h -- how the analyses see a caller's frame: rows a stride apart, pixels a step
//
// The exports pass packed frames (stride = width, step = 1); the analysis API passes what
// the caller describes: padded rows, bottom-up bitmaps (negative stride) and the luma bytes
// of packed YUYV / UYVY (step 2). The analyses read pixels only through RowAt and the step,
// so every layout gives the answer, figures and dumps of the same pixels packed.
#ifndef BIZCARD_FRAME_VIEW_H
#define BIZCARD_FRAME_VIEW_H

#include <cstddef>
#include <cstdint>

namespace bizcard {

struct FrameView {
  const uint8_t* pixels;  // the top row's first pixel; null for a null frame
  int32_t width;          // W
  int32_t height;         // H
  ptrdiff_t stride;       // bytes from a row to the next; negative for bottom-up frames
  ptrdiff_t step;         // bytes from a pixel to the next within a row, at least 1
};

// A packed frame: the exports' layout.
inline FrameView PackedFrame(const uint8_t* pixels, int32_t width, int32_t height) {
  return FrameView{pixels, width, height, width, 1};
}

// The first pixel of frame row `row` (0 = top). Only for rows inside the frame.
inline const uint8_t* RowAt(const FrameView& frame, size_t row) {
  return frame.pixels + static_cast<ptrdiff_t>(row) * frame.stride;
}

// True when the rows are plain byte runs, so that the kernels may read them in place.
inline bool HasPackedRows(const FrameView& frame) {
  return frame.step == 1;
}

}  // namespace bizcard

#endif  // BIZCARD_FRAME_VIEW_H
