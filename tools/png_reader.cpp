// png_reader.cpp -- PNG through libspng: every colour type and bit depth, to grey
//
// libspng checks the chunk order, lengths and CRCs and the zlib stream; this file sets its
// limits, picks the output format that keeps each sample exact (grey stays grey, 16-bit
// samples stay 16-bit until they are rounded here) and insists on the whole file: a file
// cut anywhere before IEND is refused, even when the pixel data itself was complete.
// Gamma, transparency and the background colour are ignored, as a camera frame has none.
#include <spng.h>

#include <cstring>
#include <memory>

#include "image_formats.h"

namespace bizcard_tool {
namespace {

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

std::string PngError(int error) {
  switch (error) {
    case SPNG_IO_EOF:
    case SPNG_EOF:
    case SPNG_EIDAT_TOO_SHORT:
      return "truncated PNG file";
    case SPNG_EMEM:
      return "out of memory";
    case SPNG_EWIDTH:
    case SPNG_EHEIGHT:
      return "PNG header gives a zero or impossible size";
    case SPNG_ECHUNK_LIMITS:
      return "PNG metadata too large";
    default:
      return std::string("cannot decode PNG: ") + Printable(spng_strerror(error));
  }
}

enum class Samples : uint8_t { kGrey, kColour, kIndex };

struct Layout {
  int format;            // the spng_format asked for
  size_t bytesPerPixel;  // in that format (indices: 1, even when packed tighter)
  Samples samples;
  bool sixteen;  // 16-bit samples, host order
};

// Grey keeps its samples; grey with alpha becomes RGBA, whose luma is the grey again.
// Indices are decoded as they are stored and looked up here, since libspng would give a
// missing palette entry as black rather than refuse it.
Layout LayoutFor(const spng_ihdr& ihdr) {
  const bool sixteen = ihdr.bit_depth == 16;
  switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
      return sixteen ? Layout{SPNG_FMT_GA16, 4, Samples::kGrey, true}
                     : Layout{SPNG_FMT_G8, 1, Samples::kGrey, false};
    case SPNG_COLOR_TYPE_INDEXED:
      return Layout{SPNG_FMT_PNG, 1, Samples::kIndex, false};
    default:  // truecolour and grey, with or without alpha
      return sixteen ? Layout{SPNG_FMT_RGBA16, 8, Samples::kColour, true}
                     : Layout{SPNG_FMT_RGBA8, 4, Samples::kColour, false};
  }
}

// Turns the packed palette indices of `decoded` into grey; false for an index past the
// palette.
bool LookUpIndices(spng_ctx* ctx, const spng_ihdr& ihdr, const uint8_t* decoded, GreyFrame* frame,
                   std::string* reason) {
  spng_plte palette{};
  const int error = spng_get_plte(ctx, &palette);
  if (error != 0) {
    *reason = PngError(error);
    return false;
  }
  uint8_t greyOf[256] = {};
  for (uint32_t i = 0; i < palette.n_entries && i < 256; ++i) {
    greyOf[i] = LumaOf(palette.entries[i].red, palette.entries[i].green, palette.entries[i].blue);
  }
  const size_t width = ihdr.width;
  const size_t depth = ihdr.bit_depth;
  const size_t rowBytes = (width * depth + 7) / 8;
  const unsigned mask = (1u << depth) - 1;
  for (size_t y = 0; y < ihdr.height; ++y) {
    const uint8_t* row = decoded + y * rowBytes;
    uint8_t* out = frame->pixels.data() + y * width;
    for (size_t x = 0; x < width; ++x) {
      const size_t bit = x * depth;
      const unsigned index = (row[bit / 8] >> (8 - depth - bit % 8)) & mask;
      if (index >= palette.n_entries) {
        *reason = "bad PNG palette: a pixel refers to colour " + std::to_string(index) + " of " +
                  std::to_string(palette.n_entries);
        return false;
      }
      out[x] = greyOf[index];
    }
  }
  return true;
}

uint8_t Sample(const uint8_t* at, bool sixteen) {
  if (!sixteen) {
    return *at;
  }
  uint16_t value = 0;
  std::memcpy(&value, at, sizeof value);  // host order, as libspng writes it
  return EightBitsOf(value);
}

}  // namespace

bool DecodePng(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason) {
  const std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
  if (!ctx) {
    *reason = "out of memory";
    return false;
  }
  spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  // Chunks other than the image data are kept in memory by libspng: bounded like a header.
  spng_set_chunk_limits(ctx.get(), static_cast<size_t>(kMaxImageFileBytes),
                        static_cast<size_t>(kMaxHeaderBytes));
  int error = spng_set_png_buffer(ctx.get(), bytes, length);
  spng_ihdr ihdr{};
  if (error == 0) {
    error = spng_get_ihdr(ctx.get(), &ihdr);
  }
  if (error != 0) {
    *reason = PngError(error);
    return false;
  }
  const Layout layout = LayoutFor(ihdr);
  if (!CheckFrameSize("PNG", ihdr.width, ihdr.height, layout.bytesPerPixel, reason)) {
    return false;
  }
  size_t decodedBytes = 0;
  error = spng_decoded_image_size(ctx.get(), layout.format, &decodedBytes);
  if (error != 0) {
    *reason = PngError(error);
    return false;
  }
  // Left uninitialised, so that a file that claims a large frame and stops short touches
  // only the pages it filled; but the passes of an interlaced file are merged into packed
  // bytes bit by bit, which needs them cleared first.
  const std::unique_ptr<uint8_t[]> decoded(ihdr.interlace_method != 0 ? new uint8_t[decodedBytes]()
                                                                      : new uint8_t[decodedBytes]);
  error = spng_decode_image(ctx.get(), decoded.get(), decodedBytes, layout.format, 0);
  if (error == 0) {
    error = spng_decode_chunks(ctx.get());  // the rest of the file, up to IEND
  }
  if (error != 0) {
    *reason = PngError(error);
    return false;
  }
  SizeFrame(frame, ihdr.width, ihdr.height);
  if (layout.samples == Samples::kIndex) {
    return LookUpIndices(ctx.get(), ihdr, decoded.get(), frame, reason);
  }
  const size_t count = frame->pixels.size();
  const size_t sampleBytes = layout.sixteen ? 2 : 1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = decoded.get() + i * layout.bytesPerPixel;
    frame->pixels[i] =
        layout.samples == Samples::kGrey
            ? Sample(p, layout.sixteen)
            : LumaOf(Sample(p, layout.sixteen), Sample(p + sampleBytes, layout.sixteen),
                     Sample(p + 2 * sampleBytes, layout.sixteen));
  }
  return true;
}

}  // namespace bizcard_tool
