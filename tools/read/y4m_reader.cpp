// y4m_reader.cpp -- YUV4MPEG2 header and frame parsing
#include "read/y4m_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <thread>
#else
#include <time.h>
#endif

#include "read/text_escape.h"

namespace bizcard_tool {
namespace {

constexpr char kMagic[] = "YUV4MPEG2";
constexpr size_t kMagicBytes = sizeof kMagic - 1;
// Header lines are short; a longer one means this is not a stream we understand.
constexpr size_t kMaxLineLength = 4096;
// Planes are read this many bytes at a time: the Y plane grows by as much as arrives, the
// chroma planes are dropped piece by piece.
constexpr size_t kPieceBytes = size_t{1} << 16;

// How long a follower sleeps before it looks at the file again.
constexpr auto kFollowPoll = std::chrono::milliseconds(50);

enum class LineStep : uint8_t { kLine, kEnd, kTooLong, kCut };

// One character, waiting for it when following; EOF when there is none (to come).
int ReadChar(Y4mStream* stream) {
  unsigned char ch = 0;
  return ReadFollowing(stream->file, &ch, 1, stream->follow) == 1 ? ch : EOF;
}

// Reads up to and including '\n', after the `start` already read; kEnd when the stream
// ends before any byte.
LineStep ReadLine(Y4mStream* stream, const std::string& start, std::string* line) {
  *line = start;
  for (;;) {
    const int ch = ReadChar(stream);
    if (ch == EOF) {
      return line->empty() ? LineStep::kEnd : LineStep::kCut;
    }
    if (ch == '\n') {
      return LineStep::kLine;
    }
    if (line->size() >= kMaxLineLength) {
      return LineStep::kTooLong;
    }
    line->push_back(static_cast<char>(ch));
  }
}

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

// The one-letter tags that a header may give once. X tags may come many times, but each
// one that means something here (XCOLORRANGE) only once.
constexpr char kSingleTags[] = "WHCIFA";

// The F tag's two terms, NUM:DEN, each of at most 9 digits. Both 0 is the format's way of
// saying the rate is unknown; one of them 0 is no rate at all.
bool RateOf(const std::string& value, FrameRate* rate) {
  const size_t colon = value.find(':');
  if (colon == std::string::npos) {
    return false;
  }
  int64_t terms[2] = {0, 0};
  const std::string texts[2] = {value.substr(0, colon), value.substr(colon + 1)};
  for (int i = 0; i < 2; ++i) {
    if (texts[i].empty() || texts[i].size() > 9) {
      return false;
    }
    for (const char ch : texts[i]) {
      if (ch < '0' || ch > '9') {
        return false;
      }
      terms[i] = terms[i] * 10 + (ch - '0');
    }
  }
  if ((terms[0] == 0) != (terms[1] == 0)) {
    return false;
  }
  rate->numerator = terms[0];
  rate->denominator = terms[1];
  return true;
}

bool InterlaceOf(const std::string& value, Interlace* interlace) {
  static const struct {
    const char* value;
    Interlace interlace;
  } kValues[] = {{"p", Interlace::kProgressive},
                 {"t", Interlace::kTopFirst},
                 {"b", Interlace::kBottomFirst},
                 {"m", Interlace::kMixed},
                 {"?", Interlace::kUnknown}};
  for (const auto& known : kValues) {
    if (value == known.value) {
      *interlace = known.interlace;
      return true;
    }
  }
  return false;
}

// One tag of the stream header, its letter and value together: "W640".
bool TakeTag(const std::string& tag, Y4mStream* stream, std::string* seen, std::string* reason) {
  const std::string value = tag.substr(1);
  const bool range = tag.compare(0, 12, "XCOLORRANGE=") == 0;
  const char key = tag[0];
  // Only the tags that may appear once are remembered; '=' stands for XCOLORRANGE, since no
  // tag's letter can be one.
  const char once = range ? '=' : (std::strchr(kSingleTags, key) != nullptr ? key : '\0');
  if (once != '\0' && seen->find(once) != std::string::npos) {
    *reason = "bad YUV4MPEG2 header: " +
              (range ? std::string("XCOLORRANGE") : "the " + std::string(1, key) + " tag") +
              " given twice";
    return false;
  }
  if (once != '\0') {
    seen->push_back(once);
  }
  bool ok = true;
  if (key == 'W') {
    ok = ParsePositive(value, &stream->width);
    *reason = "bad width '" + Printable(value) + "' in the YUV4MPEG2 header";
  } else if (key == 'H') {
    ok = ParsePositive(value, &stream->height);
    *reason = "bad height '" + Printable(value) + "' in the YUV4MPEG2 header";
  } else if (key == 'C') {
    stream->colourSpace = value;
  } else if (key == 'F') {
    ok = RateOf(value, &stream->rate);
    *reason = "bad YUV4MPEG2 header: frame rate 'F" + Printable(value) +
              "' (F followed by NUM:DEN, frames a second, both above 0; F0:0 when unknown)";
  } else if (key == 'I') {
    ok = InterlaceOf(value, &stream->interlace);
    *reason =
        "bad YUV4MPEG2 header: interlacing 'I" + Printable(value) + "' (Ip, It, Ib, Im or I?)";
  } else if (range) {
    const std::string given = tag.substr(12);
    stream->range = given == "FULL" ? LumaRange::kFull : LumaRange::kLimited;
    ok = given == "FULL" || given == "LIMITED";
    *reason = "bad YUV4MPEG2 header: 'XCOLORRANGE=" + Printable(given) + "' (FULL or LIMITED)";
  }
  if (ok) {
    reason->clear();
  }
  return ok;
}

}  // namespace

size_t ReadFollowing(std::FILE* file, void* data, size_t size, Follow* follow) {
  auto* bytes = static_cast<uint8_t*>(data);
  size_t got = std::fread(bytes, 1, size, file);
  if (got > 0 && follow != nullptr) {
    follow->lastData = std::chrono::steady_clock::now();
  }
  while (got < size && follow != nullptr && !std::ferror(file)) {
    const auto now = std::chrono::steady_clock::now();
    const bool idle =
        follow->idleSeconds > 0 &&
        std::chrono::duration<double>(now - follow->lastData).count() >= follow->idleSeconds;
    if (idle || FollowInterrupted(follow)) {
      break;
    }
    // The end of a file being written is only where the writer has got to. Windows' C
    // library also marks the end on the descriptor, which only a seek clears.
    std::clearerr(file);
#ifdef _WIN32
    _fseeki64(file, 0, SEEK_CUR);
    std::this_thread::sleep_for(kFollowPoll);  // a Ctrl-C is seen at the next look
#else
    timespec pause{0, std::chrono::duration_cast<std::chrono::nanoseconds>(kFollowPoll).count()};
    nanosleep(&pause, nullptr);  // a signal cuts it short, which is what it is for
#endif
    const size_t more = std::fread(bytes + got, 1, size - got, file);
    if (more > 0) {
      follow->lastData = std::chrono::steady_clock::now();
    }
    got += more;
  }
  return got;
}

bool FollowInterrupted(const Follow* follow) {
  return follow != nullptr && follow->interrupted != nullptr && *follow->interrupted != 0;
}

bool OpenY4m(std::FILE* file, const std::string& prefix, Y4mStream* stream, std::string* reason) {
  stream->file = file;
  std::string line;
  const LineStep step = ReadLine(stream, prefix, &line);
  if (step == LineStep::kEnd) {
    *reason = "not an image or stream (empty)";
    return false;
  }
  if (line.compare(0, kMagicBytes, kMagic) != 0) {
    *reason = "not a YUV4MPEG2 stream";
    return false;
  }
  if (step != LineStep::kLine) {
    *reason = step == LineStep::kTooLong ? "YUV4MPEG2 header line too long"
                                         : "truncated stream (in the header)";
    return false;
  }
  if (line.size() > kMagicBytes && line[kMagicBytes] != ' ') {
    *reason = "not a YUV4MPEG2 stream (the header begins '" +
              Printable(line.substr(0, line.find(' '))) + "')";
    return false;
  }
  stream->headerBytes = line.size() + 1;
  stream->colourSpace = "420jpeg";
  std::string seen;  // the tags met so far, each once
  for (size_t at = kMagicBytes; at < line.size();) {
    while (at < line.size() && line[at] == ' ') {
      ++at;
    }
    size_t end = line.find(' ', at);
    if (end == std::string::npos) {
      end = line.size();
    }
    if (end > at && !TakeTag(line.substr(at, end - at), stream, &seen, reason)) {
      return false;
    }
    at = end;
  }
  if (stream->width == 0 || stream->height == 0) {
    *reason = "YUV4MPEG2 header without W and H";
    return false;
  }
  const int64_t plane = int64_t{stream->width} * stream->height;
  int64_t chroma = 0;
  if (!ChromaBytes(stream->colourSpace, stream->width, stream->height, &chroma)) {
    *reason = "unsupported format (YUV4MPEG2 colour space C" + Printable(stream->colourSpace) +
              "; only 8-bit 420, 422, 444, 411 and mono are read)";
    return false;
  }
  // Both sides are below 10^9, so the products above are exact. The frame's bytes are its
  // planes: a 4:4:4 frame with alpha takes four bytes a pixel.
  if (plane > kMaxFramePixels || plane + chroma > kMaxFrameBytes) {
    *reason = "YUV4MPEG2 frames too large (" + std::to_string(stream->width) + "x" +
              std::to_string(stream->height) + ", " + std::to_string(plane + chroma) +
              " bytes; a frame may have at most " + std::to_string(kMaxFramePixels) +
              " pixels and " + std::to_string(kMaxFrameBytes) + " bytes)";
    return false;
  }
  stream->chromaBytes = static_cast<size_t>(chroma);
  return true;
}

Y4mStep ReadY4mFrame(Y4mStream* stream, GreyFrame* frame, std::string* reason) {
  const int64_t index = stream->framesRead;
  std::string line;
  const LineStep step = ReadLine(stream, "", &line);
  if (step == LineStep::kEnd || (step == LineStep::kCut && FollowInterrupted(stream->follow))) {
    if (std::ferror(stream->file)) {
      *reason = std::string("cannot read: ") + std::strerror(errno);
      return Y4mStep::kError;
    }
    return Y4mStep::kEnd;
  }
  if (line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' ')) {
    *reason = "bad frame header in the YUV4MPEG2 stream (frame " + std::to_string(index) + ")";
    return Y4mStep::kError;
  }
  if (step != LineStep::kLine) {
    *reason = step == LineStep::kTooLong
                  ? "frame header line longer than " + std::to_string(kMaxLineLength) +
                        " characters in the YUV4MPEG2 stream (frame " + std::to_string(index) + ")"
                  : "truncated stream (frame " + std::to_string(index) + ")";
    return Y4mStep::kError;
  }
  const size_t planeBytes =
      static_cast<size_t>(stream->width) * static_cast<size_t>(stream->height);
  frame->width = stream->width;
  frame->height = stream->height;
  frame->range = stream->range;
  frame->interlace = stream->interlace;
  frame->rate = stream->rate;
  // A stream that claims a large frame and stops short costs only what it sent.
  frame->pixels.clear();
  frame->pixels.reserve(planeBytes);
  size_t got = 0;
  while (got < planeBytes) {
    const size_t piece = std::min(kPieceBytes, planeBytes - got);
    frame->pixels.resize(got + piece);
    const size_t read =
        ReadFollowing(stream->file, frame->pixels.data() + got, piece, stream->follow);
    got += read;
    if (read < piece) {
      break;
    }
  }
  if (got == planeBytes) {
    stream->scratch.resize(std::min(kPieceBytes, stream->chromaBytes));
    for (size_t left = stream->chromaBytes; left > 0;) {
      const size_t piece = std::min(left, kPieceBytes);
      const size_t dropped =
          ReadFollowing(stream->file, stream->scratch.data(), piece, stream->follow);
      got += dropped;
      left -= dropped;
      if (dropped < piece) {
        break;
      }
    }
  }
  const size_t wanted = planeBytes + stream->chromaBytes;
  if (got < wanted) {
    if (FollowInterrupted(stream->follow)) {
      return Y4mStep::kEnd;  // stopped by the user while the writer was in mid-frame
    }
    if (std::ferror(stream->file)) {
      *reason = std::string("cannot read: ") + std::strerror(errno);
      return Y4mStep::kError;
    }
    *reason = "truncated stream (frame " + std::to_string(index) + ": " + std::to_string(got) +
              " of " + std::to_string(wanted) + " bytes)";
    return Y4mStep::kError;
  }
  stream->framesRead = index + 1;
  return Y4mStep::kFrame;
}

int64_t Y4mFrameBytes(const Y4mStream& stream) {
  return 6 + int64_t{stream.width} * stream.height + static_cast<int64_t>(stream.chromaBytes);
}

}  // namespace bizcard_tool
