// compare_analysis.cpp -- the whole course of the change and stillness analyses
//
// Both reduce, smooth and count in one pass over the two bands, dump six rasters (which two
// come last depends on the analysis) and judge the places whose horizontal edges differ by
// cross-multiplication: changed when at least 7 % differ, still when at most 2 % do.
#include "../analysis.h"
#include "../bizcard_limits.h"
#include "../heap.h"
#include "reduced_planes.h"

namespace bizcard {
namespace {

enum class ComparisonKind : uint8_t { kChange, kStill };

int32_t Judge(ComparisonKind kind, const GradientCount& count) {
  const int64_t changed100 = 100 * static_cast<int64_t>(count.changed);
  const int64_t compared = count.compared;
  if (kind == ComparisonKind::kChange) {
    return changed100 >= kChangePercent * compared ? 1 : 0;
  }
  return changed100 <= kStillPercent * compared ? 1 : 0;
}

int32_t Finish(CompareFigures* figures, CompareOutcome outcome, int32_t verdict) {
  if (figures != nullptr) {
    figures->outcome = outcome;
    figures->verdict = verdict;
  }
  return verdict;
}

int32_t AnalyzeComparison(ComparisonKind kind, const FrameView& current, const FrameView& previous,
                          const DumpTarget& dumps, CompareFigures* figures) {
  if (figures != nullptr) {
    *figures = CompareFigures{};
  }
  if (current.pixels == nullptr || previous.pixels == nullptr) {
    return Finish(figures, CompareOutcome::kNullFrame, 0);
  }
  if (!IsAcceptedFrameSize(current.width, current.height)) {
    return Finish(figures, CompareOutcome::kRefusedSize, 0);
  }
  const FrameGeometry geometry = ComputeGeometry(current.width, current.height);
  const int32_t w = geometry.reducedWidth;
  const int32_t h = geometry.reducedHeight;
  const int32_t firstColumn =
      kind == ComparisonKind::kChange ? kCompareWindowMargin : (w >> 1) + kCompareWindowMargin;
  if (figures != nullptr) {
    figures->geometry = geometry;
    figures->firstColumn = firstColumn;
    figures->lastColumn = w - 1 - kCompareWindowMargin;
  }

  ReducedPlanes planes{};
  planes.planeSize = geometry.planeSize;
  planes.width = w;
  planes.height = h;
  // Frames with pixels more than a byte apart need room to gather their rows, in the same block.
  const bool stepped = !HasPackedRows(current) || !HasPackedRows(previous);
  const size_t blockBytes = 4 * planes.planeSize + (stepped ? GatherBytes(geometry) : 0);
  planes.block = static_cast<uint8_t*>(HeapObtain(blockBytes));
  if (planes.block == nullptr) {
    return Finish(figures, CompareOutcome::kStoreRefused, 0);
  }
  for (size_t k = 0; k < 4; ++k) {
    planes.plane[k] = planes.block + k * planes.planeSize;
  }
  planes.gather = stepped ? planes.block + 4 * planes.planeSize : nullptr;

  const GradientCount count = ReduceAndCount(current, previous, geometry, firstColumn, planes);
  WriteDump(dumps, "cur.bmp", current);
  WriteDump(dumps, "pre.bmp", previous);
  WriteDump(dumps, "cg.cur.smth.bmp", planes.plane[0], w, h);
  WriteDump(dumps, "cg.prev.smth.bmp", planes.plane[1], w, h);
  if (kind == ComparisonKind::kChange) {
    // The change analysis dumps the whole frames again here, not its smoothed planes.
    WriteDump(dumps, "cur_change44.bmp", current);
    WriteDump(dumps, "pre_change44.bmp", previous);
  } else {
    WriteDump(dumps, "cg.cur.smth.sth.bmp", planes.plane[2], w, h);
    WriteDump(dumps, "cg.prev.smth.sth.bmp", planes.plane[3], w, h);
  }
  HeapRelease(planes.block, blockBytes);

  if (figures != nullptr) {
    figures->changed = count.changed;
    figures->compared = count.compared;
  }
  // An empty window cannot tell change from stillness: no answer rather than a yes.
  if (count.compared == 0) {
    return Finish(figures, CompareOutcome::kNothingCompared, 0);
  }
  return Finish(figures, CompareOutcome::kJudged, Judge(kind, count));
}

}  // namespace

int32_t AnalyzeChange(const FrameView& current, const FrameView& previous, const DumpTarget& dumps,
                      CompareFigures* figures) {
  return AnalyzeComparison(ComparisonKind::kChange, current, previous, dumps, figures);
}

int32_t AnalyzeStill(const FrameView& current, const FrameView& previous, const DumpTarget& dumps,
                     CompareFigures* figures) {
  return AnalyzeComparison(ComparisonKind::kStill, current, previous, dumps, figures);
}

}  // namespace bizcard
