// locate.h -- the card locator: where the business cards lie in a frame, by their outlines
//
// A second presence analysis beside AnalyzePresence, opt-in through bizcard_locate only. The
// frame is reduced by an integer scale to about kReducedLongSide cells on its longer side;
// edges are traced there into straight segments, segments that meet at corners are joined
// into four-sided outlines, and each outline of a card's size and proportion is measured
// again on the frame's own pixels, where its sides are fitted to a fraction of a pixel.
//
// Every figure that decides or is reported is computed in double precision with each
// operation rounded alone (the objects are built without contraction into fused
// multiply-adds, and with SSE2 arithmetic on 32-bit x86) and without transcendental
// functions, so that every build gives the same corners for the same pixels.
#ifndef BIZCARD_LOCATE_H
#define BIZCARD_LOCATE_H

#include <cstddef>
#include <cstdint>

#include "../diag/dump_target.h"
#include "../frame_view.h"
#include "bizcard_analysis.h"

namespace bizcard {

inline constexpr int32_t kLocateMinSide = BIZCARD_LOCATE_MIN_SIDE;
inline constexpr int32_t kLocateMaxWidth = BIZCARD_LOCATE_MAX_WIDTH;
inline constexpr int32_t kLocateMaxHeight = BIZCARD_LOCATE_MAX_HEIGHT;
inline constexpr int64_t kLocateMaxPixels = BIZCARD_LOCATE_MAX_PIXELS;
inline constexpr int32_t kMaxCards = BIZCARD_MAX_CARDS;

struct Point {
  double x;
  double y;
};

struct LocateSettings {
  double minAreaShare;
  double maxAreaShare;
  double minProportion;
  double maxProportion;
  double minScore;
};

struct LocatedCard {
  Point corners[4];  // clockwise as seen, from the corner nearest (0, 0)
  double score;
  double longSide;
  double shortSide;
  bool cut;
  bool covered;
};

enum class LocateMiss : uint8_t {
  kNone = BIZCARD_MISS_NONE,
  kNotFourSides = BIZCARD_MISS_NOT_FOUR_SIDES,
  kTooSmall = BIZCARD_MISS_TOO_SMALL,
  kTooLarge = BIZCARD_MISS_TOO_LARGE,
  kWrongProportion = BIZCARD_MISS_WRONG_PROPORTION,
  kLowContrast = BIZCARD_MISS_LOW_CONTRAST,
  kLowScore = BIZCARD_MISS_LOW_SCORE,
};

struct LocateFigures {
  LocatedCard cards[kMaxCards];  // best score first
  int32_t cardCount;
  double bestScore;  // the best candidate's, card or not
  LocateMiss miss;   // why the best candidate is no card, when none is
  int32_t scale;     // frame pixels a reduced cell stands for, each way
  size_t candidates;
  bool memoryRefused;  // working memory was refused: no card is reported
};

// True for a frame size the locator takes (kLocateMinSide up to the caps).
bool IsLocatableSize(int32_t width, int32_t height);
bool IsTooSmallToLocate(int32_t width, int32_t height);

// Locates the cards of `frame` (a size IsLocatableSize takes) and fills `figures`.
void LocateCards(const FrameView& frame, const LocateSettings& settings, const DumpTarget& dumps,
                 LocateFigures* figures);

}  // namespace bizcard

#endif  // BIZCARD_LOCATE_H
