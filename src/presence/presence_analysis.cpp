// presence_analysis.cpp -- AnalyzePresence: the whole course of the card-presence detector
//
// Sample the band, smooth it while counting neighbour differences, test their contrast,
// choose an edge threshold, make the edge map, label it, screen the components, draw them
// and judge: a card is present when the accepted boxes cover at least 5 % of the inner
// area. Each way out releases what the call holds: the picture right after its dump, then
// the component set, then the planes.
#include <cstring>

#include "../analysis.h"
#include "../heap.h"
#include "presence_detector.h"

namespace bizcard {
namespace {

int32_t Finish(PresenceFigures* figures, PresenceOutcome outcome, int32_t verdict) {
  if (figures != nullptr) {
    figures->outcome = outcome;
    figures->verdict = verdict;
  }
  return verdict;
}

// Every component with its box; before screening none counts as accepted.
void RecordBoxes(const ComponentSet& set, bool screened, PresenceFigures* figures) {
  if (figures == nullptr) {
    return;
  }
  figures->boxes.clear();
  figures->boxes.reserve(static_cast<size_t>(set.componentCount));
  for (int32_t i = 0; i < set.componentCount; ++i) {
    const Component& c = set.components[i];
    figures->boxes.push_back(
        ComponentBox{c.left, c.top, c.right, c.bottom, c.pixelCount, screened && c.rejected == 0});
  }
}

}  // namespace

int32_t AnalyzePresence(const uint8_t* frame, int32_t width, int32_t height,
                        const DumpTarget& dumps, PresenceFigures* figures) {
  if (figures != nullptr) {
    *figures = PresenceFigures{};
    figures->histogramTotal = figures->contrastFirst = figures->contrastLast = -1;
    figures->contrastT = figures->contrastSpan = -1;
    figures->selectedBin = figures->threshold = -1;
  }
  if (frame == nullptr) {
    return Finish(figures, PresenceOutcome::kNullFrame, 0);
  }
  if (!IsAcceptedFrameSize(width, height)) {
    return Finish(figures, PresenceOutcome::kRefusedSize, 0);
  }
  const FrameGeometry geometry = ComputeGeometry(width, height);
  const int32_t w = geometry.reducedWidth;
  const int32_t h = geometry.reducedHeight;
  if (figures != nullptr) {
    figures->geometry = geometry;
  }

  const size_t planesBytes = 2 * geometry.planeSize;
  auto* planes = static_cast<uint8_t*>(HeapObtain(planesBytes));
  if (planes == nullptr) {
    return Finish(figures, PresenceOutcome::kStoreRefused, 0);
  }
  std::memset(planes, 255, planesBytes);
  uint8_t* shrunk = planes;
  uint8_t* smoothed = planes + geometry.planeSize;

  ShrinkBand(frame, geometry, shrunk);
  WriteDump(dumps, "trivo_shrink.bmp", shrunk, w, h);

  int32_t histogram[kHistogramBins] = {};
  SmoothAndCount(shrunk, smoothed, w, h, histogram);
  WriteDump(dumps, "trivo_smooth.bmp", smoothed, w, h);

  const EdgeContrast contrast = TestEdgeContrast(histogram);
  if (figures != nullptr) {
    figures->histogramTotal = contrast.total;
    figures->contrastFirst = contrast.first;
    figures->contrastLast = contrast.last;
    figures->contrastT = contrast.t;
    figures->contrastSpan = contrast.span;
  }
  if (!contrast.passed) {
    HeapRelease(planes, planesBytes);
    return Finish(figures, PresenceOutcome::kContrastFailed, 0);
  }

  int32_t scaled[kHistogramBins];
  int32_t points[kHistogramBins];
  int32_t pointCount = 0;
  const EdgeThreshold threshold = ResolveEdgeThreshold(histogram, scaled, points, &pointCount);
  if (figures != nullptr) {
    figures->selectedBin = threshold.selected;
    figures->threshold = threshold.threshold;
    std::memcpy(figures->turningPoints, points, sizeof points);
    figures->turningPointCount = pointCount;
  }

  BinarizeEdges(smoothed, shrunk, w, h, threshold.threshold);
  WriteDump(dumps, "trivo_binary.bmp", shrunk, w, h);
  WriteDump(dumps, "trivo_erosion.bmp", shrunk, w, h);

  ComponentSet* set = LabelComponents(shrunk, w, h);
  if (set == nullptr) {
    HeapRelease(planes, planesBytes);
    return Finish(figures, PresenceOutcome::kNoComponentSet, 0);
  }

  const Screening screening = ScreenComponents(set, w, h);
  if (figures != nullptr) {
    figures->componentCount = set->componentCount;
    figures->acceptedCount = screening.acceptedCount;
    figures->acceptedArea = screening.acceptedArea;
    figures->innerArea = screening.innerArea;
  }
  RecordBoxes(*set, screening.result != ScreenResult::kInnerAreaTooSmall, figures);
  if (screening.result != ScreenResult::kAccepted) {
    FreeComponentSet(set);
    HeapRelease(planes, planesBytes);
    const PresenceOutcome outcome =
        screening.result == ScreenResult::kInnerAreaTooSmall ? PresenceOutcome::kInnerAreaTooSmall
        : screening.result == ScreenResult::kNoComponents    ? PresenceOutcome::kNoComponents
                                                             : PresenceOutcome::kNoneAccepted;
    return Finish(figures, outcome, 0);
  }

  const bool drawn = DrawComponentMap(*set, shrunk, w, h, dumps);

  FreeComponentSet(set);
  const int32_t verdict = PresenceVerdict(screening.acceptedArea, screening.innerArea);
  HeapRelease(planes, planesBytes);
  return Finish(figures, drawn ? PresenceOutcome::kFullCourse : PresenceOutcome::kMapRefused,
                verdict);
}

}  // namespace bizcard
