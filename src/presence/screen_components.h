// screen_components.h -- presence, step 6: screening the components and the verdict
//
// Reads the component set that labelling delivered (label_components.h) and writes into it
// which components are turned down and why; writes no plane and no dump. A component is
// accepted when its bounding box is of moderate size, proportion and fill; a card is present
// when the accepted boxes cover at least 5 % of the inner area, the edge map less its
// labelling margin. Areas are compared by cross-multiplication in 64 bits: on wide frames
// the sums and products pass 2^31.
//
//   ScreenedBoxArea   (bottom - top) * (right - left) of a component's box
//   InnerArea         (w - 20) * (h - 20), the area screening and the verdict measure against
//   ScreenComponents  accept or turn down every component; the accepted count and area
//   PresenceVerdict   1 when the accepted area reaches 5 % of the inner area
#ifndef BIZCARD_SCREEN_COMPONENTS_H
#define BIZCARD_SCREEN_COMPONENTS_H

#include <cstdint>

#include "label_components.h"

namespace bizcard {

// (bottom - top) * (right - left); null gives 0.
int32_t ScreenedBoxArea(const Component* box);

// (w - 20) * (h - 20).
int64_t InnerArea(int32_t width, int32_t height);

enum class ScreenResult : uint8_t {
  kInnerAreaTooSmall,  // below 400 cells: nothing was screened
  kNoComponents,       // the set holds no component
  kNoneAccepted,       // every component was turned down
  kAccepted,           // at least one component was accepted
};

struct Screening {
  ScreenResult result;
  int64_t innerArea;      // InnerArea(w, h)
  int32_t acceptedCount;  // components accepted
  int64_t acceptedArea;   // sum of their box areas
};

// Tries every component not rejected before against the conditions, in the order of
// ScreenFailure, and rejects those that fail one: `rejected` becomes 1 and `failure` the
// first condition failed. An inner area below 400 cells leaves every component untouched.
Screening ScreenComponents(ComponentSet* set, int32_t width, int32_t height);

// 1 when the accepted boxes cover at least 5 % of the inner area: 100 * accepted >= 5 * inner.
int32_t PresenceVerdict(int64_t acceptedArea, int64_t innerArea);

}  // namespace bizcard

#endif  // BIZCARD_SCREEN_COMPONENTS_H
