// image_makers.cpp -- writers of the test images
#include "image_makers.h"

#include <spng.h>
#include <zlib.h>

#include <jpeglib.h>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared before it

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace bizcard_test {
namespace {

// Makes test pictures and turns them into image files held in byte strings, without touching the
// disk. TestPicture and PaintDesk produce grey frames, and the PGM, PNM, BMP, PNG, JPEG and Y4M
// writers encode them. Another group builds or alters files at the level of headers, chunks and
// markers, so that tests can state sizes the pixel data does not match. Put16 and Put32 write the
// low byte first for BMP, while PutBig32 and Big32 use the high-byte-first order of PNG.
// Generators start from set seeds, so the same arguments give the same bytes.
void Put16(std::string* out, uint32_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first, each half low byte first: 1078, or 0x436, becomes 36 04 00 00.
void Put32(std::string* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// High byte first: 100000, or 0x186A0, becomes 00 01 86 A0.
void PutBig32(std::string* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out->push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// The caller must make sure that four bytes exist from at onwards. The cast to uint8_t keeps a
// byte such as 0xA0 from being sign-extended and overwriting the higher bits.
uint32_t Big32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  }
  return value;
}

uint8_t PixelAt(const GreyFrame& picture, size_t x, size_t y) {
  return picture.pixels[y * static_cast<size_t>(picture.width) + x];
}

// The palette of kShuffled8: entry i holds grey 255 - ((i * 7) % 256), a bijection.
uint8_t ShuffledGrey(uint32_t index) {
  // 7 shares no factor with 256, so no two indices give the same grey. Index 37 gives 259 % 256 =
  // 3, hence grey 252.
  return static_cast<uint8_t>(255 - (index * 7) % 256);
}

// Inverts ShuffledGrey by trying each index; grey 248 is found at index 1. The abort is reached
// only if that formula is changed so that some grey no longer occurs.
uint32_t ShuffledIndexOf(uint8_t grey) {
  for (uint32_t i = 0; i < 256; ++i) {
    if (ShuffledGrey(i) == grey) {
      return i;
    }
  }
  std::abort();
}

}  // namespace

// bits must be at least 1, or top is 0 and the scaling divides by zero. The first row holds every
// level only if width is at least 2 to the power of bits.
GreyFrame TestPicture(int32_t width, int32_t height, int bits) {
  GreyFrame picture;
  picture.width = width;
  picture.height = height;
  const uint32_t top = (1u << bits) - 1;
  // The xorshift steps below would stay at zero for ever if started there, so the seed must not be
  // 0.
  uint32_t state = 2463534242u;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Levels in order along the first row, so that every one occurs; noise after it.
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const uint32_t level =
          y == 0 ? static_cast<uint32_t>(x) % (top + 1) : (state >> 8) % (top + 1);
      // Spreads the levels over the full grey range: with 2 bits, levels 0 to 3 become 0, 85, 170
      // and 255.
      picture.pixels.push_back(static_cast<uint8_t>(level * 255 / top));
    }
  }
  return picture;
}

// Layers are applied to each pixel in a set order: desk, card, hand, noise, offset. The hand
// therefore covers the card, and noise and offset act on whatever lies on top.
GreyFrame PaintDesk(const DeskScene& scene) {
  GreyFrame frame;
  frame.width = scene.width;
  frame.height = scene.height;
  frame.pixels.resize(static_cast<size_t>(scene.width) * static_cast<size_t>(scene.height));
  const double angle = scene.degrees * 3.14159265358979323846 / 180;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double halfLong = scene.cardLong / 2;
  const double halfShort = scene.cardLong * 54 / 86 / 2;
  // Half the long side plus half the short side is never less than half the diagonal, so this box
  // holds the card at any angle. For a long side of 86 the halves are 43 and 27, and the reach is
  // 72. It only spares distant pixels the sampling.
  const double reach = halfLong + halfShort + 2;
  // The desk grain has a fixed seed and advances once per pixel whatever is painted, so scenes of
  // the same size share one desk. Only the noise follows scene.seed.
  uint32_t texture = 2463534242u;
  // Adding 1 makes seed 0 start at 1, not at the zero state in which the generator would stay.
  uint32_t noise = scene.seed * 2654435761u + 1;
  for (int32_t y = 0; y < scene.height; ++y) {
    for (int32_t x = 0; x < scene.width; ++x) {
      texture ^= texture << 13;
      texture ^= texture >> 17;
      texture ^= texture << 5;
      // Brightness rises by up to 16 from left to right and falls by up to 8 downwards, with a
      // grain of -2 to 2, so the bare desk stays between 40 and 68.
      double value = 50.0 + 16.0 * x / scene.width - 8.0 * y / scene.height +
                     static_cast<double>(texture % 5) - 2.0;
      const double dx = x + 0.5 - scene.cardX;
      const double dy = y + 0.5 - scene.cardY;
      if (scene.card && std::fabs(dx) < reach && std::fabs(dy) < reach) {
        int inside = 0;
        for (int sample = 0; sample < 16; ++sample) {
          // Sixteen points on a 4 by 4 grid, at -0.375, -0.125, 0.125 and 0.375 from the pixel's
          // centre, are turned into the card's own axes and counted. This gives a tilted card
          // smooth edges.
          const double px = dx + (sample % 4 + 0.5) / 4 - 0.5;
          const double py = dy + (sample / 4 + 0.5) / 4 - 0.5;
          inside +=
              std::fabs(px * c + py * s) <= halfLong && std::fabs(-px * s + py * c) <= halfShort
                  ? 1
                  : 0;
        }
        // Blends by coverage: a desk value of 50 with 8 of 16 points inside becomes 50 + 178 * 8 /
        // 16 = 139.
        value += (228.0 - value) * inside / 16;
      }
      if (scene.handRadius > 0) {
        const double hx = x + 0.5 - scene.handX;
        const double hy = y + 0.5 - scene.handY;
        if (hx * hx + hy * hy <= scene.handRadius * scene.handRadius) {
          // Replaces the value outright, giving 120 to 128 with a hard edge. Reusing the texture
          // value leaves both random sequences undisturbed.
          value = 120.0 + static_cast<double>(texture % 9);
        }
      }
      if (scene.noise > 0) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // The remainder has 2 * noise + 1 possible values, centred on zero: noise 3 gives -3 to 3.
        value +=
            static_cast<double>(noise % static_cast<uint32_t>(2 * scene.noise + 1)) - scene.noise;
      }
      value += scene.offset;
      // Clamping comes before the rounding below, so the largest sum is 255.5, which still
      // truncates to 255.
      const double held = value < 0 ? 0 : value > 255 ? 255 : value;
      frame.pixels[static_cast<size_t>(y) * static_cast<size_t>(scene.width) +
                   static_cast<size_t>(x)] = static_cast<uint8_t>(held + 0.5);
    }
  }
  return frame;
}

std::string PgmFile(const GreyFrame& frame) {
  return "P5\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n" +
         std::string(frame.pixels.begin(), frame.pixels.end());
}

// The header takes its size from the first frame alone, so all frames must share that size. An
// empty list throws at at(0), and an empty rate leaves the F field out.
std::string MonoY4m(const std::vector<GreyFrame>& frames, const std::string& rate) {
  const GreyFrame& first = frames.at(0);
  std::string stream = "YUV4MPEG2 W" + std::to_string(first.width) + " H" +
                       std::to_string(first.height) + (rate.empty() ? "" : " F" + rate) +
                       " Ip A1:1 Cmono\n";
  for (const GreyFrame& frame : frames) {
    stream += "FRAME\n" + std::string(frame.pixels.begin(), frame.pixels.end());
  }
  return stream;
}

std::string PnmFile(const GreyFrame& picture, bool colour, uint32_t maxval) {
  std::string out = std::string(colour ? "P6" : "P5") + "\n# made by the tests\n" +
                    std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n" +
                    std::to_string(maxval) + "\n";
  for (const uint8_t v : picture.pixels) {
    // Rounds to the nearest level: 128 with maxval 15 gives (1920 + 127) / 255 = 8.
    const uint32_t sample = (v * maxval + 127) / 255;
    for (int k = 0; k < (colour ? 3 : 1); ++k) {
      // Above 255 a sample takes two bytes, high byte first: with maxval 1023, white is 03 FF.
      if (maxval > 255) {
        out.push_back(static_cast<char>(sample >> 8));
      }
      out.push_back(static_cast<char>(sample & 0xFF));
    }
  }
  return out;
}

// Returns 54 bytes, a 14-byte file header and a 40-byte info header. The arguments are not checked
// against each other, so a test can announce sizes, offsets and lengths that do not fit.
std::string BmpHeader(int32_t width, int32_t height, uint16_t bits, uint32_t coloursUsed,
                      uint32_t pixelOffset, uint32_t fileSize, uint32_t compression) {
  std::string out = "BM";
  Put32(&out, fileSize);
  Put32(&out, 0);
  Put32(&out, pixelOffset);
  Put32(&out, 40);
  Put32(&out, static_cast<uint32_t>(width));
  Put32(&out, static_cast<uint32_t>(height));
  Put16(&out, 1);
  Put16(&out, bits);
  Put32(&out, compression);
  Put32(&out, 0);  // image size: may be 0 without compression
  Put32(&out, 2835);
  Put32(&out, 2835);
  Put32(&out, coloursUsed);
  Put32(&out, 0);
  return out;
}

std::string BmpFile(const GreyFrame& picture, BmpKind kind, bool topDown) {
  const auto width = static_cast<size_t>(picture.width);
  const auto height = static_cast<size_t>(picture.height);
  const bool eight = kind == BmpKind::kPalette8 || kind == BmpKind::kShuffled8;
  const uint16_t bits = eight ? 8 : kind == BmpKind::kRgb24 ? 24 : 32;
  // Rows are padded to whole 32-bit words: 37 pixels of 24 bits fill 111 bytes, and (888 + 31) /
  // 32 * 4 gives 112.
  const size_t stride = (width * bits + 31) / 32 * 4;
  const bool v5 = kind == BmpKind::kBitFields32V5;
  const size_t infoSize = v5 ? 124 : 40;
  // The palette is 256 entries of 4 bytes, so 8-bit files have their pixels at 14 + 40 + 1024 =
  // 1078.
  const size_t offset = 14 + infoSize + (eight ? 1024 : 0);
  const size_t fileSize = offset + stride * height;
  // In BMP a negative height means that the top row is stored first; the row loop below must
  // follow the same choice.
  const int32_t signedHeight = topDown ? -picture.height : picture.height;
  std::string out;
  if (v5) {
    out = "BM";
    Put32(&out, static_cast<uint32_t>(fileSize));
    Put32(&out, 0);
    Put32(&out, static_cast<uint32_t>(offset));
    Put32(&out, 124);
    Put32(&out, static_cast<uint32_t>(picture.width));
    Put32(&out, static_cast<uint32_t>(signedHeight));
    Put16(&out, 1);
    Put16(&out, 32);
    Put32(&out, 3);  // bit fields
    Put32(&out, static_cast<uint32_t>(stride * height));
    Put32(&out, 2835);
    Put32(&out, 2835);
    Put32(&out, 0);
    Put32(&out, 0);
    for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
      Put32(&out, mask);
    }
    // The 40 bytes of basic fields and four 4-byte masks make 56. The filler must bring the header
    // to the 124 bytes announced, or the pixels would not start at offset.
    out.append(124 - 56, '\0');  // colour space, end points, gamma, intent, profile: unused
  } else {
    out = BmpHeader(picture.width, signedHeight, bits, 0, static_cast<uint32_t>(offset),
                    static_cast<uint32_t>(fileSize));
  }
  if (eight) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint8_t grey = kind == BmpKind::kShuffled8 ? ShuffledGrey(i) : static_cast<uint8_t>(i);
      out += std::string(3, static_cast<char>(grey)) + '\0';
    }
  }
  for (size_t row = 0; row < height; ++row) {
    const size_t y = topDown ? row : height - 1 - row;
    std::string line;
    for (size_t x = 0; x < width; ++x) {
      const uint8_t v = PixelAt(picture, x, y);
      if (eight) {
        line.push_back(static_cast<char>(kind == BmpKind::kShuffled8 ? ShuffledIndexOf(v) : v));
      } else {
        line.append(3, static_cast<char>(v));
        if (bits == 32) {
          line.push_back(static_cast<char>(x * 37));  // alpha or pad: must not matter
        }
      }
    }
    line.resize(stride, '\0');
    out += line;
  }
  return out;
}

std::string PngFile(const GreyFrame& picture, uint8_t colourType, uint8_t bitDepth,
                    bool interlaced) {
  const auto width = static_cast<size_t>(picture.width);
  const auto height = static_cast<size_t>(picture.height);
  const size_t channels = colourType == 0 || colourType == 3 ? 1
                          : colourType == 4                  ? 2
                          : colourType == 2                  ? 3
                                                             : 4;
  // Widths are counted in bits because samples below 8 bits share bytes; each row then starts on a
  // new byte. 37 one-bit pixels take 5 bytes.
  const size_t rowBits = width * channels * bitDepth;
  const size_t rowBytes = (rowBits + 7) / 8;
  const uint32_t top = (1u << bitDepth) - 1;
  // Starts zeroed because samples below 8 bits are merged in with OR.
  std::string image(rowBytes * height, '\0');
  for (size_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint8_t*>(image.data() + y * rowBytes);
    size_t bit = 0;
    for (size_t x = 0; x < width; ++x) {
      const uint8_t v = PixelAt(picture, x, y);
      const uint32_t alpha = static_cast<uint32_t>((x * 13 + y * 7) % 256) * top / 255;
      const uint32_t grey = colourType == 3 && bitDepth == 8 ? v : (v * top + 127) / 255;
      uint32_t samples[4] = {grey, grey, grey, alpha};
      // Grey with alpha has two channels, so alpha must move from the fourth place to the second.
      if (colourType == 4) {
        samples[1] = alpha;
      }
      for (size_t k = 0; k < channels; ++k) {
        if (bitDepth == 16) {
          const auto sample = static_cast<uint16_t>(samples[k]);
          std::memcpy(row + bit / 8, &sample, 2);  // host order, as libspng takes it
        } else if (bitDepth == 8) {
          row[bit / 8] = static_cast<uint8_t>(samples[k]);
        } else {
          // The leftmost pixel goes into the highest bits: at depth 2, four neighbours are shifted
          // by 6, 4, 2 and 0.
          row[bit / 8] |= static_cast<uint8_t>(samples[k] << (8 - bitDepth - bit % 8));
        }
        bit += bitDepth;
      }
    }
  }
  const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                           &spng_ctx_free);
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{static_cast<uint32_t>(width),
                 static_cast<uint32_t>(height),
                 bitDepth,
                 colourType,
                 0,
                 0,
                 static_cast<uint8_t>(interlaced ? 1 : 0)};
  spng_set_ihdr(ctx.get(), &ihdr);
  if (colourType == 3) {
    spng_plte plte{};
    plte.n_entries = top + 1;
    for (uint32_t i = 0; i <= top; ++i) {
      // Undoes the scaling of the indices: at depth 4, grey 170 is stored as index 10, and entry
      // 10 is 10 * 255 / 15 = 170.
      const auto grey = static_cast<uint8_t>(i * 255 / top);
      plte.entries[i] = {grey, grey, grey, 0};
    }
    spng_set_plte(ctx.get(), &plte);
  }
  // SPNG_FMT_PNG says that the pixels already have the layout given in the header. A combination
  // the encoder refuses yields an empty string.
  if (spng_encode_image(ctx.get(), image.data(), image.size(), SPNG_FMT_PNG,
                        SPNG_ENCODE_FINALIZE) != 0) {
    return "";
  }
  size_t size = 0;
  int error = 0;
  void* bytes = spng_get_png_buffer(ctx.get(), &size, &error);
  std::string out(static_cast<const char*>(bytes), size);
  // libspng hands ownership of the buffer to the caller, so it is freed here once copied.
  std::free(bytes);
  return out;
}

namespace {

// The libjpeg calls depend on order: the error manager comes before creation, the colour space
// before the defaults, and the progression hook after the defaults but before the start. The
// standard error manager ends the process on a fatal error.
std::string Compress(const GreyFrame& picture, bool colour, int quality,
                     void (*progression)(jpeg_compress_struct*)) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  info.input_components = colour ? 3 : 1;
  info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progression != nullptr) {
    progression(&info);
  }
  jpeg_start_compress(&info, TRUE);
  const auto width = static_cast<size_t>(picture.width);
  std::vector<uint8_t> row(width * (colour ? 3 : 1));
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (info.next_scanline < info.image_height) {
    for (size_t x = 0; x < width; ++x) {
      const uint8_t v = PixelAt(picture, x, info.next_scanline);
      for (size_t k = 0; k < (colour ? 3u : 1u); ++k) {
        row[x * (colour ? 3 : 1) + k] = v;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The memory destination's buffer is not released with the compressor, so it can be copied here
  // and must then be freed. Its size is final only after jpeg_finish_compress.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

// Builds 316 scans: one for DC, then five for each of the 63 AC coefficients. The first of the
// five leaves out the low 4 bits, and the rest add them one at a time. The table is static because
// info keeps a pointer to it after this function returns.
void EveryCoefficientAlone(jpeg_compress_struct* info) {
  static jpeg_scan_info scans[1 + 63 * 5];
  scans[0] = {1, {0}, 0, 0, 0, 0};
  int n = 1;
  for (int k = 1; k <= 63; ++k) {
    scans[n++] = {1, {0}, k, k, 0, 4};
    for (int bit = 4; bit > 0; --bit) {
      scans[n++] = {1, {0}, k, k, bit, bit - 1};
    }
  }
  info->scan_info = scans;
  info->num_scans = n;
}

}  // namespace

std::string JpegFile(const GreyFrame& picture, bool colour, bool progressive, int quality) {
  return Compress(picture, colour, quality, progressive ? jpeg_simple_progression : nullptr);
}

// Has to be grey, since the scan script names component 0 alone.
std::string ManyScanJpeg(const GreyFrame& picture) {
  return Compress(picture, false, 90, EveryCoefficientAlone);
}

// Skips the 8-byte signature, then steps over 12 bytes of length, type and CRC plus the data. The
// CRC is dropped unchecked, and a tail shorter than 12 bytes is ignored.
std::vector<PngChunk> PngChunks(const std::string& png) {
  std::vector<PngChunk> chunks;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = Big32(png, at);
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

// Lengths and CRCs are computed anew, the CRC over type and data but not the length. Edited,
// missing or reordered chunks therefore still pass the checksum, and a reader meets only the
// intended oddity.
std::string PngFromChunks(const std::vector<PngChunk>& chunks) {
  std::string out = "\x89PNG\r\n\x1a\n";
  for (const PngChunk& chunk : chunks) {
    PutBig32(&out, static_cast<uint32_t>(chunk.data.size()));
    const std::string typed = chunk.type + chunk.data;
    out += typed;
    PutBig32(&out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                               static_cast<uInt>(typed.size()))));
  }
  return out;
}

// Gives the 13 data bytes of IHDR; the three zeros are compression, filter and no interlacing.
// Nothing is validated, so impossible sizes can be written.
std::string PngHeader(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType) {
  std::string data;
  PutBig32(&data, width);
  PutBig32(&data, height);
  data += static_cast<char>(bitDepth);
  data += static_cast<char>(colourType);
  data += std::string(3, '\0');
  return data;
}

std::string SpeckledCardsPgm(const GreyFrame& card) {
  const auto width = static_cast<size_t>(card.width);
  std::string pixels;
  for (size_t y = 0; y < static_cast<size_t>(card.height); ++y) {
    std::string row(card.pixels.begin() + static_cast<ptrdiff_t>(y * width),
                    card.pixels.begin() + static_cast<ptrdiff_t>((y + 1) * width));
    for (size_t x = 0; x < width; ++x) {
      // Darkens an 8 by 8 square at the start of each 24 by 24 cell, before the row is repeated,
      // so the four cards side by side are identical.
      if (x % 24 < 8 && y % 24 < 8) {
        row[x] = 10;
      }
    }
    for (int copy = 0; copy < 4; ++copy) {
      pixels += row;
    }
  }
  return "P5\n" + std::to_string(4 * width) + " " + std::to_string(card.height) + "\n255\n" +
         pixels;
}

// Returns false if the file cannot be opened or decoded. Once the header has been read, width and
// height are set even when decoding the pixels fails, so callers must go by the result.
bool ReadRgbPng(const std::string& path, int32_t* width, int32_t* height,
                std::vector<uint8_t>* rgb) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), &spng_ctx_free);
  spng_set_png_file(ctx.get(), file);
  spng_ihdr ihdr{};
  size_t size = 0;
  bool ok = spng_get_ihdr(ctx.get(), &ihdr) == 0 &&
            spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size) == 0;
  if (ok) {
    rgb->resize(size);
    ok = spng_decode_image(ctx.get(), rgb->data(), size, SPNG_FMT_RGB8, 0) == 0;
    *width = static_cast<int32_t>(ihdr.width);
    *height = static_cast<int32_t>(ihdr.height);
  }
  std::fclose(file);
  return ok;
}

// Finds the first FF byte followed by code, without stepping from segment to segment, and returns
// npos if there is none.
size_t FindJpegMarker(const std::string& jpeg, uint8_t code) {
  return jpeg.find(std::string{'\xFF', static_cast<char>(code)});
}

// The segment length counts its own two bytes but not the marker, hence the 2: a one-component
// scan header of length 8 ends at scan + 10. The input must contain a scan marker.
size_t JpegHeadersEnd(const std::string& jpeg) {
  const size_t scan = FindJpegMarker(jpeg, 0xDA);
  return scan + 2 +
         (size_t{static_cast<uint8_t>(jpeg[scan + 2])} << 8 | static_cast<uint8_t>(jpeg[scan + 3]));
}

// Needs a baseline file, since progressive ones use another frame marker than C0. After marker,
// length and precision, height is at offset 5 and width at 7: 65500 is written FF DC. The
// compressed data still belongs to the old size.
std::string JpegOfSize(const std::string& jpeg, uint32_t width, uint32_t height) {
  std::string out = jpeg;
  const size_t sof = FindJpegMarker(out, 0xC0);
  out[sof + 5] = static_cast<char>(height >> 8);
  out[sof + 6] = static_cast<char>(height & 0xFF);
  out[sof + 7] = static_cast<char>(width >> 8);
  out[sof + 8] = static_cast<char>(width & 0xFF);
  return out;
}

}  // namespace bizcard_test
