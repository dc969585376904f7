// save_debug_bmp.h -- the writer of the diagnostic bitmap files
#ifndef BIZCARD_SAVE_DEBUG_BMP_H
#define BIZCARD_SAVE_DEBUG_BMP_H

#include <cstdint>

#include "../file_io.h"
#include "../frame_view.h"

namespace bizcard {

// Bytes before the pixel rows: file header 14, information header 40, palette 1024.
inline constexpr uint32_t kBmpPixelOffset = 14 + 40 + 1024;

// Writes `raster` (read through its stride and step, frame_view.h) as an uncompressed 8-bit
// BMP with a grey palette into the file `name` of `folder`, as the file layer writes files
// (file_io.h): the same file as creating or truncating it and writing the bytes would
// leave. Packed rows are written straight from the raster; rows of a step above 1 are
// gathered a stretch at a time in a small buffer on the stack.
// Returns FileFailure::kNone when the whole file was written, otherwise why not:
//   - null raster, negative width or height, or a file size that does not fit the format's
//     32-bit field: kWriteFailed before any file is opened, so an older file of that name
//     stays intact;
//   - the name is refused (a symbolic link, a FIFO, a device, a folder, another user's file,
//     a file with more than one link) or cannot be opened: the file untouched;
//   - a write comes up short, or the length cannot be set: the file ending where the
//     writing stopped (no retry, not removed).
// A width or height of 0 gives the headers and palette alone.
FileFailure SaveDebugBmpIn(const OutputFolder& folder, const char* name, const FrameView& raster);

// The same into the file at `path`, its folder opened for it alone; 1 when the whole file
// was written, 0 otherwise.
int32_t SaveDebugBmp(const char* path, const FrameView& raster);

// The same for a packed raster of width x height bytes, top row first.
int32_t SaveDebugBmp(const char* path, const uint8_t* raster, int32_t width, int32_t height);

}  // namespace bizcard

#endif  // BIZCARD_SAVE_DEBUG_BMP_H
