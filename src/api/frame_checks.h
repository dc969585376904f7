// frame_checks.h -- the checks every public call makes of its records and frames
//
// Shared by the entry points of every analysis, so that a frame refused by one is refused by
// all with the same status, in the header's order of checks.
#ifndef BIZCARD_FRAME_CHECKS_H
#define BIZCARD_FRAME_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../frame_view.h"
#include "bizcard_analysis.h"

namespace bizcard {

// Hands a record filled whole to the caller, whose record is `size` bytes (an accepted
// size): the fields that size holds, and its own struct_size.
template <class Record>
void Deliver(Record* full, Record* caller, size_t size) {
  full->struct_size = size;
  std::memcpy(caller, full, size);
}

// The analyses' view of a caller's frame descriptor.
inline FrameView ViewOf(const bizcard_frame* frame) {
  return FrameView{frame->pixels, frame->width, frame->height, frame->stride, frame->step};
}

inline bool IsNullFrame(const bizcard_frame* frame) {
  return frame == nullptr || frame->pixels == nullptr;
}

// The layout checks of a frame that has pixels.
inline bizcard_status CheckLayout(const bizcard_frame* frame) {
  if (frame->step < 1) {
    return BIZCARD_BAD_LAYOUT;
  }
  if (frame->width > 0 && frame->height > 0) {
    // PTRDIFF_MIN has no magnitude in its own type: refused before it would be negated.
    if (frame->stride == PTRDIFF_MIN) {
      return BIZCARD_BAD_LAYOUT;
    }
    const auto rowBytes = static_cast<int64_t>(frame->width) * frame->step;
    const int64_t pitch = frame->stride < 0 ? -static_cast<int64_t>(frame->stride)
                                            : static_cast<int64_t>(frame->stride);
    if (pitch < rowBytes) {
      return BIZCARD_BAD_LAYOUT;
    }
    // The span of addresses from the top row's first pixel to the last row's last one
    // must be an address difference: past it, pointer arithmetic is undefined.
    const int64_t rows = frame->height - 1;
    if (rows > 0 && pitch > (PTRDIFF_MAX - rowBytes) / rows) {
      return BIZCARD_BAD_LAYOUT;
    }
  }
  return BIZCARD_JUDGED;
}

// The first of the checks that every frame of a call must pass, in the header's order.
inline bizcard_status CheckFrame(const bizcard_frame* frame) {
  return IsNullFrame(frame) ? BIZCARD_NULL_FRAME : CheckLayout(frame);
}

// The card locator's frame sizes, which the motion measure and the trigger take too: checked
// after the layout, before any pixel is read.
inline bizcard_status CheckLocatableSize(const bizcard_frame* frame) {
  if (frame->width < BIZCARD_LOCATE_MIN_SIDE || frame->height < BIZCARD_LOCATE_MIN_SIDE) {
    return BIZCARD_FRAME_TOO_SMALL;
  }
  const bool tooLarge =
      frame->width > BIZCARD_LOCATE_MAX_WIDTH || frame->height > BIZCARD_LOCATE_MAX_HEIGHT ||
      static_cast<int64_t>(frame->width) * frame->height > BIZCARD_LOCATE_MAX_PIXELS;
  return tooLarge ? BIZCARD_FRAME_TOO_LARGE : BIZCARD_JUDGED;
}

}  // namespace bizcard

#endif  // BIZCARD_FRAME_CHECKS_H
