// expected_bmp.cpp -- the bitmap file, field by field in the order the format lists them.
#include "reference/expected_bmp.h"

#include <cstddef>

namespace bizcard_test {

std::vector<uint8_t> ExpectedBmp(const uint8_t* raster, int32_t width, int32_t height) {
  const size_t W = static_cast<size_t>(width);
  const size_t stride = (W + 3) / 4 * 4;
  std::vector<uint8_t> file;
  auto put = [&file](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      file.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
  };
  file.push_back('B');
  file.push_back('M');
  put(stride * static_cast<size_t>(height) + 1078, 4);  // file size
  put(0, 4);                                            // reserved
  put(1078, 4);                                         // offset of the pixels
  put(40, 4);                                           // size of the info header
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(1, 2);                       // planes
  put(8, 2);                       // bits a pixel
  file.insert(file.end(), 24, 0);  // compression, image size, resolutions, colours
  for (uint32_t i = 0; i < 256; ++i) {
    put(i * 0x010101u, 4);  // grey palette: blue, green, red, reserved
  }
  for (int32_t row = height - 1; row >= 0; --row) {
    const uint8_t* bytes = raster + static_cast<size_t>(row) * W;
    file.insert(file.end(), bytes, bytes + W);
    file.insert(file.end(), stride - W, 0);
  }
  return file;
}

}  // namespace bizcard_test
