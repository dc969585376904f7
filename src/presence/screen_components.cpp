// screen_components.cpp -- the screening conditions, ScreenComponents and the verdict
//
// Every condition is a comparison of whole numbers: shares are tested as 100 * part against
// percent * whole, so no rounding can move a box across a limit. The box's width and height
// are right - left and bottom - top, one less than the cells it spans: a box is measured
// between the centres of its outermost cells.
#include "screen_components.h"

#include "../bizcard_limits.h"

namespace bizcard {
namespace {

// The block of the edge map that labelling reads, which the shares are taken of.
struct InnerBlock {
  int64_t width;   // w - 20
  int64_t height;  // h - 20
  int64_t area;    // their product
};

// The first condition the component fails, in the order of ScreenFailure; kNone if none.
ScreenFailure FirstFailedCondition(const Component& c, const InnerBlock& inner) {
  const int64_t width = static_cast<int32_t>(c.right) - static_cast<int32_t>(c.left);
  const int64_t height = static_cast<int32_t>(c.bottom) - static_cast<int32_t>(c.top);
  const int64_t area = ScreenedBoxArea(&c);
  const int64_t cells = c.pixelCount;

  const bool tooThin = width < kMinBoxSide || height < kMinBoxSide;
  const bool tooSmall = area < kMinBoxArea;
  // Only both at once: a bar across the view or a post up it is left to the other conditions.
  const bool spansView = 100 * width > kSpanningWidthPercent * inner.width &&
                         100 * height > kSpanningHeightPercent * inner.height;
  const bool tooLarge = 100 * area > kMaxBoxAreaPercent * inner.area;
  const bool tooTall = height > kMaxTallness * width;
  const bool tooSparse = 100 * cells < kMinFillPercent * area;
  const bool tooSolid = 100 * cells >= kMaxFillPercent * area;

  const struct {
    bool failed;
    ScreenFailure failure;
  } conditions[] = {
      {tooThin, ScreenFailure::kTooThin},     {tooSmall, ScreenFailure::kTooSmall},
      {spansView, ScreenFailure::kSpansView}, {tooLarge, ScreenFailure::kTooLarge},
      {tooTall, ScreenFailure::kTooTall},     {tooSparse, ScreenFailure::kTooSparse},
      {tooSolid, ScreenFailure::kTooSolid},
  };
  for (const auto& condition : conditions) {
    if (condition.failed) {
      return condition.failure;
    }
  }
  return ScreenFailure::kNone;
}

}  // namespace

int32_t ScreenedBoxArea(const Component* box) {
  if (box == nullptr) {
    return 0;
  }
  return (static_cast<int32_t>(box->bottom) - static_cast<int32_t>(box->top)) *
         (static_cast<int32_t>(box->right) - static_cast<int32_t>(box->left));
}

int64_t InnerArea(int32_t width, int32_t height) {
  return static_cast<int64_t>(width - 2 * kLabelMargin) *
         static_cast<int64_t>(height - 2 * kLabelMargin);
}

Screening ScreenComponents(ComponentSet* set, int32_t width, int32_t height) {
  Screening screening{ScreenResult::kAccepted, InnerArea(width, height), 0, 0};
  if (screening.innerArea < kMinInnerArea) {
    screening.result = ScreenResult::kInnerAreaTooSmall;
    return screening;
  }
  if (set->componentCount <= 0) {
    screening.result = ScreenResult::kNoComponents;
    return screening;
  }
  const InnerBlock inner{width - 2 * kLabelMargin, height - 2 * kLabelMargin, screening.innerArea};
  for (int32_t i = 0; i < set->componentCount; ++i) {
    Component& component = set->components[i];
    if (component.rejected != 0) {
      continue;
    }
    component.failure = FirstFailedCondition(component, inner);
    if (component.failure == ScreenFailure::kNone) {
      ++screening.acceptedCount;
      screening.acceptedArea += ScreenedBoxArea(&component);
    } else {
      component.rejected = 1;
    }
  }
  if (screening.acceptedCount < 1) {
    screening.result = ScreenResult::kNoneAccepted;
  }
  return screening;
}

int32_t PresenceVerdict(int64_t acceptedArea, int64_t innerArea) {
  return 100 * acceptedArea >= kPresencePercent * innerArea ? 1 : 0;
}

}  // namespace bizcard
