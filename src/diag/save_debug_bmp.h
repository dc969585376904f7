// save_debug_bmp.h -- the writer of the diagnostic bitmap files
#ifndef BIZCARD_SAVE_DEBUG_BMP_H
#define BIZCARD_SAVE_DEBUG_BMP_H

#include <cstdint>

#include "../frame_view.h"

namespace bizcard {

// Bytes before the pixel rows: file header 14, information header 40, palette 1024.
inline constexpr uint32_t kBmpPixelOffset = 14 + 40 + 1024;

// Writes `raster` (width x height bytes, top row first, stride = width) as an uncompressed
// 8-bit BMP with a grey palette into the file `name`, created when absent and otherwise
// rewritten in place and cut to the length written (file_io.h), which leaves the same file
// as creating or truncating it would.
// Returns 1 when the whole file was written, 0 otherwise:
//   - null raster, negative width or height, or a file size that does not fit the format's
//     32-bit field: 0 before any file is opened, so an older file of that name stays intact;
//   - the file cannot be opened, or is refused (not a regular file, more than one link, a
//     symbolic link, another user's): 0, the file untouched;
//   - a write comes up short, or the length cannot be set: 0, the file ending where the
//     writing stopped (no retry, not removed).
// A width or height of 0 gives the headers and palette alone, and 1.
int32_t SaveDebugBmp(const char* name, const uint8_t* raster, int32_t width, int32_t height);

// The same for a raster read through its stride and step (frame_view.h): the file holds the
// pixels as if they were packed. Packed rows are written straight from the raster; rows of a
// step above 1 are gathered a stretch at a time in a small buffer on the stack.
int32_t SaveDebugBmp(const char* name, const FrameView& raster);

}  // namespace bizcard

#endif  // BIZCARD_SAVE_DEBUG_BMP_H
