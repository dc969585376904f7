// byte_lanes.h -- byte arithmetic shared by the per-cell loops
#ifndef BIZCARD_BYTE_LANES_H
#define BIZCARD_BYTE_LANES_H

#include <cstddef>
#include <cstdint>

namespace bizcard {

// The larger less the smaller: byte maximum, minimum and subtraction, all plain vector
// instructions, where std::abs would widen every lane to 32 bits.
inline uint8_t AbsoluteDifference(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>((a > b ? a : b) - (a < b ? a : b));
}

// A histogram of bytes kept as four that take the bytes in turn, so that a run of equal bytes
// (the plain parts of a picture) does not wait on each increment's store before the next.
struct ByteCounts {
  uint32_t lanes[4][256];
};

inline void CountBytes(const uint8_t* values, size_t count, ByteCounts* counts) {
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    ++counts->lanes[0][values[i]];
    ++counts->lanes[1][values[i + 1]];
    ++counts->lanes[2][values[i + 2]];
    ++counts->lanes[3][values[i + 3]];
  }
  for (; i < count; ++i) {
    ++counts->lanes[0][values[i]];
  }
}

inline uint64_t CountOf(const ByteCounts& counts, size_t value) {
  return uint64_t{counts.lanes[0][value]} + counts.lanes[1][value] + counts.lanes[2][value] +
         counts.lanes[3][value];
}

}  // namespace bizcard

#endif  // BIZCARD_BYTE_LANES_H
