// png_reader.cpp -- PNG through libspng: every colour type and bit depth, to grey
//
// libspng checks the chunk order, lengths and CRCs and the zlib stream; this file sets its
// limits, picks the output format that keeps each sample exact (grey stays grey, 16-bit
// samples stay 16-bit until they are rounded here) and insists on the whole file: a file
// cut anywhere, even in IEND's checksum, or with anything after IEND, is refused.
// Gamma, transparency, text and the other ancillary chunks mean nothing to a grey frame:
// a pass over the chunk list checks their CRCs and leaves them out of what libspng is
// given, so that no text is ever inflated.
#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "read/image_formats.h"
#include "read/text_escape.h"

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

// A file's framing: the signature, then chunks of a length, a type, data and a CRC.
constexpr size_t kSignatureBytes = 8;
constexpr size_t kChunkFramingBytes = 12;
constexpr size_t kChunkTypeBytes = 4;
constexpr uint8_t kAncillaryBit = 0x20;  // set in the first letter of an ancillary type

uint32_t Big32(const uint8_t* at) {
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | uint32_t{at[3]};
}

// A run of the file's bytes handed to libspng.
struct Span {
  size_t at;
  size_t size;
};

struct ChunkWalk {
  std::vector<Span> kept;  // the signature and the chunks libspng is to see
  std::string problem;     // the first fault in the framing, empty when there is none
};

bool AllLetters(const uint8_t* type) {
  return std::all_of(type, type + kChunkTypeBytes, [](uint8_t ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
  });
}

bool CrcMatches(const uint8_t* chunk, size_t dataBytes) {
  const uInt covered = static_cast<uInt>(kChunkTypeBytes + dataBytes);
  return crc32(0, chunk + 4, covered) == Big32(chunk + 8 + dataBytes);
}

void Keep(ChunkWalk* walk, size_t at, size_t size) {
  if (!walk->kept.empty() && walk->kept.back().at + walk->kept.back().size == at) {
    walk->kept.back().size += size;
  } else {
    walk->kept.push_back({at, size});
  }
}

// Walks the chunk list up to IEND, which must be whole and the last thing in the file.
// Critical chunks are kept for libspng to judge, and so is the first chunk whatever it is
// (libspng wants IHDR there); the ancillary ones after it are left out once their CRC holds.
ChunkWalk WalkChunks(const uint8_t* bytes, size_t length) {
  ChunkWalk walk;
  Keep(&walk, 0, std::min(length, kSignatureBytes));
  for (size_t at = kSignatureBytes;;) {
    if (at > length || length - at < kChunkFramingBytes ||
        Big32(bytes + at) > length - at - kChunkFramingBytes) {
      walk.problem = "truncated PNG file";
      return walk;
    }
    const size_t dataBytes = Big32(bytes + at);
    const uint8_t* type = bytes + at + 4;
    const bool end = std::memcmp(type, "IEND", kChunkTypeBytes) == 0;
    const bool skipped = at > kSignatureBytes && AllLetters(type) && (type[0] & kAncillaryBit) != 0;
    if ((skipped || end) && !CrcMatches(bytes + at, dataBytes)) {
      walk.problem = std::string("cannot decode PNG: ") + Printable(spng_strerror(SPNG_ECHUNK_CRC));
      return walk;
    }
    if (!skipped) {
      Keep(&walk, at, dataBytes + kChunkFramingBytes);
    }
    at += dataBytes + kChunkFramingBytes;
    if (end) {
      if (at < length) {
        walk.problem =
            "PNG file has " + std::to_string(length - at) + " bytes after its IEND chunk";
      }
      return walk;
    }
  }
}

// libspng's input: the kept spans one after another.
struct SpanReader {
  const uint8_t* bytes;
  const std::vector<Span>* spans;
  size_t span;
  size_t offset;
};

int ReadSpans(spng_ctx* /*ctx*/, void* user, void* destination, size_t length) {
  auto* reader = static_cast<SpanReader*>(user);
  auto* out = static_cast<uint8_t*>(destination);
  while (length > 0) {
    if (reader->span >= reader->spans->size()) {
      return SPNG_IO_EOF;
    }
    const Span& span = (*reader->spans)[reader->span];
    const size_t piece = std::min(length, span.size - reader->offset);
    std::memcpy(out, reader->bytes + span.at + reader->offset, piece);
    out += piece;
    length -= piece;
    reader->offset += piece;
    if (reader->offset == span.size) {
      ++reader->span;
      reader->offset = 0;
    }
  }
  return 0;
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

using Context = std::unique_ptr<spng_ctx, ContextFree>;

Context NewContext() {
  Context ctx(spng_ctx_new(0));
  if (ctx) {
    spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    // Chunks other than the image data are kept in memory by libspng: bounded like a header.
    spng_set_chunk_limits(ctx.get(), static_cast<size_t>(kMaxImageFileBytes),
                          static_cast<size_t>(kMaxHeaderBytes));
  }
  return ctx;
}

// Bytes of the filtered rows that the image data inflates to. Each of the seven interlaced
// passes adds a filter byte and at most one partly used byte to each of its rows, which
// number fewer than 2 (height + 8) in all.
uint64_t FilteredRowBytes(const spng_ihdr& ihdr) {
  const uint64_t channels = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR         ? 3
                            : ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                            : ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                                                                                 : 1;
  const uint64_t rowBytes = (uint64_t{ihdr.width} * channels * ihdr.bit_depth + 7) / 8;
  return uint64_t{ihdr.height} * (rowBytes + 1) + 4 * (uint64_t{ihdr.height} + 8);
}

}  // namespace

HeaderStep PngBudget(const uint8_t* bytes, size_t length, FileBudget* budget, std::string* reason) {
  const Context ctx = NewContext();
  if (!ctx) {
    *reason = "out of memory";
    return HeaderStep::kRefused;
  }
  spng_ihdr ihdr{};
  int error = spng_set_png_buffer(ctx.get(), bytes, length);
  if (error == 0) {
    error = spng_get_ihdr(ctx.get(), &ihdr);
  }
  if (error == SPNG_IO_EOF || error == SPNG_EOF) {
    return HeaderStep::kNeedMore;
  }
  if (error != 0) {
    *reason = PngError(error);
    return HeaderStep::kRefused;
  }
  if (!CheckFrameSize("PNG", ihdr.width, ihdr.height, LayoutFor(ihdr).bytesPerPixel, reason)) {
    return HeaderStep::kRefused;
  }
  const uint64_t rows = FilteredRowBytes(ihdr);
  budget->bytes =
      std::min<uint64_t>(rows + rows / kPngOverheadDivisor + kMaxHeaderBytes, kMaxImageFileBytes);
  budget->exact = false;
  budget->kind = "PNG";
  budget->size = std::to_string(ihdr.width) + "x" + std::to_string(ihdr.height);
  return HeaderStep::kKnown;
}

bool DecodePng(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason) {
  const ChunkWalk walk = WalkChunks(bytes, length);
  const Context ctx = NewContext();
  if (!ctx) {
    *reason = "out of memory";
    return false;
  }
  SpanReader reader{bytes, &walk.kept, 0, 0};
  int error = spng_set_png_stream(ctx.get(), ReadSpans, &reader);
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
  // The header's faults first, then the framing's, then the data's.
  if (!walk.problem.empty()) {
    *reason = walk.problem;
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
