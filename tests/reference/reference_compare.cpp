// reference_compare.cpp -- the comparison model, cell by cell, with no shortcuts.
#include "reference/reference_compare.h"

#include <cstdlib>

namespace bizcard_test {

// Planes 0 and 1 hold the 4 x 4 block means of the current and the previous frame, planes 2 and 3
// their smoothed forms, and the verdict comes from the smoothed pair. H must be at least 938, or B
// goes negative and the first row index wraps.
ReferenceComparison ReferenceCompare(const uint8_t* current, const uint8_t* previous, int32_t W,
                                     int32_t H, bool still) {
  ReferenceComparison r;
  const int32_t B = (H - 938) >> 1;
  r.w = (W + 2) / 4;
  r.h = 235;
  const int32_t w = r.w;
  const int32_t h = r.h;
  for (auto& plane : r.plane) {
    plane.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  }
  auto at = [w](std::vector<uint8_t>& plane, int32_t y, int32_t x) -> uint8_t& {
    return plane[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  };
  const uint8_t* frames[2] = {current, previous};
  for (int f = 0; f < 2; ++f) {
    for (int32_t g = 0; g < 234; ++g) {
      // Row 234 gets no block and stays 0, and so may the last column: with W = 640, c ends at 158
      // while w is 160.
      for (int32_t c = 0; 1 + 4 * c < W - 4; ++c) {
        int32_t sum = 0;
        for (int32_t dy = 0; dy < 4; ++dy) {
          for (int32_t dx = 0; dx < 4; ++dx) {
            size_t row = static_cast<size_t>(B + 4 * g + dy);
            size_t col = static_cast<size_t>(4 * c + 1 + dx);
            sum += frames[f][row * static_cast<size_t>(W) + col];
          }
        }
        at(r.plane[f], g, c) = static_cast<uint8_t>(sum / 16);
      }
    }
  }
  for (int f = 0; f < 2; ++f) {
    for (int32_t y = 1; y <= h - 2; ++y) {
      for (int32_t x = 1; x <= w - 2; ++x) {
        int32_t sum = 0;
        for (int32_t dy = -1; dy <= 1; ++dy) {
          for (int32_t dx = -1; dx <= 1; ++dx) {
            if (dy != 0 || dx != 0) {
              sum += at(r.plane[f], y + dy, x + dx);
            }
          }
        }
        at(r.plane[2 + f], y, x) = static_cast<uint8_t>(sum >> 3);
      }
    }
  }
  // Stillness is judged on the right half alone: with w = 160, columns 90 to 149 instead of 10 to
  // 149.
  const int32_t first = still ? (w >> 1) + 10 : 10;
  for (int32_t y = 10; y <= h - 11; ++y) {
    for (int32_t x = first; x <= w - 11; ++x) {
      int32_t g2 = std::abs(at(r.plane[2], y, x) - at(r.plane[2], y, x - 1));
      int32_t g3 = std::abs(at(r.plane[3], y, x) - at(r.plane[3], y, x - 1));
      if (std::abs(g2 - g3) > 10) {
        ++r.changed;
      }
      ++r.compared;
    }
  }
  // Without this case an empty comparison would give 1 in both modes, as 0 <= 0 and 0 >= 0 hold.
  if (r.compared == 0) {
    r.verdict = 0;
  } else if (still) {
    r.verdict = 100 * static_cast<int64_t>(r.changed) <= 2 * static_cast<int64_t>(r.compared);
  } else {
    r.verdict = 100 * static_cast<int64_t>(r.changed) >= 7 * static_cast<int64_t>(r.compared);
  }
  return r;
}

}  // namespace bizcard_test
