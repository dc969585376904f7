// y4m_reader.h -- YUV4MPEG2 streams, frame by frame, keeping the Y plane
//
// Reads from any FILE*, pipes included: nothing is seeked, the chroma planes are read and
// dropped a piece at a time, so a stream of any length costs one frame of memory. Only
// 8-bit streams are taken, and only frames within the caps of grey_image.h.
#ifndef BIZCARD_TOOL_Y4M_READER_H
#define BIZCARD_TOOL_Y4M_READER_H

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "read/frame_caps.h"
#include "read/grey_frame.h"

namespace bizcard_tool {

// Reading a stream file that is still being written (`watch --follow`): at its end the
// reader waits for more, as tail -f does, rather than take it for the stream's end.
struct Follow {
  double idleSeconds = 0;  // give up once no byte has come for this long; 0: never
  const volatile std::sig_atomic_t* interrupted = nullptr;  // set by a signal: stop waiting
  std::chrono::steady_clock::time_point lastData;           // when the last byte came
};

// std::fread that, with `follow`, waits at the end of the file until all `size` bytes have
// come, none has for idleSeconds, or the run is interrupted. Returns the bytes read; the
// file's error flag is left as fread left it, its end-of-file flag set only when it stops
// short.
size_t ReadFollowing(std::FILE* file, void* data, size_t size, Follow* follow);

// Whether the wait of `follow` ended by an interruption, as against idleness.
bool FollowInterrupted(const Follow* follow);

struct Y4mStream {
  std::FILE* file = nullptr;  // not owned
  int32_t width = 0;
  int32_t height = 0;
  std::string colourSpace;                       // the C parameter, "420jpeg" when absent
  LumaRange range = LumaRange::kUndeclared;      // from XCOLORRANGE=FULL or =LIMITED
  Interlace interlace = Interlace::kUndeclared;  // from the I tag
  FrameRate rate;                                // from the F tag, 0:0 when absent
  size_t chromaBytes = 0;                        // bytes after the Y plane in every frame
  size_t headerBytes = 0;  // length of the stream header line, newline included
  int64_t framesRead = 0;
  std::vector<uint8_t> scratch;  // where the chroma planes are dropped
  Follow* follow = nullptr;      // not owned; set to wait for a file still being written
};

enum class Y4mStep : uint8_t { kFrame, kEnd, kError };

// Reads and checks the stream header, of which `prefix` (the first bytes, possibly none)
// has already been read from `file`. On failure `reason` says why.
bool OpenY4m(std::FILE* file, const std::string& prefix, Y4mStream* stream, std::string* reason);

// The next frame's Y plane into `frame`, with the stream's luma range; kEnd at a clean end
// of the stream. Following a file, an interruption while a frame is still coming is a
// clean end too (the partial frame is dropped), and a file idle in mid-frame is truncated.
Y4mStep ReadY4mFrame(Y4mStream* stream, GreyFrame* frame, std::string* reason);

// Bytes one frame takes in the stream when its header line is the bare "FRAME\n".
int64_t Y4mFrameBytes(const Y4mStream& stream);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_Y4M_READER_H
