// block_row_means.cpp -- the 4 x 4 block means of one block row, portable build
//
// A block's mean is the sum of its 16 pixels shifted right by 4: the floor of the mean. A
// block's four pixels of one frame row are one 32-bit word. Masking out alternate bytes turns
// it into two 16-bit lanes of pair sums, four rows of which stay below 2041, and one more fold
// gives the block sum. The byte order of the word does not matter: every byte lands in the sum
// whichever lane it starts in.
#include <cstring>

#include "row_kernels.h"

namespace bizcard {
namespace {

inline constexpr uint32_t kEvenBytes = 0x00FF00FFu;

inline uint32_t LoadWord(const uint8_t* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Pair sums of a word's bytes in two 16-bit lanes.
inline uint32_t PairSums(uint32_t word) {
  return (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
}

}  // namespace

// The vectoriser's loads stream well enough without asking for the next block row ahead.
void BlockRowMeansPortable(const uint8_t* top, const uint8_t* /*next*/, ptrdiff_t stride,
                           size_t count, uint8_t* out) {
  const uint8_t* row0 = top;
  const uint8_t* row1 = row0 + stride;
  const uint8_t* row2 = row1 + stride;
  const uint8_t* row3 = row2 + stride;
  for (size_t c = 0; c < count; ++c) {
    const size_t x = 4 * c;
    const uint32_t lanes = PairSums(LoadWord(row0 + x)) + PairSums(LoadWord(row1 + x)) +
                           PairSums(LoadWord(row2 + x)) + PairSums(LoadWord(row3 + x));
    const uint32_t sum = (lanes & 0xFFFFu) + (lanes >> 16);
    out[c] = static_cast<uint8_t>(sum >> 4);
  }
}

}  // namespace bizcard
