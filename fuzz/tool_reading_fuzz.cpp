// tool_reading_fuzz.cpp -- the bizcard tool's whole reading path on arbitrary bytes: the
// format told from the signature, that format's decoder, the frame caps, and for streams
// the YUV4MPEG2 reader frame by frame.
//
// The bytes are taken twice: as a file in memory (DecodeGreyImage), and as an open stream
// of which nothing has been read yet, as `watch` gets a pipe (StartItem and NextFrame over
// fmemopen). Whatever comes back must be a frame within the caps with exactly width x
// height pixels, or an error with a reason in printable characters and no frame; an image
// read through the stream must come out exactly as from memory, and with the same reason
// but for one: a stream longer than its header allows is not read to its end, so its
// refusal cannot count the bytes too many. The readers of this
// project (PGM/PPM, BMP, YUV4MPEG2, the signatures) carry coverage and the sanitizers; the
// packaged libspng and libjpeg are called as they are, checked from the outside.
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "read/frame_caps.h"
#include "read/frame_source.h"
#include "read/grey_image.h"

namespace {

using bizcard_tool::GreyFrame;

bool Printable(const std::string& text) {
  for (const char ch : text) {
    if (ch < 0x20 || ch > 0x7E) {
      return false;
    }
  }
  return true;
}

// An image that failed leaves no frame behind; a stream frame that failed may hold the part
// that arrived, which nobody uses.
void CheckOutcome(bool read, bool image, const GreyFrame& frame, const std::string& reason) {
  if (!read) {
    FUZZ_CHECK(!image || frame.pixels.empty());
    FUZZ_CHECK(!reason.empty() && Printable(reason));
    return;
  }
  FUZZ_CHECK(frame.width > 0 && frame.height > 0);
  const int64_t pixels = int64_t{frame.width} * frame.height;
  FUZZ_CHECK(pixels <= bizcard_tool::kMaxFramePixels);
  FUZZ_CHECK(frame.pixels.size() == static_cast<size_t>(pixels));
}

// The part of a refusal for length that both readings give: up to " has " or " large (".
std::string LengthRefusal(const std::string& reason) {
  for (const char* marker : {" file has ", "file too large ("}) {
    const size_t at = reason.find(marker);
    if (at != std::string::npos) {
      return reason.substr(0, at + std::strlen(marker));
    }
  }
  return {};
}

bool SameRefusal(const std::string& fromStream, const std::string& fromMemory) {
  if (fromStream == fromMemory) {
    return true;
  }
  const std::string prefix = LengthRefusal(fromMemory);
  return !prefix.empty() && LengthRefusal(fromStream) == prefix &&
         fromStream.find("no more is read") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length) {
  GreyFrame fromMemory;
  std::string memoryReason;
  const bool decoded = bizcard_tool::DecodeGreyImage(bytes, length, &fromMemory, &memoryReason);
  CheckOutcome(decoded, true, fromMemory, memoryReason);
  if (length == 0) {
    return 0;  // fmemopen takes no empty buffer
  }

  // fmemopen wants a writable buffer even for reading: a copy of exactly the input's size.
  bizcard_fuzz::ExactBuffer copy(length);
  std::memcpy(copy.bytes.get(), bytes, length);
  std::FILE* file = fmemopen(copy.bytes.get(), length, "rb");
  if (file == nullptr) {
    return 0;
  }
  const bool stream = length >= 9 && std::memcmp(bytes, "YUV4MPEG2", 9) == 0;
  bizcard_tool::FrameSource source;
  GreyFrame frame;
  std::string label;
  std::string reason;
  bizcard_tool::SourceStep step =
      bizcard_tool::StartItem(&source, file, false, "input", &frame, &label, &reason);
  if (!stream) {
    // One image, read through the stream: exactly what the memory decoder made of it.
    FUZZ_CHECK(step != bizcard_tool::SourceStep::kEnd);
    FUZZ_CHECK((step == bizcard_tool::SourceStep::kFrame) == decoded);
    FUZZ_CHECK(SameRefusal(reason, memoryReason));
    FUZZ_CHECK(frame.width == fromMemory.width && frame.height == fromMemory.height);
    FUZZ_CHECK(frame.pixels == fromMemory.pixels);
  }
  while (step != bizcard_tool::SourceStep::kEnd) {
    CheckOutcome(step == bizcard_tool::SourceStep::kFrame, !stream, frame, reason);
    if (step == bizcard_tool::SourceStep::kFrame && stream) {
      FUZZ_CHECK(frame.width == source.y4m.width && frame.height == source.y4m.height);
    }
    frame = GreyFrame{};
    reason.clear();
    step = bizcard_tool::NextFrame(&source, &frame, &label, &reason);
  }
  bizcard_tool::CloseFrameSource(&source);
  std::fclose(file);
  return 0;
}
