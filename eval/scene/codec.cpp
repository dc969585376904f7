// codec.cpp -- libjpeg in memory and a small PNG writer
#include "scene/codec.h"

#include <jpeglib.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace bizcard_eval {
namespace {

// manager must stay the first member: libjpeg hands back only a pointer to it, and OnJpegError
// casts that pointer to the whole JpegError to reach jump and message.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Jumps back to the setjmp in JpegRoundTrip, because libjpeg expects error_exit not to return.
void OnJpegError(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

// Most significant byte first, as PNG stores its integers: 0x01020304 becomes 1, 2, 3, 4.
void Put32(unsigned char* at, uint32_t value) {
  at[0] = static_cast<unsigned char>(value >> 24);
  at[1] = static_cast<unsigned char>(value >> 16);
  at[2] = static_cast<unsigned char>(value >> 8);
  at[3] = static_cast<unsigned char>(value);
}

// Appends length, type, data and checksum. The length counts the data alone, while the checksum
// runs over type and data. type needs at least four characters.
void AppendChunk(const char* type, const std::vector<unsigned char>& data,
                 std::vector<unsigned char>* out) {
  unsigned char head[8];
  Put32(head, static_cast<uint32_t>(data.size()));
  std::memcpy(head + 4, type, 4);
  out->insert(out->end(), head, head + 8);
  out->insert(out->end(), data.begin(), data.end());
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
  if (!data.empty()) {  // zlib takes a null buffer for "start a new checksum"
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  }
  unsigned char tail[4];
  Put32(tail, static_cast<uint32_t>(crc));
  out->insert(out->end(), tail, tail + 4);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool JpegRoundTrip(int quality, GreyImage* image, std::string* reason) {
  // Both passes keep their state outside the setjmp's reach of locals that change.
  unsigned char* encoded = nullptr;
  unsigned long encoded_size = 0;  // NOLINT(google-runtime-int): libjpeg's own type
  JpegError error{};
  // Zeroed so that the error branch can destroy both objects even when one was never created or is
  // already destroyed: libjpeg skips an object without a memory manager.
  jpeg_compress_struct encoder{};
  jpeg_decompress_struct decoder{};
  encoder.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&encoder);
    jpeg_destroy_decompress(&decoder);
    std::free(encoded);
    *reason = std::string("JPEG: ") + error.message;
    return false;
  }
  jpeg_create_compress(&encoder);
  // Starting from a null buffer and size zero makes libjpeg allocate the output itself; the caller
  // owns it and releases it with free.
  jpeg_mem_dest(&encoder, &encoded, &encoded_size);
  encoder.image_width = static_cast<JDIMENSION>(image->width);
  encoder.image_height = static_cast<JDIMENSION>(image->height);
  encoder.input_components = 1;
  encoder.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&encoder);
  // Quality and DCT method come after jpeg_set_defaults, which would reset them; the colour space
  // comes before, because the defaults depend on it.
  jpeg_set_quality(&encoder, quality, TRUE);
  encoder.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&encoder, TRUE);
  while (encoder.next_scanline < encoder.image_height) {
    JSAMPROW row = image->pixels.data() + static_cast<size_t>(encoder.next_scanline) * image->width;
    jpeg_write_scanlines(&encoder, &row, 1);
  }
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);

  // The same manager serves the decoder, so a decoding error also lands in the setjmp branch
  // above; by then some rows of image may already be overwritten.
  decoder.err = &error.manager;
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, encoded, encoded_size);
  jpeg_read_header(&decoder, TRUE);
  decoder.out_color_space = JCS_GRAYSCALE;
  decoder.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&decoder);
  while (decoder.output_scanline < decoder.output_height) {
    JSAMPROW row =
        image->pixels.data() + static_cast<size_t>(decoder.output_scanline) * image->width;
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  std::free(encoded);
  return true;
}

bool WriteGreyPng(const std::string& path, const GreyImage& image, std::string* reason) {
  const size_t w = image.width;
  const size_t h = image.height;
  std::vector<unsigned char> raw((w + 1) * h);
  for (size_t r = 0; r < h; ++r) {
    unsigned char* out = raw.data() + r * (w + 1);
    const uint8_t* row = image.pixels.data() + r * w;
    out[0] = r == 0 ? 0 : 2;  // none for the first row, then "up"
    for (size_t c = 0; c < w; ++c) {
      // The difference wraps modulo 256: 10 below 250 is stored as 16, and a reader gets 250 + 16
      // = 266, which is 10 again.
      out[1 + c] = r == 0 ? row[c] : static_cast<unsigned char>(row[c] - row[c - w]);
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packed_size);
  // packed_size goes in as the capacity, which compressBound makes large enough for the worst
  // case, and comes out as the bytes used, hence the resize.
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 1) !=
      Z_OK) {
    *reason = "deflate failed";
    return false;
  }
  packed.resize(packed_size);
  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header(13, 0);
  Put32(header.data(), static_cast<uint32_t>(w));
  Put32(header.data() + 4, static_cast<uint32_t>(h));
  header[8] = 8;  // bits per sample; colour type 0 (grey), deflate, adaptive filters, no interlace
  AppendChunk("IHDR", header, &file);
  AppendChunk("IDAT", packed, &file);
  AppendChunk("IEND", {}, &file);
  const std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
  if (!out) {
    *reason = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  // The flush brings out write errors still hidden in the buffer, since FileCloser drops the
  // result of fclose.
  if (std::fwrite(file.data(), 1, file.size(), out.get()) != file.size() ||
      std::fflush(out.get()) != 0) {
    *reason = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace bizcard_eval
