// grey_image.h -- frames as the tool holds them, and reading them from image files
#ifndef BIZCARD_TOOL_GREY_IMAGE_H
#define BIZCARD_TOOL_GREY_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

namespace bizcard_tool {

// One 8-bit grey frame, packed: rows top first, stride = width (bizcard_packed_frame).
struct GreyFrame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// Reads PNG, JPEG, BMP, PGM/PPM, TGA (and whatever else the decoder knows) and turns colour
// into grey. On failure returns false and sets `reason` to a short phrase without the file
// name, e.g. "cannot open: No such file or directory" or "not an image".
bool LoadGreyImage(const std::string& path, GreyFrame* frame, std::string* reason);

// Grey level of an RGB pixel with the Rec. 601 luma weights, rounded.
uint8_t LumaOf(uint8_t red, uint8_t green, uint8_t blue);

// Whether a file name carries one of the extensions the tool picks up from a directory.
bool HasImageExtension(const std::string& name);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_GREY_IMAGE_H
