// byte_lanes.h -- byte arithmetic shared by the per-cell loops
#ifndef BIZCARD_BYTE_LANES_H
#define BIZCARD_BYTE_LANES_H

#include <cstdint>

namespace bizcard {

// The larger less the smaller: byte maximum, minimum and subtraction, all plain vector
// instructions, where std::abs would widen every lane to 32 bits.
inline uint8_t AbsoluteDifference(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>((a > b ? a : b) - (a < b ? a : b));
}

}  // namespace bizcard

#endif  // BIZCARD_BYTE_LANES_H
