// grey_image.cpp -- image files to grey frames through stb_image
#include "grey_image.h"

#include <stb_image.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace bizcard_tool {
namespace {

bool StartsWith(const std::vector<uint8_t>& bytes, const char* magic, size_t offset = 0) {
  const size_t length = std::strlen(magic);
  return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, magic, length) == 0;
}

// Names the formats the decoder cannot read, so the user learns why rather than "not an image".
const char* UnsupportedFormatName(const std::vector<uint8_t>& bytes) {
  if (StartsWith(bytes, "II*") || StartsWith(bytes, "MM")) {
    if (bytes.size() >= 4 && (bytes[2] == 42 || bytes[3] == 42)) {
      return "TIFF";
    }
  }
  if (StartsWith(bytes, "RIFF") && StartsWith(bytes, "WEBP", 8)) {
    return "WebP";
  }
  if (StartsWith(bytes, "YUV4MPEG2")) {
    return "YUV4MPEG2 stream; give it to 'bizcard watch'";
  }
  if (StartsWith(bytes, "ftyp", 4)) {
    return "ISO media (HEIF/AVIF/MP4)";
  }
  if (bytes.size() >= 2 && bytes[0] == 'P' && std::strchr("12347", bytes[1]) != nullptr) {
    return "plain-text or bitmap PNM/PAM; only binary PGM (P5) and PPM (P6) are read";
  }
  return nullptr;
}

const char* DecodableFormatName(const std::vector<uint8_t>& bytes) {
  static const unsigned char kPng[] = {0x89, 'P', 'N', 'G'};
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPng, 4) == 0) {
    return "PNG";
  }
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return "JPEG";
  }
  if (StartsWith(bytes, "BM")) {
    return "BMP";
  }
  if (StartsWith(bytes, "GIF8")) {
    return "GIF";
  }
  if (StartsWith(bytes, "P5") || StartsWith(bytes, "P6")) {
    return "PNM";
  }
  return nullptr;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* reason) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *reason = "cannot open: Is a directory";
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) {
    *reason = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  unsigned char chunk[65536];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes->insert(bytes->end(), chunk, chunk + got);
    if (got < sizeof chunk) {
      break;
    }
  }
  if (std::ferror(file.get())) {
    *reason = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

uint8_t LumaOf(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint8_t>((299 * red + 587 * green + 114 * blue + 500) / 1000);
}

bool LoadGreyImage(const std::string& path, GreyFrame* frame, std::string* reason) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes, reason)) {
    return false;
  }
  if (bytes.empty()) {
    *reason = "not an image (empty file)";
    return false;
  }
  if (const char* unsupported = UnsupportedFormatName(bytes)) {
    *reason = std::string("unsupported format (") + unsupported + ")";
    return false;
  }
  // The decoder takes an int length; anything near that size is no camera frame.
  if (bytes.size() > static_cast<size_t>(1) << 30) {
    *reason = "file too large";
    return false;
  }
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0) {
    const char* known = DecodableFormatName(bytes);
    *reason = known != nullptr
                  ? std::string("cannot decode ") + known + ": " + stbi_failure_reason()
                  : std::string("not an image");
    return false;
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 0), &stbi_image_free);
  if (!pixels) {
    const char* known = DecodableFormatName(bytes);
    *reason = std::string("cannot decode ") + (known != nullptr ? known : "image") + ": " +
              stbi_failure_reason();
    return false;
  }
  frame->width = width;
  frame->height = height;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  frame->pixels.resize(count);
  const stbi_uc* source = pixels.get();
  for (size_t i = 0; i < count; ++i) {
    const stbi_uc* p = source + i * static_cast<size_t>(channels);
    // One or two channels are grey (with alpha); three or four are colour (alpha ignored).
    frame->pixels[i] = channels >= 3 ? LumaOf(p[0], p[1], p[2]) : p[0];
  }
  return true;
}

bool HasImageExtension(const std::string& name) {
  std::string extension = std::filesystem::path(name).extension().string();
  for (char& ch : extension) {
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  static const char* const kExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".pgm",
                                            ".ppm", ".pnm", ".tga",  ".gif"};
  for (const char* known : kExtensions) {
    if (extension == known) {
      return true;
    }
  }
  return false;
}

}  // namespace bizcard_tool
