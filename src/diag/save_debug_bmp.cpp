// save_debug_bmp.cpp -- SaveDebugBmp
//
// The file is a bottom-up Windows bitmap: 14-byte file header, 40-byte information header,
// 256 grey palette entries (blue, green, red, 0), then the rows from the last raster row up
// to row 0, each padded with zero bytes to a multiple of 4. All fields little-endian.
// No heap: headers and palette are built in a buffer on the stack, rows are written straight
// from the caller's raster, and the padding comes from a small zero buffer. The file layer
// gathers the writes into a few large system calls (a call a row would cost more than the
// bytes): packed rows are lent to it, since the raster stays unchanged until the file is
// closed, and the rest is copied into a 32 KiB buffer on the stack.
#include "save_debug_bmp.h"

#include <cstddef>

#include "../file_io.h"

namespace bizcard {
namespace {

inline constexpr size_t kFileHeaderSize = 14;
inline constexpr size_t kInfoHeaderSize = 40;
inline constexpr size_t kPaletteSize = 1024;
inline constexpr size_t kGatherBytes = 32768;  // past this, larger buffers gain nothing measurable
inline constexpr size_t kStepStretch = 4096;   // pixels of a stepped row gathered at a time

void PutLittle16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutLittle32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
  at[2] = static_cast<uint8_t>(value >> 16);
  at[3] = static_cast<uint8_t>(value >> 24);
}

bool WriteAll(OutputFile* file, const void* bytes, size_t size) {
  return FileWrite(file, bytes, size) == size;
}

// One raster row: lent from the raster when packed, else copied a stretch at a time.
bool WriteRow(OutputFile* file, const FrameView& raster, const uint8_t* row) {
  const auto width = static_cast<size_t>(raster.width);
  if (HasPackedRows(raster)) {
    return FileWriteBorrowed(file, row, width) == width;
  }
  const auto step = static_cast<size_t>(raster.step);
  uint8_t stretch[kStepStretch];
  for (size_t first = 0; first < width; first += kStepStretch) {
    const size_t count = width - first < kStepStretch ? width - first : kStepStretch;
    for (size_t i = 0; i < count; ++i) {
      stretch[i] = row[(first + i) * step];
    }
    if (!WriteAll(file, stretch, count)) {
      return false;
    }
  }
  return true;
}

// The whole writer, into a file opened by `open` once the raster has passed its checks.
template <typename Open>
FileFailure Save(const FrameView& raster, const Open& open) {
  const int32_t width = raster.width;
  const int32_t height = raster.height;
  if (raster.pixels == nullptr || width < 0 || height < 0 || raster.step < 1) {
    return FileFailure::kWriteFailed;
  }
  const size_t stride = (static_cast<size_t>(width) + 3) & ~static_cast<size_t>(3);
  const size_t rowFill = stride - static_cast<size_t>(width);
  const uint64_t fileSize =
      static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) + kBmpPixelOffset;
  if (fileSize > UINT32_MAX) {
    return FileFailure::kWriteFailed;
  }

  uint8_t head[kBmpPixelOffset] = {};
  uint8_t* fileHeader = head;
  fileHeader[0] = 'B';
  fileHeader[1] = 'M';
  PutLittle32(fileHeader + 2, static_cast<uint32_t>(fileSize));
  PutLittle32(fileHeader + 10, kBmpPixelOffset);
  uint8_t* info = head + kFileHeaderSize;
  PutLittle32(info + 0, kInfoHeaderSize);
  PutLittle32(info + 4, static_cast<uint32_t>(width));
  PutLittle32(info + 8, static_cast<uint32_t>(height));  // positive: rows stored bottom-up
  PutLittle16(info + 12, 1);                             // planes
  PutLittle16(info + 14, 8);                             // bits a pixel
  uint8_t* palette = info + kInfoHeaderSize;
  for (uint32_t i = 0; i < 256; ++i) {
    palette[4 * i + 0] = static_cast<uint8_t>(i);
    palette[4 * i + 1] = static_cast<uint8_t>(i);
    palette[4 * i + 2] = static_cast<uint8_t>(i);
  }

  char gather[kGatherBytes];
  OutputFile file;
  if (!open(&file, gather, sizeof gather)) {
    return file.failure;
  }
  // Three header writes, then one write a row plus one for its fill.
  bool ok = WriteAll(&file, fileHeader, kFileHeaderSize) &&
            WriteAll(&file, info, kInfoHeaderSize) && WriteAll(&file, palette, kPaletteSize);
  static const uint8_t kZeros[4] = {0, 0, 0, 0};
  for (int32_t row = height - 1; ok && row >= 0; --row) {
    ok = WriteRow(&file, raster, RowAt(raster, static_cast<size_t>(row)));
    if (ok && rowFill != 0) {
      ok = WriteAll(&file, kZeros, rowFill);
    }
  }
  // The close sets the length to what was written, even after a short write.
  const bool closed = FileClose(&file);
  if (ok && closed) {
    return FileFailure::kNone;
  }
  return file.failure != FileFailure::kNone ? file.failure : FileFailure::kWriteFailed;
}

}  // namespace

FileFailure SaveDebugBmpIn(const OutputFolder& folder, const char* name, const FrameView& raster) {
  return Save(raster, [&folder, name](OutputFile* file, char* gather, size_t capacity) {
    return FileOpenIn(file, &folder, name, gather, capacity);
  });
}

int32_t SaveDebugBmp(const char* path, const FrameView& raster) {
  const FileFailure failure = Save(raster, [path](OutputFile* file, char* gather, size_t capacity) {
    return FileOpen(file, path, gather, capacity);
  });
  return failure == FileFailure::kNone ? 1 : 0;
}

int32_t SaveDebugBmp(const char* path, const uint8_t* raster, int32_t width, int32_t height) {
  return SaveDebugBmp(path, PackedFrame(raster, width, height));
}

}  // namespace bizcard
