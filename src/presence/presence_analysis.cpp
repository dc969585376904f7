// presence_analysis.cpp -- AnalyzePresence: the course of the card-presence analysis
//
// The steps, one file each in the order the data passes them, with the dumps they leave:
//   sample_band        the band sampled into the shrunk plane S      trivo_shrink.bmp
//   smooth_and_count   the smoothed plane M and the histogram        trivo_smooth.bmp
//   edge_threshold     the contrast test, then the edge threshold T
//   binarize_edges     the edge map over the inner cells of S        trivo_binary.bmp and
//                                                                    trivo_erosion.bmp
//   label_components   the components of the edge map
//   screen_components  the accepted components and the verdict
//   component_map      the picture of the screened components        trivo_cca.bmp
// A card is present when the accepted boxes cover at least 5 % of the inner area. The course
// stops early when the contrast test fails, when labelling gives no set and when screening
// accepts nothing; every way out of it passes through AnalyzePresence, which releases what
// the course obtained and hands the figures over.
#include <cstring>

#include "../analysis.h"
#include "../heap.h"
#include "binarize_edges.h"
#include "component_map.h"
#include "edge_threshold.h"
#include "label_components.h"
#include "sample_band.h"
#include "screen_components.h"
#include "smooth_and_count.h"

namespace bizcard {
namespace {

// What the course obtains; AnalyzePresence gives it back whatever the way out.
struct CourseMemory {
  uint8_t* planes = nullptr;  // S, then M, one plane each
  size_t planesBytes = 0;
  ComponentSet* set = nullptr;
};

// Figures as a call reports them before the course has reached them; the box array is the
// caller's.
PresenceFigures FiguresNotYetReached(const PresenceFigures* caller) {
  PresenceFigures figures{};
  figures.contrast = EdgeContrast{false, -1, -1, -1, -1, -1, -1};
  figures.threshold.selected = figures.threshold.threshold = -1;
  if (caller != nullptr && caller->boxes != nullptr) {
    figures.boxes = caller->boxes;
    figures.boxCapacity = caller->boxCapacity;
  }
  return figures;
}

// Both planes in one block filled with 255: the border cells that no step writes stay white.
bool ObtainPlanes(const FrameGeometry& geometry, CourseMemory* memory) {
  memory->planesBytes = 2 * geometry.planeSize;
  memory->planes = static_cast<uint8_t*>(HeapObtain(memory->planesBytes));
  if (memory->planes == nullptr) {
    return false;
  }
  std::memset(memory->planes, 255, memory->planesBytes);
  return true;
}

// The screening's figures, with the boxes of as many components as the caller has room for;
// components not screened (inner area too small) count as neither accepted nor failed.
void RecordScreening(const ComponentSet& set, const Screening& screening,
                     PresenceFigures* figures) {
  figures->componentCount = set.componentCount;
  figures->acceptedCount = screening.acceptedCount;
  figures->acceptedArea = screening.acceptedArea;
  figures->innerArea = screening.innerArea;
  const bool screened = screening.result != ScreenResult::kInnerAreaTooSmall;
  const auto count = static_cast<size_t>(set.componentCount);
  figures->boxesWritten = count < figures->boxCapacity ? count : figures->boxCapacity;
  for (size_t i = 0; i < figures->boxesWritten; ++i) {
    const Component& c = set.components[i];
    const ScreenFailure failure = screened ? c.failure : ScreenFailure::kNotScreened;
    figures->boxes[i] = ComponentBox{c.left,
                                     c.top,
                                     c.right,
                                     c.bottom,
                                     c.pixelCount,
                                     screened && c.rejected == 0 ? 1 : 0,
                                     static_cast<int>(failure)};
  }
}

PresenceOutcome OutcomeOf(ScreenResult result) {
  switch (result) {
    case ScreenResult::kInnerAreaTooSmall:
      return PresenceOutcome::kInnerAreaTooSmall;
    case ScreenResult::kNoComponents:
      return PresenceOutcome::kNoComponents;
    case ScreenResult::kNoneAccepted:
      return PresenceOutcome::kNoneAccepted;
    case ScreenResult::kAccepted:
      break;
  }
  return PresenceOutcome::kFullCourse;
}

// The course, one step a line; returns where it ended. Fills `figures` as it goes and leaves
// what it obtains in `memory`.
PresenceOutcome RunCourse(const FrameView& frame, const DumpTarget& dumps, CourseMemory* memory,
                          PresenceFigures* figures) {
  if (frame.pixels == nullptr) {
    return PresenceOutcome::kNullFrame;
  }
  if (!IsAcceptedFrameSize(frame.width, frame.height)) {
    return PresenceOutcome::kRefusedSize;
  }
  const FrameGeometry geometry = ComputeGeometry(frame.width, frame.height);
  figures->geometry = geometry;
  const int32_t w = geometry.reducedWidth;
  const int32_t h = geometry.reducedHeight;
  if (!ObtainPlanes(geometry, memory)) {
    return PresenceOutcome::kStoreRefused;
  }
  uint8_t* shrunk = memory->planes;
  uint8_t* smoothed = memory->planes + geometry.planeSize;

  ShrinkBand(frame, geometry, shrunk);
  WriteDump(dumps, "trivo_shrink.bmp", shrunk, w, h);

  int32_t histogram[kHistogramBins] = {};
  SmoothAndCount(shrunk, smoothed, w, h, histogram);
  WriteDump(dumps, "trivo_smooth.bmp", smoothed, w, h);

  const EdgeContrast contrast = TestEdgeContrast(histogram);
  figures->contrast = contrast;
  if (!contrast.passed) {
    return PresenceOutcome::kContrastFailed;
  }

  const EdgeThreshold threshold = ResolveEdgeThreshold(histogram);
  figures->threshold = threshold;

  BinarizeEdges(smoothed, shrunk, w, h, threshold.threshold);
  WriteDump(dumps, "trivo_binary.bmp", shrunk, w, h);
  WriteDump(dumps, "trivo_erosion.bmp", shrunk, w, h);

  memory->set = LabelComponents(shrunk, w, h, &figures->labellingRefused);
  if (memory->set == nullptr) {
    return PresenceOutcome::kNoComponentSet;
  }

  const Screening screening = ScreenComponents(memory->set, w, h);
  RecordScreening(*memory->set, screening, figures);
  if (screening.result != ScreenResult::kAccepted) {
    return OutcomeOf(screening.result);
  }

  figures->verdict = PresenceVerdict(screening.acceptedArea, screening.innerArea);
  const bool drawn = DrawComponentMap(*memory->set, shrunk, w, h, dumps);
  return drawn ? PresenceOutcome::kFullCourse : PresenceOutcome::kMapRefused;
}

}  // namespace

int32_t AnalyzePresence(const FrameView& frame, const DumpTarget& dumps, PresenceFigures* figures) {
  PresenceFigures found = FiguresNotYetReached(figures);
  CourseMemory memory;
  DumpFolder folder{};
  found.outcome = RunCourse(frame, ForOneCall(dumps, &folder), &memory, &found);
  CloseDumpFolder(&folder);
  FreeComponentSet(memory.set);
  HeapRelease(memory.planes, memory.planesBytes);
  if (figures != nullptr) {
    *figures = found;
  }
  return found.verdict;
}

}  // namespace bizcard
