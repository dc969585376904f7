// scenes.h -- generated frames for the benchmarks: a card lying on a textured desk
//
// The analyses cost the same whatever the picture, but the presence detector's later steps
// (labelling, screening, the component picture) only run on a frame that looks like a card on
// a desk, and a comparison pair should differ the way a moved card does.
#ifndef BIZCARD_BENCH_SCENES_H
#define BIZCARD_BENCH_SCENES_H

#include <cstdint>
#include <vector>

namespace bizcard_bench {

struct ScenePair {
  int32_t width;
  int32_t height;
  std::vector<uint8_t> current;   // the card moved a little to the right and down
  std::vector<uint8_t> previous;  // the card where it lay before
};

// Wood-grain desk with sensor noise, a light card with printed lines and a soft shadow.
// Deterministic: the same size always gives the same bytes.
ScenePair MakeScenePair(int32_t width, int32_t height);

// One frame for the card locator, packed width x height: the same desk, and with `withCard`
// a card of 85.6 x 54 proportion turned by about 30 degrees and covering a tenth of the
// frame, so that every stage of the locator has an outline to follow. Deterministic.
std::vector<uint8_t> MakeLocateScene(int32_t width, int32_t height, bool withCard);

}  // namespace bizcard_bench

#endif  // BIZCARD_BENCH_SCENES_H
