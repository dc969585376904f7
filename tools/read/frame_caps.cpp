// frame_caps.cpp -- a frame's size checked against the caps before anything is allocated
#include "read/frame_caps.h"

namespace bizcard_tool {

bool CheckFrameSize(const char* format, uint64_t width, uint64_t height, uint64_t bytesPerPixel,
                    std::string* reason) {
  const auto maxPixels = static_cast<uint64_t>(kMaxFramePixels);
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

void SizeFrame(GreyFrame* frame, uint64_t width, uint64_t height) {
  frame->width = static_cast<int32_t>(width);
  frame->height = static_cast<int32_t>(height);
  frame->pixels.resize(static_cast<size_t>(width * height));
}

}  // namespace bizcard_tool
