// reference_presence.h -- a plain, slow model of the card-presence detector, written straight
// from its description, to check the library's dumps, figures and verdicts against.
//
// It shares no code with the library and takes other roads where it can: smoothing from the
// closed form of one pass, the fifth-largest bin by sorting, merging by erasing from a vector,
// labelling by a depth-first flood fill (membership, boxes and seed order do not depend on the
// order of growth).
#ifndef BIZCARD_REFERENCE_PRESENCE_H
#define BIZCARD_REFERENCE_PRESENCE_H

#include <cstdint>
#include <utility>
#include <vector>

#include "analysis.h"

namespace bizcard_test {

struct ReferenceThreshold {
  std::vector<int32_t> scaled;  // 256
  std::vector<int32_t> list;    // the final list, n entries
  int32_t result = 0;
};

// The histogram smoothing: `passes` passes over the span between the outermost bins that
// hold at least 2.
void ReferenceSmooth(std::vector<int32_t>& v, int32_t passes);

// The threshold selection on an edge histogram of 256 bins.
ReferenceThreshold ReferenceSelect(const std::vector<int32_t>& edge);

struct ReferenceComponent {
  std::vector<std::pair<int32_t, int32_t>> cells;  // (x, y), any order
  int32_t left, top, right, bottom;
  bool rejected = false;
};

// Components of the cells below 128 in the candidate block, by seed reading order; false
// when they outnumber candidates / 10 (or there is no candidate). `map` is not changed.
bool ReferenceLabel(const std::vector<uint8_t>& map, int32_t w, int32_t h,
                    std::vector<ReferenceComponent>* out);

struct ReferencePresenceResult {
  bizcard::PresenceOutcome outcome{};
  int32_t w = 0, h = 0;
  std::vector<uint8_t> shrink, smooth, binary, cca;  // w * h each; cca empty when not drawn
  int32_t first = -1, last = -1, t = -1, span = -1;
  int32_t v = -1, T = -1;
  std::vector<int32_t> list;
  std::vector<ReferenceComponent> components;
  int32_t accepted = 0;
  int64_t acceptedArea = 0, innerArea = 0;
  int32_t verdict = 0;
};

// The detector's whole course on an accepted frame size; `drawMap` false models a refused
// component picture.
ReferencePresenceResult ReferencePresence(const uint8_t* frame, int32_t W, int32_t H,
                                          bool drawMap = true);

}  // namespace bizcard_test

#endif  // BIZCARD_REFERENCE_PRESENCE_H
