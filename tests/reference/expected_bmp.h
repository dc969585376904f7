// expected_bmp.h -- the bytes a dump must hold, built independently from the bitmap format's
// table rather than from the library's writer, for the tests and the fuzz targets alike.
#ifndef BIZCARD_EXPECTED_BMP_H
#define BIZCARD_EXPECTED_BMP_H

#include <cstdint>
#include <vector>

namespace bizcard_test {

// The 8-bit grey bitmap of `raster` (width x height bytes, rows top down, no padding): header,
// grey palette, then the rows bottom up, each padded to a multiple of four bytes.
std::vector<uint8_t> ExpectedBmp(const uint8_t* raster, int32_t width, int32_t height);

}  // namespace bizcard_test

#endif  // BIZCARD_EXPECTED_BMP_H
