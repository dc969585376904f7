// grey_image.cpp -- image files to grey frames: bounded reading, the format from the
// signature, then that format's decoder (image_formats.h)
#include "read/grey_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "read/image_formats.h"
#include "read/native_files.h"

namespace bizcard_tool {
namespace {

// Enough of a file to tell every signature known here.
constexpr size_t kSignatureBytes = 16;
constexpr size_t kReadChunk = size_t{1} << 16;

enum class Format : uint8_t { kUnknown, kPng, kJpeg, kPnm, kBmp };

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
  if (length >= 3 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6') &&
      std::isspace(bytes[2]) != 0) {
    return Format::kPnm;
  }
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
  if (length >= 2 && bytes[0] == 'P' && bytes[1] != '\0' && std::strchr("123467", bytes[1])) {
    return "plain-text or bitmap PNM/PAM; only binary PGM (P5) and PPM (P6) are read";
  }
  return nullptr;
}

HeaderStep HeaderBudget(Format format, const uint8_t* bytes, size_t length, FileBudget* budget,
                        std::string* reason) {
  switch (format) {
    case Format::kPng:
      return PngBudget(bytes, length, budget, reason);
    case Format::kJpeg:
      return JpegBudget(bytes, length, budget, reason);
    case Format::kPnm:
      return PnmBudget(bytes, length, budget, reason);
    case Format::kBmp:
      return BmpBudget(bytes, length, budget, reason);
    case Format::kUnknown:
      break;
  }
  return HeaderStep::kNeedMore;
}

// Why a file is longer than its header allows: `length` bytes, or, when the end was never
// reached (a pipe), -1 for more than the budget.
std::string OverBudget(const FileBudget& budget, int64_t length) {
  const std::string most = std::to_string(budget.bytes);
  const std::string count = std::to_string(length);
  if (budget.exact) {
    return length >= 0 ? budget.kind + " file has " +
                             std::to_string(static_cast<uint64_t>(length) - budget.bytes) +
                             " bytes after its pixel data"
                       : budget.kind + " file has bytes after its pixel data (past byte " + most +
                             "; no more is read)";
  }
  if (budget.size.empty()) {
    return length >= 0 ? "file too large (" + count + " bytes; images of at most " + most +
                             " bytes are read)"
                       : "file too large (more than " + most + " bytes; no more is read)";
  }
  const std::string frame = "a " + budget.size + " " + budget.kind + " file";
  return length >= 0 ? budget.kind + " file too large (" + count + " bytes; " + frame +
                           " takes at most " + most + " bytes)"
                     : budget.kind + " file too large (more than " + most + " bytes, the most " +
                           frame + " takes; no more is read)";
}

// Reads on from `file` into `bytes` until it holds `total` bytes or the file ends. False
// with `reason` when the read fails.
bool ReadUpTo(std::FILE* file, std::vector<uint8_t>* bytes, size_t total, std::string* reason) {
  while (bytes->size() < total) {
    const size_t want = std::min(kReadChunk, total - bytes->size());
    const size_t at = bytes->size();
    bytes->resize(at + want);
    const size_t got = std::fread(bytes->data() + at, 1, want, file);
    bytes->resize(at + got);
    if (got < want) {
      break;
    }
  }
  if (std::ferror(file)) {
    *reason = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  return true;
}

std::string NotRead(const uint8_t* bytes, size_t length, const std::string& name) {
  if (length == 0) {
    return "not an image (empty file)";
  }
  if (const char* unsupported = UnsupportedFormatName(bytes, length)) {
    return std::string("unsupported format (") + unsupported + ")";
  }
  if (LowerExtension(name) == ".tga") {
    return "unsupported format (TGA)";  // the one format without a signature
  }
  return "not an image";
}

// The header, read a piece at a time until its format can judge it. Sets `ended` when the
// file ended first: then every byte of it is in `bytes`.
bool ReadHeader(std::FILE* file, Format format, std::vector<uint8_t>* bytes, FileBudget* budget,
                bool* ended, std::string* reason) {
  for (size_t wanted = kFirstHeaderRead;; wanted *= 2) {
    if (!ReadUpTo(file, bytes, wanted, reason)) {
      return false;
    }
    *ended = bytes->size() < wanted;
    if (*ended) {
      return true;
    }
    const HeaderStep step = HeaderBudget(format, bytes->data(), bytes->size(), budget, reason);
    if (step != HeaderStep::kNeedMore || wanted >= static_cast<size_t>(kMaxHeaderBytes)) {
      return step != HeaderStep::kRefused;
    }
  }
}

// The signature, then the header, and the rest only once the header has passed and only as
// much as it allows.
bool ReadAndDecode(std::FILE* file, const std::string& prefix, const std::string& name,
                   GreyFrame* frame, std::string* reason) {
  FileFacts facts;
  if (StatOpenFile(file, &facts)) {
    if (facts.directory) {
      *reason = "cannot open: Is a directory";
      return false;
    }
    if (facts.regular && facts.size > kMaxImageFileBytes) {
      *reason = OverBudget(FileBudget{}, facts.size);
      return false;
    }
  }
  std::vector<uint8_t> bytes(prefix.begin(), prefix.end());
  // The signature first: a stream of anything else (/dev/zero, a video) is left unread.
  if (!ReadUpTo(file, &bytes, kSignatureBytes, reason)) {
    return false;
  }
  const Format format = FormatOf(bytes.data(), bytes.size());
  if (format == Format::kUnknown) {
    *reason = NotRead(bytes.data(), bytes.size(), name);
    return false;
  }
  FileBudget budget;
  bool ended = bytes.size() < kSignatureBytes;
  if (!ended && !ReadHeader(file, format, &bytes, &budget, &ended, reason)) {
    return false;
  }
  if (!ended) {
    if (facts.regular && static_cast<uint64_t>(facts.size) > budget.bytes) {
      *reason = OverBudget(budget, facts.size);
      return false;
    }
    // One allocation: a vector that doubles would hold the old and the new copy at once.
    bytes.reserve(facts.regular ? static_cast<size_t>(facts.size) + 1
                                : static_cast<size_t>(budget.bytes) + 1);
    if (!ReadUpTo(file, &bytes, static_cast<size_t>(budget.bytes) + 1, reason)) {
      return false;
    }
    if (bytes.size() > budget.bytes) {
      *reason = OverBudget(budget, -1);
      return false;
    }
  }
  return DecodeGreyImage(bytes.data(), bytes.size(), frame, reason);
}

}  // namespace

// The header's verdict and the file's length against it first, as when reading a file,
// then the decoder.
bool DecodeGreyImage(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason) {
  *frame = GreyFrame{};
  bool decoded = false;
  try {
    const Format format = FormatOf(bytes, length);
    FileBudget budget;
    const HeaderStep step = HeaderBudget(format, bytes, length, &budget, reason);
    if (step == HeaderStep::kRefused) {
      return false;
    }
    if (length > budget.bytes) {
      *reason = OverBudget(budget, static_cast<int64_t>(length));
      return false;
    }
    switch (format) {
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
      case Format::kUnknown:
        *reason = NotRead(bytes, length, "");
        break;
    }
  } catch (const std::bad_alloc&) {
    *reason = "out of memory";
    decoded = false;
  }
  if (!decoded) {
    *frame = GreyFrame{};
  }
  return decoded;
}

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

bool LoadGreyImage(const std::string& path, GreyFrame* frame, std::string* reason) {
  if (path == "-") {
    MakeBinary(stdin);
    return ReadGreyImage(stdin, "", path, frame, reason);
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), &std::fclose);
  if (!file) {
    *reason = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  return ReadGreyImage(file.get(), "", path, frame, reason);
}

bool LoadRegularImage(const std::string& path, GreyFrame* frame, std::string* reason) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenRegularFile(path, reason), &std::fclose);
  return file && ReadGreyImage(file.get(), "", path, frame, reason);
}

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

}  // namespace bizcard_tool
