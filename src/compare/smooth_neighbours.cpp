// smooth_neighbours.cpp -- SmoothNeighbours: the eight-neighbour mean of a block-mean plane.
//
// Each inner cell is (the sum of its eight neighbours) >> 3. Eight bytes sum to at most 2040,
// so the loop runs in 16-bit lanes of 64-bit words.
// Planes are narrow (a 1920-wide frame gives 480 cells a row), so a loop a row at a time would
// spend much of its time in the scalar tail of each row. The loop runs instead over a flat
// stretch of rows, border cells included, and the border cells it passes are put back after.
#include <cstring>

#include "../wider_vectors.h"
#include "reduced_planes.h"

namespace bizcard {
namespace {

inline constexpr size_t kRowsAtATime = 64;  // bounds the border cells kept on the stack

inline constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;

inline uint64_t LoadWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

inline void StoreWord(uint8_t* bytes, uint64_t word) {
  std::memcpy(bytes, &word, sizeof word);
}

// target[i] for every i in [begin, end) of the flat plane; begin > width, end + width < size.
// Eight cells a word: the even and the odd bytes of the eight neighbour words are summed in
// 16-bit lanes of their own (plain masks and shifts, no widening shuffles), and the two
// halves are put back together. Which bytes are "even" depends on the byte order, but the
// same bytes go back where they came from, so the result does not.
BIZCARD_WIDER_VECTORS
void SmoothStretch(const uint8_t* source, uint8_t* target, size_t width, size_t begin, size_t end) {
  const size_t words = (end - begin) / 8;
  for (size_t j = 0; j < words; ++j) {
    const size_t i = begin + 8 * j;
    const uint8_t* up = source + (i - width);
    const uint8_t* here = source + i;
    const uint8_t* down = source + (i + width);
    const uint64_t neighbours[8] = {LoadWord(up - 1),   LoadWord(up),       LoadWord(up + 1),
                                    LoadWord(here - 1), LoadWord(here + 1), LoadWord(down - 1),
                                    LoadWord(down),     LoadWord(down + 1)};
    uint64_t even = 0;
    uint64_t odd = 0;
    for (const uint64_t word : neighbours) {
      even += word & kEvenBytes;
      odd += (word >> 8) & kEvenBytes;
    }
    // A lane's sum is at most 2040: shifted by 3 it fits the lane's low byte, and the bits
    // that the shift brings in from the next lane land above it and are masked off.
    StoreWord(target + i, ((even >> 3) & kEvenBytes) | (((odd >> 3) & kEvenBytes) << 8));
  }
  for (size_t i = begin + 8 * words; i < end; ++i) {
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
