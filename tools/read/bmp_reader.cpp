// bmp_reader.cpp -- uncompressed Windows bitmaps: 8-bit with a palette, 24- and 32-bit
//
// What the library's dumps are, and what most programs write: a 14-byte file header, an
// information header of 40 bytes or one of its longer versions (52, 56, 108, 124), for
// 8 bits a palette of up to 256 blue-green-red-pad entries, then rows bottom-up (top-down
// when the height is negative), each padded to a multiple of four bytes. 32-bit pixels may
// be declared as bit fields when the fields are the plain byte lanes. Every field is
// checked against the others and the file's length must be exactly the end of the rows;
// compressed, 1-, 4- and 16-bit bitmaps and the old 12-byte header are not read.
#include "read/image_formats.h"

namespace bizcard_tool {
namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kBitFieldsBytes = 12;  // red, green and blue masks after a 40-byte header
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kMaxPaletteEntries = 256;
constexpr uint32_t kRedMask = 0x00FF0000;
constexpr uint32_t kGreenMask = 0x0000FF00;
constexpr uint32_t kBlueMask = 0x000000FF;

uint32_t Little32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

uint32_t Little16(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8;
}

bool KnownInfoHeader(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// The header's fields, checked against each other.
struct BmpLayout {
  uint64_t width;
  uint64_t height;
  bool topDown;
  uint32_t bits;
  uint64_t entries;  // palette entries
  size_t tableAt;    // where the bit fields or the palette begin
  uint32_t fileSize;
  uint32_t pixelOffset;
  uint64_t stride;
  uint64_t end;  // where the rows end: the file's length
};

// kNeedMore, with the truncation in `reason`, when the bytes end inside the headers.
HeaderStep ReadBmpHeader(const uint8_t* bytes, size_t length, BmpLayout* layout,
                         std::string* reason) {
  if (length < kFileHeaderBytes + 4) {
    *reason = "truncated BMP file (in the file header)";
    return HeaderStep::kNeedMore;
  }
  const uint32_t fileSize = Little32(bytes + 2);
  const uint32_t pixelOffset = Little32(bytes + 10);
  const uint32_t infoSize = Little32(bytes + kFileHeaderBytes);
  if (!KnownInfoHeader(infoSize)) {
    *reason =
        "unsupported format (BMP with a " + std::to_string(infoSize) + "-byte information header)";
    return HeaderStep::kRefused;
  }
  const size_t infoEnd = kFileHeaderBytes + infoSize;
  if (length < infoEnd) {
    *reason = "truncated BMP file (in the information header)";
    return HeaderStep::kNeedMore;
  }
  const uint8_t* info = bytes + kFileHeaderBytes;
  const auto signedWidth = static_cast<int32_t>(Little32(info + 4));
  const auto signedHeight = static_cast<int32_t>(Little32(info + 8));
  const uint32_t planes = Little16(info + 12);
  const uint32_t bits = Little16(info + 14);
  const uint32_t compression = Little32(info + 16);
  const uint32_t imageSize = Little32(info + 20);
  const uint32_t coloursUsed = Little32(info + 32);
  if (planes != 1) {
    *reason = "bad BMP header: " + std::to_string(planes) + " planes";
    return HeaderStep::kRefused;
  }
  if (bits != 8 && bits != 24 && bits != 32) {
    *reason =
        "unsupported format (" + std::to_string(bits) + "-bit BMP; 8-, 24- and 32-bit are read)";
    return HeaderStep::kRefused;
  }
  size_t tableAt = infoEnd;  // where the bit fields or the palette begin
  if (compression == kCompressionBitFields && bits == 32) {
    const uint8_t* masks = info + 40;
    if (infoSize == 40) {
      if (length < infoEnd + kBitFieldsBytes) {
        *reason = "truncated BMP file (in the bit fields)";
        return HeaderStep::kNeedMore;
      }
      masks = bytes + infoEnd;
      tableAt += kBitFieldsBytes;
    }
    if (Little32(masks) != kRedMask || Little32(masks + 4) != kGreenMask ||
        Little32(masks + 8) != kBlueMask) {
      *reason = "unsupported format (32-bit BMP with bit fields other than bytes)";
      return HeaderStep::kRefused;
    }
  } else if (compression != kCompressionNone) {
    *reason = "unsupported format (compressed BMP)";
    return HeaderStep::kRefused;
  }
  if (signedWidth <= 0 || signedHeight == 0 || signedHeight == INT32_MIN) {
    *reason =
        "bad BMP header: size " + std::to_string(signedWidth) + "x" + std::to_string(signedHeight);
    return HeaderStep::kRefused;
  }
  const auto width = static_cast<uint64_t>(signedWidth);
  const bool topDown = signedHeight < 0;
  const auto height = static_cast<uint64_t>(topDown ? -int64_t{signedHeight} : signedHeight);
  if (!CheckFrameSize("BMP", width, height, bits / 8, reason)) {
    return HeaderStep::kRefused;
  }
  // The palette: 8-bit files index it; the others may carry one that nothing uses.
  const uint64_t entries = coloursUsed != 0 ? coloursUsed : bits == 8 ? kMaxPaletteEntries : 0;
  if (entries > kMaxPaletteEntries) {
    *reason = "bad BMP palette: " + std::to_string(coloursUsed) + " colours";
    return HeaderStep::kRefused;
  }
  const uint64_t paletteEnd = tableAt + 4 * entries;
  const uint64_t stride = (width * bits + 31) / 32 * 4;
  const uint64_t rowsBytes = stride * height;
  if (imageSize != 0 && imageSize != rowsBytes) {
    *reason = "bad BMP header: image size " + std::to_string(imageSize) + " where the rows take " +
              std::to_string(rowsBytes) + " bytes";
    return HeaderStep::kRefused;
  }
  if (pixelOffset < paletteEnd) {
    *reason = "bad BMP header: pixel data at " + std::to_string(pixelOffset) +
              ", inside the headers and palette (" + std::to_string(paletteEnd) + " bytes)";
    return HeaderStep::kRefused;
  }
  layout->width = width;
  layout->height = height;
  layout->topDown = topDown;
  layout->bits = bits;
  layout->entries = entries;
  layout->tableAt = tableAt;
  layout->fileSize = fileSize;
  layout->pixelOffset = pixelOffset;
  layout->stride = stride;
  layout->end = pixelOffset + rowsBytes;
  return HeaderStep::kKnown;
}

}  // namespace

HeaderStep BmpBudget(const uint8_t* bytes, size_t length, FileBudget* budget, std::string* reason) {
  BmpLayout layout{};
  const HeaderStep step = ReadBmpHeader(bytes, length, &layout, reason);
  if (step == HeaderStep::kKnown) {
    SetExactBudget(layout.end, "BMP", budget);
  }
  return step;
}

bool DecodeBmp(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason) {
  BmpLayout layout{};
  if (ReadBmpHeader(bytes, length, &layout, reason) != HeaderStep::kKnown) {
    return false;
  }
  const uint64_t width = layout.width;
  const uint64_t height = layout.height;
  const uint32_t bits = layout.bits;
  const uint64_t entries = layout.entries;
  const uint64_t stride = layout.stride;
  const uint64_t end = layout.end;
  const uint32_t pixelOffset = layout.pixelOffset;
  const uint32_t fileSize = layout.fileSize;
  if (length != end) {
    *reason = length < end
                  ? "truncated BMP file (" + std::to_string(length) + " of " + std::to_string(end) +
                        " bytes)"
                  : "BMP file has " + std::to_string(length - end) + " bytes after its pixel data";
    return false;
  }
  if (fileSize != length) {
    *reason = "bad BMP header: file size " + std::to_string(fileSize) + " where the file has " +
              std::to_string(length) + " bytes";
    return false;
  }
  uint8_t greyOf[kMaxPaletteEntries] = {};
  for (size_t i = 0; bits == 8 && i < entries; ++i) {
    const uint8_t* entry = bytes + layout.tableAt + 4 * i;
    greyOf[i] = LumaOf(entry[2], entry[1], entry[0]);
  }
  SizeFrame(frame, width, height);
  const size_t pixelBytes = bits / 8;
  for (size_t y = 0; y < height; ++y) {
    const size_t stored = layout.topDown ? y : height - 1 - y;
    const uint8_t* row = bytes + pixelOffset + stored * stride;
    uint8_t* out = frame->pixels.data() + y * width;
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* p = row + x * pixelBytes;
      if (bits != 8) {
        out[x] = LumaOf(p[2], p[1], p[0]);
      } else if (*p < entries) {
        out[x] = greyOf[*p];
      } else {
        *reason = "bad BMP palette: a pixel refers to colour " + std::to_string(*p) + " of " +
                  std::to_string(entries);
        return false;
      }
    }
  }
  return true;
}

}  // namespace bizcard_tool
