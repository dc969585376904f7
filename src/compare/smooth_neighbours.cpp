// smooth_neighbours.cpp -- the eight-neighbour mean of one block-mean row, portable build
//
// Each inner cell becomes the floor of the mean of the eight cells around it: the centre takes
// no part, so the divisor is 8, not 9, and the sum is shifted right by 3. Eight bytes sum to at
// most 2040, so the loop runs in 16-bit lanes of 64-bit words: eight cells a word, the even and
// the odd bytes of the eight neighbour words summed in lanes of their own (plain masks and
// shifts, no widening shuffles), and the two halves put back together. Which bytes are "even"
// depends on the byte order, but the same bytes go back where they came from, so the result
// does not.
#include <cstring>

#include "row_kernels.h"

namespace bizcard {
namespace {

inline constexpr size_t kCellsAWord = 8;
inline constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;

inline uint64_t LoadWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

inline void StoreWord(uint8_t* bytes, uint64_t word) {
  std::memcpy(bytes, &word, sizeof word);
}

// The eight smoothed cells from here[0].
inline uint64_t SmoothWord(const uint8_t* here, size_t width) {
  const uint8_t* up = here - width;
  const uint8_t* down = here + width;
  const uint64_t neighbours[8] = {LoadWord(up - 1),   LoadWord(up),       LoadWord(up + 1),
                                  LoadWord(here - 1), LoadWord(here + 1), LoadWord(down - 1),
                                  LoadWord(down),     LoadWord(down + 1)};
  uint64_t even = 0;
  uint64_t odd = 0;
  for (const uint64_t word : neighbours) {
    even += word & kEvenBytes;
    odd += (word >> 8) & kEvenBytes;
  }
  // A lane's sum is at most 2040: shifted by 3 it fits the lane's low byte, and the bits that
  // the shift brings in from the next lane land above it and are masked off.
  return ((even >> 3) & kEvenBytes) | (((odd >> 3) & kEvenBytes) << 8);
}

inline uint8_t SmoothCell(const uint8_t* here, size_t width) {
  const uint8_t* up = here - width;
  const uint8_t* down = here + width;
  const auto sum = static_cast<uint16_t>(up[-1] + up[0] + up[1] + here[-1] + here[1] + down[-1] +
                                         down[0] + down[1]);
  return static_cast<uint8_t>(sum >> 3);
}

// Whole words of cells 0 .. 8 * words - 1; built for AVX2 as well, where it is twice as wide.
BIZCARD_WIDER_VECTORS
void SmoothWords(const uint8_t* here, size_t width, uint8_t* target, size_t words) {
  for (size_t j = 0; j < words; ++j) {
    const size_t x = kCellsAWord * j;
    StoreWord(target + x, SmoothWord(here + x, width));
  }
}

}  // namespace

void SmoothNeighboursPortable(const uint8_t* here, size_t width, uint8_t* target, size_t count,
                              size_t rows) {
  for (size_t r = 0; r < rows; ++r) {
    const uint8_t* source = here + r * width;
    uint8_t* out = target + r * width;
    if (count < kCellsAWord) {
      for (size_t x = 0; x < count; ++x) {
        out[x] = SmoothCell(source + x, width);
      }
      continue;
    }
    SmoothWords(source, width, out, count / kCellsAWord);
    if (count % kCellsAWord != 0) {
      // The last eight cells, some of them again: no cell is left to a scalar tail.
      const size_t x = count - kCellsAWord;
      StoreWord(out + x, SmoothWord(source + x, width));
    }
  }
}

}  // namespace bizcard
