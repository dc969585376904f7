// smooth_neighbours.cpp -- SmoothNeighbours: the eight-neighbour mean of a block-mean plane.
//
// Each inner cell is (the sum of its eight neighbours) >> 3. Eight bytes sum to at most 2040,
// so the loop runs in 16-bit lanes, twice as many to a vector as 32-bit ones would give.
// Planes are narrow (a 1920-wide frame gives 480 cells a row), so a loop a row at a time would
// spend much of its time in the scalar tail of each row. The loop runs instead over a flat
// stretch of rows, border cells included, and the border cells it passes are put back after.
#include "../wider_vectors.h"
#include "reduced_planes.h"

namespace bizcard {
namespace {

inline constexpr size_t kRowsAtATime = 64;  // bounds the border cells kept on the stack

// target[i] for every i in [begin, end) of the flat plane; begin > width, end + width < size.
BIZCARD_WIDER_VECTORS
void SmoothStretch(const uint8_t* source, uint8_t* target, size_t width, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    const size_t up = i - width;
    const size_t down = i + width;
    const auto sum =
        static_cast<uint16_t>(source[up - 1] + source[up] + source[up + 1] + source[i - 1] +
                              source[i + 1] + source[down - 1] + source[down] + source[down + 1]);
    target[i] = static_cast<uint8_t>(sum >> 3);
  }
}

}  // namespace

void SmoothNeighbours(const uint8_t* source, uint8_t* target, int32_t width, int32_t height) {
  if (width < 3 || height < 3) {
    return;
  }
  const size_t w = static_cast<size_t>(width);
  const size_t lastInnerRow = static_cast<size_t>(height) - 2;
  // The cells between the end of one inner row and the start of the next: (y, w - 1), (y + 1, 0).
  uint8_t border[2 * kRowsAtATime];
  for (size_t first = 1; first <= lastInnerRow; first += kRowsAtATime) {
    const size_t last =
        lastInnerRow - first < kRowsAtATime - 1 ? lastInnerRow : first + kRowsAtATime - 1;
    for (size_t y = first; y < last; ++y) {
      border[2 * (y - first)] = target[y * w + w - 1];
      border[2 * (y - first) + 1] = target[(y + 1) * w];
    }
    SmoothStretch(source, target, w, first * w + 1, last * w + w - 1);
    for (size_t y = first; y < last; ++y) {
      target[y * w + w - 1] = border[2 * (y - first)];
      target[(y + 1) * w] = border[2 * (y - first) + 1];
    }
  }
}

}  // namespace bizcard
