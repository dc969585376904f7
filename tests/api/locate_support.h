// locate_support.h -- card frames and runs for the tests of bizcard_locate
//
// The frames are drawn here with their true corners: light cards of 85.6 x 54 proportion,
// turned, on a dark desk with mild noise, their edges anti-aliased by coverage so that the
// corners lie between pixels as a camera's do. The runs keep every field of the record and
// the cards written, so that two runs compare byte for byte.
#ifndef BIZCARD_LOCATE_SUPPORT_H
#define BIZCARD_LOCATE_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/api_support.h"
#include "bizcard_analysis.h"

namespace bizcard_api_test {

inline constexpr double kCardProportion = 85.6 / 54.0;

// Where a card is drawn: its centre and long side in frame pixels, its long side turned
// clockwise on the screen by `degrees` from the x axis.
struct CardPlacement {
  double centreX;
  double centreY;
  double longSide;
  double degrees;
};

struct CardFrame {
  Grey grey;
  std::vector<CardPlacement> placements;
  // Each card's corners in the order the locator gives them: clockwise as seen, from the
  // corner nearest (0, 0).
  std::vector<std::vector<bizcard_point>> corners;
};

// A dark desk (about 55, with a slow fall of light and noise of +-3) with the cards in light
// grey (about 215). Deterministic for a seed.
CardFrame DrawCards(int32_t width, int32_t height, const std::vector<CardPlacement>& cards,
                    uint32_t seed);

// One card turned by 30 degrees in the middle of the frame, its long side 45 % of the width.
CardFrame ClearCard(int32_t width, int32_t height);
// Two cards apart, turned differently, on a 1280 x 960 desk.
CardFrame TwoCards();
// The desk alone.
CardFrame EmptyDesk(int32_t width, int32_t height);

// The four corners of a card, in the locator's order.
std::vector<bizcard_point> OrderedCorners(const CardPlacement& card);

struct LocateRun {
  bizcard_status status;
  bizcard_locate_result result;  // cards set to null once the run is over
  std::vector<bizcard_card> cards;
};

// bizcard_locate with `options` (null for the defaults) and an array of BIZCARD_MAX_CARDS.
LocateRun RunLocate(const bizcard_frame& frame, const bizcard_locate_options* options);
// The same with the defaults and dumps into `dumpDirectory` (none for nullptr).
LocateRun RunLocateDumping(const bizcard_frame& frame, const char* dumpDirectory);

// Every field of two runs bit for bit, the dump counts only when `dumpCounts`.
void ExpectSameLocate(const LocateRun& actual, const LocateRun& expected, bool dumpCounts,
                      const std::string& what);

// The bytes of `count` records, for comparisons bit for bit (padding included).
template <class T>
Bytes BytesOf(const T* items, size_t count = 1) {
  Bytes bytes(count * sizeof(T));
  if (!bytes.empty()) {
    std::memcpy(bytes.data(), items, bytes.size());
  }
  return bytes;
}

// The bitmaps the locator writes, in name order.
inline const std::vector<std::string> kLocateDumps = {"locate_edges.bmp", "locate_reduced.bmp"};

}  // namespace bizcard_api_test

#endif  // BIZCARD_LOCATE_SUPPORT_H
