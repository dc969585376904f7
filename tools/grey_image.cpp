// grey_image.cpp -- image files to grey frames: bounded reading, the format from the
// signature, then that format's decoder (image_formats.h)
#include "grey_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "image_formats.h"
#include "native_files.h"

namespace bizcard_tool {
namespace {

// Enough of a file to tell every signature known here.
constexpr size_t kSignatureBytes = 16;
constexpr size_t kReadChunk = size_t{1} << 16;

// kUnknown covers formats named only to refuse them as well as plain non-images. A format added
// here needs a test in FormatOf and a case in DecodeGreyImage.
enum class Format : uint8_t { kUnknown, kPng, kJpeg, kPnm, kBmp };

// The length test runs before memcmp, so short input gives false instead of being read past its
// end: "WEBP" at offset 8 needs 12 bytes. The magic is measured with strlen and so cannot contain
// a zero byte.
bool StartsWith(const uint8_t* bytes, size_t length, const char* magic, size_t offset = 0) {
  const size_t size = std::strlen(magic);
  return length >= offset + size && std::memcmp(bytes + offset, magic, size) == 0;
}

Format FormatOf(const uint8_t* bytes, size_t length) {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (length >= sizeof kPng && std::memcmp(bytes, kPng, sizeof kPng) == 0) {
    return Format::kPng;
  }
  if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return Format::kJpeg;
  }
  // The whitespace after the digit is part of the test, so text such as "P5x" is not taken for a
  // PNM.
  if (length >= 3 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6') &&
      std::isspace(bytes[2]) != 0) {
    return Format::kPnm;
  }
  // Two letters are all that is asked for, so text starting with "BM" also gets this far and any
  // refusal has to come from DecodeBmp.
  if (StartsWith(bytes, length, "BM")) {
    return Format::kBmp;
  }
  return Format::kUnknown;
}

// Names the formats that are recognised but not read, so the user learns why rather than
// "not an image".
const char* UnsupportedFormatName(const uint8_t* bytes, size_t length) {
  if (StartsWith(bytes, length, "GIF87a") || StartsWith(bytes, length, "GIF89a")) {
    return "GIF";
  }
  // The number 42 is stored in two bytes whose order follows the mark: "II" puts it in byte 2,
  // "MM" in byte 3.
  if ((StartsWith(bytes, length, "II") || StartsWith(bytes, length, "MM")) && length >= 4 &&
      (bytes[2] == 42 || bytes[3] == 42)) {
    return "TIFF";
  }
  if (StartsWith(bytes, length, "RIFF") && StartsWith(bytes, length, "WEBP", 8)) {
    return "WebP";
  }
  if (StartsWith(bytes, length, "YUV4MPEG2")) {
    return "YUV4MPEG2 stream; give it to 'bizcard watch'";
  }
  if (StartsWith(bytes, length, "ftyp", 4)) {
    return "ISO media (HEIF/AVIF/MP4)";
  }
  // strchr also finds the terminating zero of its list, so without the '\0' test a 'P' followed by
  // a zero byte would match.
  if (length >= 2 && bytes[0] == 'P' && bytes[1] != '\0' && std::strchr("123467", bytes[1])) {
    return "plain-text or bitmap PNM/PAM; only binary PGM (P5) and PPM (P6) are read";
  }
  return nullptr;
}

std::string TooLarge(uint64_t bytes) {
  return "file too large (" + std::to_string(bytes) + " bytes; images of at most " +
         std::to_string(kMaxImageFileBytes) + " bytes are read)";
}

// Reads on from `file` into `bytes` until the end, or one byte past the file cap.
bool ReadRest(std::FILE* file, std::vector<uint8_t>* bytes, std::string* reason) {
  const auto cap = static_cast<size_t>(kMaxImageFileBytes);
  while (bytes->size() <= cap) {
    // Asking for up to cap + 1 bytes tells a file of exactly the cap from a longer one: at the cap
    // one more byte is requested, and getting none means the file fits.
    const size_t want = std::min(kReadChunk, cap + 1 - bytes->size());
    const size_t at = bytes->size();
    bytes->resize(at + want);
    const size_t got = std::fread(bytes->data() + at, 1, want, file);
    bytes->resize(at + got);
    // A short count means either the end or an error; ferror below tells the two apart.
    if (got < want) {
      break;
    }
  }
  if (std::ferror(file)) {
    *reason = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  if (bytes->size() > cap) {
    *reason = "file too large (more than " + std::to_string(kMaxImageFileBytes) +
              " bytes; no more is read)";
    return false;
  }
  return true;
}

// Puts `prefix` in front of what `file` still delivers and decodes the whole. `name` serves only
// to recognise a TGA by its extension. Refusals before DecodeGreyImage leave *frame as it was, so
// callers must go by the return value.
bool ReadAndDecode(std::FILE* file, const std::string& prefix, const std::string& name,
                   GreyFrame* frame, std::string* reason) {
  FileFacts facts;
  if (StatOpenFile(file, &facts)) {
    if (facts.directory) {
      *reason = "cannot open: Is a directory";
      return false;
    }
    // Refuses an oversized regular file before any of it is read. For pipes and other streams the
    // cap is enforced by ReadRest while reading.
    if (facts.regular && facts.size > kMaxImageFileBytes) {
      *reason = TooLarge(static_cast<uint64_t>(facts.size));
      return false;
    }
  }
  std::vector<uint8_t> bytes(prefix.begin(), prefix.end());
  if (facts.regular) {
    bytes.reserve(static_cast<size_t>(facts.size) + 1);
  }
  // The signature first: a stream of anything else (/dev/zero, a video) is left unread.
  if (bytes.size() < kSignatureBytes) {
    // Only the missing part is read: a prefix of 9 bytes leaves 7 to fetch, one of 16 or more
    // none. The second resize drops what a short file did not fill.
    const size_t at = bytes.size();
    bytes.resize(kSignatureBytes);
    bytes.resize(at + std::fread(bytes.data() + at, 1, kSignatureBytes - at, file));
  }
  // After a read error the bytes may be cut short and prove nothing about the format, so control
  // goes on to ReadRest, which reports the error.
  if (FormatOf(bytes.data(), bytes.size()) == Format::kUnknown && !std::ferror(file)) {
    if (bytes.empty()) {
      *reason = "not an image (empty file)";
    } else if (const char* unsupported = UnsupportedFormatName(bytes.data(), bytes.size())) {
      *reason = std::string("unsupported format (") + unsupported + ")";
    } else if (LowerExtension(name) == ".tga") {
      *reason = "unsupported format (TGA)";  // the one format without a signature
    } else {
      *reason = "not an image";
    }
    return false;
  }
  if (!ReadRest(file, &bytes, reason)) {
    return false;
  }
  return DecodeGreyImage(bytes.data(), bytes.size(), frame, reason);
}

}  // namespace

bool CheckFrameSize(const char* format, uint64_t width, uint64_t height, uint64_t bytesPerPixel,
                    std::string* reason) {
  const auto maxPixels = static_cast<uint64_t>(kMaxFramePixels);
  // Zero sides are caught first because their product, 0, would pass both caps below.
  if (width == 0 || height == 0) {
    *reason = std::string("bad ") + format + " header: size " + std::to_string(width) + "x" +
              std::to_string(height);
    return false;
  }
  // Each side within the pixel cap first, so that neither product below can overflow.
  if (width > maxPixels || height > maxPixels || width * height > maxPixels ||
      width * height * bytesPerPixel > static_cast<uint64_t>(kMaxFrameBytes)) {
    *reason = std::string(format) + " image too large (" + std::to_string(width) + "x" +
              std::to_string(height) + "; a frame may have at most " +
              std::to_string(kMaxFramePixels) + " pixels and " + std::to_string(kMaxFrameBytes) +
              " bytes)";
    return false;
  }
  return true;
}

// The product is formed in 64 bits, before any narrowing. In a frame freshly reset by
// DecodeGreyImage the new pixels all start at 0.
void SizeFrame(GreyFrame* frame, uint64_t width, uint64_t height) {
  frame->width = static_cast<int32_t>(width);
  frame->height = static_cast<int32_t>(height);
  frame->pixels.resize(static_cast<size_t>(width * height));
}

// The weights add up to 1000 and the 500 rounds to nearest: pure red gives (76245 + 500) / 1000 =
// 76, and white (255000 + 500) / 1000 = 255, so the result always fits a byte.
uint8_t LumaOf(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint8_t>((299 * red + 587 * green + 114 * blue + 500) / 1000);
}

// Picks the decoder by signature alone, never by file name. The frame is emptied first, so nothing
// of an earlier image survives, and memory running out in a decoder becomes an ordinary failure
// with a reason.
bool DecodeGreyImage(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason) {
  *frame = GreyFrame{};
  bool decoded = false;
  try {
    switch (FormatOf(bytes, length)) {
      case Format::kPng:
        decoded = DecodePng(bytes, length, frame, reason);
        break;
      case Format::kJpeg:
        decoded = DecodeJpeg(bytes, length, frame, reason);
        break;
      case Format::kPnm:
        decoded = DecodePnm(bytes, length, frame, reason);
        break;
      case Format::kBmp:
        decoded = DecodeBmp(bytes, length, frame, reason);
        break;
      case Format::kUnknown: {
        const char* unsupported = UnsupportedFormatName(bytes, length);
        *reason = length == 0              ? std::string("not an image (empty file)")
                  : unsupported != nullptr ? std::string("unsupported format (") + unsupported + ")"
                                           : std::string("not an image");
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    *reason = "out of memory";
    decoded = false;
  }
  // A decoder may have sized or partly filled the frame before failing; callers get an empty one
  // instead.
  if (!decoded) {
    *frame = GreyFrame{};
  }
  return decoded;
}

// DecodeGreyImage catches bad_alloc only for its own work; this outer catch covers the file buffer
// growing in ReadAndDecode. `file` is not closed here and stays the caller's.
bool ReadGreyImage(std::FILE* file, const std::string& prefix, const std::string& name,
                   GreyFrame* frame, std::string* reason) {
  try {
    return ReadAndDecode(file, prefix, name, frame, reason);
  } catch (const std::bad_alloc&) {
    *frame = GreyFrame{};
    *reason = "out of memory";
    return false;
  }
}

// "-" stands for standard input, which is left open afterwards.
bool LoadGreyImage(const std::string& path, GreyFrame* frame, std::string* reason) {
  if (path == "-") {
    MakeBinary(stdin);
    return ReadGreyImage(stdin, "", path, frame, reason);
  }
  // The deleter closes the file on every return path, and unique_ptr does not call it for a null
  // pointer.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), &std::fclose);
  if (!file) {
    *reason = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  return ReadGreyImage(file.get(), "", path, frame, reason);
}

// Only chooses names; what a file holds is settled by FormatOf, so a PNG named .jpg is still
// decoded as a PNG.
bool HasImageExtension(const std::string& name) {
  // GIF and TGA are not read, but a folder of them gets a message a frame, not silence.
  static const char* const kExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".pgm",
                                            ".ppm", ".pnm", ".tga",  ".gif"};
  const std::string extension = LowerExtension(name);
  for (const char* known : kExtensions) {
    if (extension == known) {
      return true;
    }
  }
  return false;
}

// `limit` counts bytes of the input, not of the result, where an escaped byte takes four
// characters: "ab\ncd" with limit 3 gives "ab\x0A...". The dots appear only when something was cut
// off.
std::string Printable(const std::string& text, size_t limit) {
  std::string out;
  const size_t shown = std::min(text.size(), limit);
  for (size_t i = 0; i < shown; ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and print as more than two hex
    // digits. Each byte of a multi-byte UTF-8 character is escaped separately.
    const auto ch = static_cast<unsigned char>(text[i]);
    if (ch >= 0x20 && ch < 0x7F) {
      out += static_cast<char>(ch);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", ch);
      out += escaped;
    }
  }
  return shown < text.size() ? out + "..." : out;
}

}  // namespace bizcard_tool
