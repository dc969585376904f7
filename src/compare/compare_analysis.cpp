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

// The planes block: four planes, and room to gather rows when a frame's pixels are more than
// a byte apart. Null when the heap refuses it.
bool ObtainPlanes(const FrameGeometry& geometry, bool stepped, ReducedPlanes* planes,
                  size_t* blockBytes) {
  planes->planeSize = geometry.planeSize;
  planes->width = geometry.reducedWidth;
  planes->height = geometry.reducedHeight;
  *blockBytes = 4 * planes->planeSize + (stepped ? GatherBytes(geometry) : 0);
  planes->block = static_cast<uint8_t*>(HeapObtain(*blockBytes));
  if (planes->block == nullptr) {
    return false;
  }
  for (size_t k = 0; k < 4; ++k) {
    planes->plane[k] = planes->block + k * planes->planeSize;
  }
  planes->gather = stepped ? planes->block + 4 * planes->planeSize : nullptr;
  return true;
}

// The six rasters: both frames, both block-mean planes, then by the analysis either the frames
// again (change) or the smoothed planes (stillness).
void WriteDumps(ComparisonKind kind, const FrameView& current, const FrameView& previous,
                const ReducedPlanes& planes, const DumpTarget& dumps) {
  const int32_t w = planes.width;
  const int32_t h = planes.height;
  WriteDump(dumps, "cur.bmp", current);
  WriteDump(dumps, "pre.bmp", previous);
  WriteDump(dumps, "cg.cur.smth.bmp", planes.plane[0], w, h);
  WriteDump(dumps, "cg.prev.smth.bmp", planes.plane[1], w, h);
  if (kind == ComparisonKind::kChange) {
    WriteDump(dumps, "cur_change44.bmp", current);
    WriteDump(dumps, "pre_change44.bmp", previous);
  } else {
    WriteDump(dumps, "cg.cur.smth.sth.bmp", planes.plane[2], w, h);
    WriteDump(dumps, "cg.prev.smth.sth.bmp", planes.plane[3], w, h);
  }
}

// The course, one step a line; returns where it ended and fills `figures` as it goes.
CompareOutcome RunCourse(ComparisonKind kind, const FrameView& current, const FrameView& previous,
                         const DumpTarget& dumps, CompareFigures* figures) {
  if (current.pixels == nullptr || previous.pixels == nullptr) {
    return CompareOutcome::kNullFrame;
  }
  if (!IsAcceptedFrameSize(current.width, current.height)) {
    return CompareOutcome::kRefusedSize;
  }
  const FrameGeometry geometry = ComputeGeometry(current.width, current.height);
  const int32_t w = geometry.reducedWidth;
  figures->geometry = geometry;
  figures->firstColumn =
      kind == ComparisonKind::kChange ? kCompareWindowMargin : (w >> 1) + kCompareWindowMargin;
  figures->lastColumn = w - 1 - kCompareWindowMargin;

  ReducedPlanes planes{};
  size_t blockBytes = 0;
  if (!ObtainPlanes(geometry, !HasPackedRows(current) || !HasPackedRows(previous), &planes,
                    &blockBytes)) {
    return CompareOutcome::kStoreRefused;
  }
  const GradientCount count =
      ReduceAndCount(current, previous, geometry, figures->firstColumn, planes);
  WriteDumps(kind, current, previous, planes, dumps);
  HeapRelease(planes.block, blockBytes);

  figures->changed = count.changed;
  figures->compared = count.compared;
  // An empty window cannot tell change from stillness: no answer rather than a yes.
  if (count.compared == 0) {
    return CompareOutcome::kNothingCompared;
  }
  figures->verdict = Judge(kind, count);
  return CompareOutcome::kJudged;
}

int32_t AnalyzeComparison(ComparisonKind kind, const FrameView& current, const FrameView& previous,
                          const DumpTarget& dumps, CompareFigures* figures) {
  CompareFigures found{};
  DumpFolder folder{};
  found.outcome = RunCourse(kind, current, previous, ForOneCall(dumps, &folder), &found);
  CloseDumpFolder(&folder);
  if (figures != nullptr) {
    *figures = found;
  }
  return found.verdict;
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
