// pnm_reader.cpp -- binary PGM (P5) and PPM (P6)
//
// The header is the magic, then width, height and maxval as decimal numbers separated by
// whitespace and '#' comments, then exactly one whitespace byte before the samples. Samples
// take one byte when maxval is below 256, else two (most significant first), and are scaled
// from 0..maxval to 0..255. The file must end exactly where the last sample does, and no
// sample may exceed maxval: anything else is a damaged file, not a picture.
#include <cctype>

#include "read/image_formats.h"

namespace bizcard_tool {
namespace {

constexpr uint64_t kMaxMaxval = 65535;
constexpr uint64_t kOneByteMaxval = 255;
// Past this a number is only "too large": it saturates rather than wrapping round.
constexpr uint64_t kSaturated = uint64_t{1} << 40;

struct Cursor {
  const uint8_t* bytes;
  size_t length;
  size_t at;
};

// Skips whitespace and comments; false when the file ends first.
bool SkipSeparators(Cursor* c) {
  while (c->at < c->length) {
    const uint8_t ch = c->bytes[c->at];
    if (ch == '#') {
      while (c->at < c->length && c->bytes[c->at] != '\n' && c->bytes[c->at] != '\r') {
        ++c->at;
      }
    } else if (std::isspace(ch) != 0) {
      ++c->at;
    } else {
      return true;
    }
  }
  return false;
}

enum class Field : uint8_t { kNumber, kEnd, kNotANumber };

Field ReadNumber(Cursor* c, uint64_t* value) {
  if (!SkipSeparators(c)) {
    return Field::kEnd;
  }
  if (std::isdigit(c->bytes[c->at]) == 0) {
    return Field::kNotANumber;
  }
  uint64_t result = 0;
  while (c->at < c->length && std::isdigit(c->bytes[c->at]) != 0) {
    result = result * 10 + static_cast<uint64_t>(c->bytes[c->at] - '0');
    if (result > kSaturated) {
      result = kSaturated;
    }
    ++c->at;
  }
  *value = result;
  return Field::kNumber;
}

struct PnmLayout {
  bool colour;
  uint64_t width;
  uint64_t height;
  uint64_t maxval;
  uint64_t sampleBytes;
  uint64_t channels;
  size_t dataAt;  // where the samples begin
  uint64_t end;   // where they end: the file's length
};

// kNeedMore, with the truncation in `reason`, when the bytes end inside the header.
HeaderStep ReadPnmHeader(const uint8_t* bytes, size_t length, PnmLayout* layout,
                         std::string* reason) {
  const bool colour = length >= 2 && bytes[1] == '6';
  const std::string kind = colour ? "PPM" : "PGM";
  Cursor cursor{bytes, length, 2};
  uint64_t fields[3] = {0, 0, 0};
  static const char* const kNames[] = {"width", "height", "maxval"};
  for (int i = 0; i < 3; ++i) {
    const Field field = ReadNumber(&cursor, &fields[i]);
    if (field == Field::kEnd) {
      *reason = "truncated " + kind + " file (header ends before its " + kNames[i] + ")";
      return HeaderStep::kNeedMore;
    }
    if (field == Field::kNotANumber) {
      *reason = "bad " + kind + " header: " + kNames[i] + " is not a number";
      return HeaderStep::kRefused;
    }
  }
  const uint64_t maxval = fields[2];
  if (maxval < 1 || maxval > kMaxMaxval) {
    *reason = "bad " + kind + " header: maxval " +
              (maxval >= kSaturated ? std::string("too large") : std::to_string(maxval)) +
              " outside 1-65535";
    return HeaderStep::kRefused;
  }
  if (cursor.at >= length) {
    *reason = "truncated " + kind + " file (no pixel data)";
    return HeaderStep::kNeedMore;
  }
  if (std::isspace(bytes[cursor.at]) == 0) {
    *reason = "bad " + kind + " header: no whitespace after maxval";
    return HeaderStep::kRefused;
  }
  *layout = PnmLayout{
      colour,           fields[0],     fields[1], maxval, maxval > kOneByteMaxval ? 2u : 1u,
      colour ? 3u : 1u, cursor.at + 1, 0};
  if (!CheckFrameSize(kind.c_str(), layout->width, layout->height,
                      layout->channels * layout->sampleBytes, reason)) {
    return HeaderStep::kRefused;
  }
  layout->end =
      layout->dataAt + layout->width * layout->height * layout->channels * layout->sampleBytes;
  return HeaderStep::kKnown;
}

}  // namespace

HeaderStep PnmBudget(const uint8_t* bytes, size_t length, FileBudget* budget, std::string* reason) {
  PnmLayout layout{};
  const HeaderStep step = ReadPnmHeader(bytes, length, &layout, reason);
  if (step == HeaderStep::kKnown) {
    SetExactBudget(layout.end, layout.colour ? "PPM" : "PGM", budget);
  }
  return step;
}

bool DecodePnm(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason) {
  PnmLayout layout{};
  if (ReadPnmHeader(bytes, length, &layout, reason) != HeaderStep::kKnown) {
    return false;
  }
  const std::string kind = layout.colour ? "PPM" : "PGM";
  const uint64_t width = layout.width;
  const uint64_t height = layout.height;
  const uint64_t maxval = layout.maxval;
  const uint64_t sampleBytes = layout.sampleBytes;
  const uint64_t channels = layout.channels;
  const bool colour = layout.colour;
  const uint64_t wanted = layout.end - layout.dataAt;
  const uint64_t present = length - layout.dataAt;
  if (present != wanted) {
    *reason = present < wanted ? "truncated " + kind + " file (" + std::to_string(present) +
                                     " of " + std::to_string(wanted) + " pixel data bytes)"
                               : kind + " file has " + std::to_string(present - wanted) +
                                     " bytes after its pixel data";
    return false;
  }
  SizeFrame(frame, width, height);
  const uint8_t* data = bytes + layout.dataAt;
  const auto scale = static_cast<uint32_t>(maxval);
  uint8_t rgb[3] = {0, 0, 0};
  const size_t count = frame->pixels.size();
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < channels; ++k) {
      const uint8_t* s = data + (i * channels + k) * sampleBytes;
      const uint32_t sample = sampleBytes == 2 ? (uint32_t{s[0]} << 8) | s[1] : s[0];
      if (sample > scale) {
        *reason =
            kind + " sample " + std::to_string(sample) + " above maxval " + std::to_string(maxval);
        return false;
      }
      rgb[k] = static_cast<uint8_t>((sample * 255 + scale / 2) / scale);
    }
    frame->pixels[i] = colour ? LumaOf(rgb[0], rgb[1], rgb[2]) : rgb[0];
  }
  return true;
}

}  // namespace bizcard_tool
