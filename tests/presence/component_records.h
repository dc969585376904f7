// component_records.h -- hand-made component records for the screening and picture tests
#ifndef BIZCARD_COMPONENT_RECORDS_H
#define BIZCARD_COMPONENT_RECORDS_H

#include <cstdint>
#include <vector>

#include "presence/label_components.h"

namespace bizcard_test {

// A set over `records`, without a point array.
inline bizcard::ComponentSet MakeSet(std::vector<bizcard::Component>& records) {
  return bizcard::ComponentSet{int32_t(records.size()), 0, records.data(), nullptr};
}

// A component of `n` cells whose box runs from (left, top) to (left + bw, top + bh).
inline bizcard::Component Record(int32_t left, int32_t top, int32_t bw, int32_t bh, int32_t n) {
  bizcard::Component c{};
  c.pixelCount = n;
  c.left = uint16_t(left);
  c.top = uint16_t(top);
  c.right = uint16_t(left + bw);
  c.bottom = uint16_t(top + bh);
  return c;
}

}  // namespace bizcard_test

#endif  // BIZCARD_COMPONENT_RECORDS_H
