// y4m_reader.cpp -- YUV4MPEG2 header and frame parsing
#include "y4m_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace bizcard_tool {
namespace {

// Header lines are short; a longer one means this is not a stream we understand.
constexpr size_t kMaxLineLength = 4096;
// Limits the Y plane alone; the planes after it can add up to three times as much.
constexpr int64_t kMaxPlaneBytes = int64_t{1} << 30;

// kCut is a stream that ends inside a line, kTooLong a line given up with its rest unread.
enum class LineStep : uint8_t { kLine, kEnd, kTooLong, kCut };

// Reads up to and including '\n'; kEnd when the stream ends before any byte.
LineStep ReadLine(std::FILE* file, std::string* line) {
  line->clear();
  for (;;) {
    const int ch = std::fgetc(file);
    if (ch == EOF) {
      // fgetc returns EOF for a read error as well, so kEnd alone does not prove a proper end;
      // ReadY4mFrame asks ferror.
      return line->empty() ? LineStep::kEnd : LineStep::kCut;
    }
    if (ch == '\n') {
      return LineStep::kLine;
    }
    // A line of exactly 4096 bytes before its newline still passes.
    if (line->size() >= kMaxLineLength) {
      return LineStep::kTooLong;
    }
    line->push_back(static_cast<char>(ch));
  }
}

// Nine digits at most, so the largest value, 999999999, fits an int32_t and the sum cannot
// overflow. Signs, blanks, an empty text and zero are refused.
bool ParsePositive(const std::string& text, int32_t* value) {
  if (text.empty() || text.size() > 9) {
    return false;
  }
  int32_t result = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') {
      return false;
    }
    result = result * 10 + (ch - '0');
  }
  *value = result;
  return result > 0;
}

// Bytes of the chroma planes (and alpha) after a Y plane of width x height; false for a
// colour space we do not read.
bool ChromaBytes(const std::string& space, int64_t width, int64_t height, int64_t* bytes) {
  // Odd sizes round up: a 5 x 3 picture in 420 has chroma planes of 3 x 2, so 12 bytes for both.
  const int64_t halfWidth = (width + 1) / 2;
  const int64_t halfHeight = (height + 1) / 2;
  if (space == "420jpeg" || space == "420paldv" || space == "420mpeg2" || space == "420") {
    *bytes = 2 * halfWidth * halfHeight;
  } else if (space == "422") {
    *bytes = 2 * halfWidth * height;
  } else if (space == "444") {
    *bytes = 2 * width * height;
  } else if (space == "444alpha") {
    *bytes = 3 * width * height;
  } else if (space == "411") {
    *bytes = 2 * ((width + 3) / 4) * height;
  } else if (space == "mono") {
    *bytes = 0;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Expects the file at the start of the stream and leaves it at the first frame's header line.
// Width and height must be 0 on entry, or a missing W or H would go unnoticed.
bool OpenY4m(std::FILE* file, Y4mStream* stream, std::string* reason) {
  stream->file = file;
  std::string line;
  const LineStep step = ReadLine(file, &line);
  if (step == LineStep::kEnd) {
    *reason = "not an image or stream (empty)";
    return false;
  }
  static const char kMagic[] = "YUV4MPEG2";
  // Tested before the line's step, so other data with a very long or unfinished first line is
  // called "not a stream" and not a damaged one.
  if (line.compare(0, sizeof kMagic - 1, kMagic) != 0) {
    *reason = "not a YUV4MPEG2 stream";
    return false;
  }
  if (step != LineStep::kLine) {
    *reason = step == LineStep::kTooLong ? "YUV4MPEG2 header line too long"
                                         : "truncated stream (in the header)";
    return false;
  }
  // The 1 is for the newline, which ReadLine does not store.
  stream->headerBytes = line.size() + 1;
  // Stands when the header has no C tag.
  stream->colourSpace = "420jpeg";
  size_t at = sizeof kMagic - 1;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') {
      ++at;
    }
    size_t end = line.find(' ', at);
    if (end == std::string::npos) {
      end = line.size();
    }
    // Nothing is left here when the line ends in spaces. Otherwise the first letter is the tag and
    // the rest its value: "W640" gives W and "640". Tags other than W, H and C are skipped.
    if (end > at) {
      const char tag = line[at];
      const std::string value = line.substr(at + 1, end - at - 1);
      if (tag == 'W' && !ParsePositive(value, &stream->width)) {
        *reason = "bad width '" + value + "' in the YUV4MPEG2 header";
        return false;
      }
      if (tag == 'H' && !ParsePositive(value, &stream->height)) {
        *reason = "bad height '" + value + "' in the YUV4MPEG2 header";
        return false;
      }
      if (tag == 'C') {
        stream->colourSpace = value;
      }
    }
    at = end;
  }
  if (stream->width == 0 || stream->height == 0) {
    *reason = "YUV4MPEG2 header without W and H";
    return false;
  }
  // With nine-digit sides the largest product, three planes of 444alpha, is about 3e18 and fits an
  // int64_t, so sizes can be computed before the limit is checked.
  const int64_t plane = int64_t{stream->width} * stream->height;
  int64_t chroma = 0;
  if (!ChromaBytes(stream->colourSpace, stream->width, stream->height, &chroma)) {
    *reason = "unsupported format (YUV4MPEG2 colour space C" + stream->colourSpace +
              "; only 8-bit 420, 422, 444, 411 and mono are read)";
    return false;
  }
  if (plane > kMaxPlaneBytes) {
    *reason = "YUV4MPEG2 frames too large";
    return false;
  }
  stream->chromaBytes = static_cast<size_t>(chroma);
  return true;
}

// Reads one frame and keeps its Y plane as the grey picture. framesRead moves on only after a
// whole frame, so the messages count frames from 0.
Y4mStep ReadY4mFrame(Y4mStream* stream, GreyFrame* frame, std::string* reason) {
  const int64_t index = stream->framesRead;
  std::string line;
  const LineStep step = ReadLine(stream->file, &line);
  // Ending between two frames is the normal end, unless the stream has its error flag set.
  if (step == LineStep::kEnd) {
    if (std::ferror(stream->file)) {
      *reason = std::string("cannot read: ") + std::strerror(errno);
      return Y4mStep::kError;
    }
    return Y4mStep::kEnd;
  }
  // Parameters may follow after a space, so "FRAME Ip" passes and "FRAMES" does not.
  if (line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' ')) {
    *reason = "bad frame header in the YUV4MPEG2 stream (frame " + std::to_string(index) + ")";
    return Y4mStep::kError;
  }
  if (step != LineStep::kLine) {
    *reason = "truncated stream (frame " + std::to_string(index) + ")";
    return Y4mStep::kError;
  }
  const size_t planeBytes =
      static_cast<size_t>(stream->width) * static_cast<size_t>(stream->height);
  frame->width = stream->width;
  frame->height = stream->height;
  frame->pixels.resize(planeBytes);
  size_t got = std::fread(frame->pixels.data(), 1, planeBytes, stream->file);
  // The chroma is read and dropped, not seeked over, which also works on a pipe and shows whether
  // the bytes are there. It is skipped when the Y plane already came up short.
  if (got == planeBytes && stream->chromaBytes > 0) {
    stream->scratch.resize(stream->chromaBytes);
    got += std::fread(stream->scratch.data(), 1, stream->chromaBytes, stream->file);
  }
  const size_t wanted = planeBytes + stream->chromaBytes;
  // For 640 x 480 in 420, wanted is 307200 + 153600 = 460800 bytes.
  if (got < wanted) {
    *reason = "truncated stream (frame " + std::to_string(index) + ": " + std::to_string(got) +
              " of " + std::to_string(wanted) + " bytes)";
    return Y4mStep::kError;
  }
  stream->framesRead = index + 1;
  return Y4mStep::kFrame;
}

// The 6 is "FRAME" and its newline; a frame line with parameters takes more, so this is the least
// a frame occupies.
int64_t Y4mFrameBytes(const Y4mStream& stream) {
  return 6 + int64_t{stream.width} * stream.height + static_cast<int64_t>(stream.chromaBytes);
}

}  // namespace bizcard_tool
