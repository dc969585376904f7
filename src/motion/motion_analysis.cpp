// motion_analysis.cpp -- the motion measure's course: reduce, fit, test, join, and the bitmaps
#include <algorithm>
#include <cmath>
#include <cstring>

#include "../cpu_features.h"
#include "../heap.h"
#include "brightness_fit.h"
#include "motion.h"
#include "motion_tuning.h"
#include "moved_places.h"
#include "moved_regions.h"
#include "reduce_places.h"

namespace bizcard {
namespace {

constexpr size_t kAlign = 16;

// Rounds up to the next multiple of kAlign: 33 becomes 48, 48 stays 48 and 0 stays 0. Every part
// carved from a block has its size rounded this way, so the part after it starts a multiple of 16
// bytes from the block's start.
size_t Rounded(size_t bytes) {
  return (bytes + kAlign - 1) / kAlign * kAlign;
}

// A pair's reduction: both frames' places and the reduction's work, one block.
struct ReduceMemory {
  void* block;
  // Kept because HeapRelease is given the size along with the block.
  size_t bytes;
  PlacePlanes previous;
  PlacePlanes current;
  void* reduceWork;
};

// Lays the block out as the reduction's work, then the previous frame's planes, then the current
// frame's. On false nothing is held and the plane pointers are not set.
bool ObtainReduceMemory(const PlaceGrid& grid, ReduceMemory* m) {
  const size_t planes = Rounded(PlanesBytes(grid));
  const size_t reduce = Rounded(ReduceWorkBytes(grid));
  m->bytes = 2 * planes + reduce;
  m->block = HeapObtain(m->bytes);
  if (m->block == nullptr) {
    return false;
  }
  auto* at = static_cast<uint8_t*>(m->block);
  m->reduceWork = at;
  m->previous = PlanesAt(at + reduce, grid);
  m->current = PlanesAt(at + reduce + planes, grid);
  return true;
}

// The measure's working memory past the reduction but the regions', one block.
struct MeasureMemory {
  void* block;
  size_t bytes;
  uint8_t* moved;    // a mark a place
  uint8_t* picture;  // a byte a place for the bitmaps, when they are written
  void* fitWork;
};

bool ObtainMeasureMemory(const PlaceGrid& grid, bool pictures, MeasureMemory* m) {
  const size_t marks = Rounded(PlaceCount(grid));
  const size_t fit = Rounded(FitWorkBytes(grid));
  m->bytes = fit + marks + (pictures ? marks : 0);
  m->block = HeapObtain(m->bytes);
  if (m->block == nullptr) {
    return false;
  }
  auto* at = static_cast<uint8_t*>(m->block);
  // Aligned parts first, each rounded to kAlign, the bytes last.
  m->fitWork = at;
  m->moved = at + fit;
  // Null when no bitmaps are wanted. The size above leaves out this part under the same condition,
  // so the two must change together.
  m->picture = pictures ? at + fit + marks : nullptr;
  return true;
}

struct MotionKernels {
  ReduceKernels reduce;
  MarkMovedRow markMovedRow;
};

MotionKernels ChosenKernels() {
#if BIZCARD_AVX2_KERNELS
  // Asked at run time, since a build that contains the AVX2 kernels may still run on a processor
  // without those instructions.
  if (CpuHasAvx2()) {
    return MotionKernels{{SumBlockRowAvx2, FinishPlaceRowAvx2}, MarkMovedRowAvx2};
  }
#endif
  return MotionKernels{{SumBlockRowPortable, FinishPlaceRowPortable}, MarkMovedRowPortable};
}

// With the area's left at 100 and a scale of 4, place columns 3 to 5 become pixels 112 to 120. The
// right and bottom edges stay one past the last.
MotionRegion InPixels(const MotionRegion& places, const MotionArea& area, int32_t scale) {
  return MotionRegion{area.left + places.left * scale, area.top + places.top * scale,
                      area.left + places.right * scale, area.top + places.bottom * scale};
}

}  // namespace

size_t PlanesBytes(const PlaceGrid& grid) {
  return 3 * PlaceCount(grid) * sizeof(uint16_t);
}

// The three planes lie end to end without gaps and point into `bytes`, which must outlive them.
PlacePlanes PlanesAt(void* bytes, const PlaceGrid& grid) {
  auto* level = static_cast<uint16_t*>(bytes);
  const size_t places = PlaceCount(grid);
  return PlacePlanes{level, level + places, level + 2 * places};
}

bool ReduceForMotion(const FrameView& frame, const MotionArea& area, const PlacePlanes& out) {
  const PlaceGrid grid = PlaceGridOf(area.width, area.height);
  const size_t bytes = ReduceWorkBytes(grid);
  void* work = HeapObtain(bytes);
  if (work == nullptr) {
    return false;
  }
  ReducePlaces(frame, area.left, area.top, grid, ChosenKernels().reduce, work, out);
  // The work is needed only during the reduction; the result lies in the caller's planes.
  HeapRelease(work, bytes);
  return true;
}

void MeasureReducedMotion(const PlacePlanes& current, const PlacePlanes& previous,
                          const MotionArea& area, const MotionSettings& settings,
                          const DumpTarget& dumps, MotionFigures* figures) {
  MotionFigures& f = *figures;
  f = MotionFigures{};
  const PlaceGrid grid = PlaceGridOf(area.width, area.height);
  f.scale = grid.scale;
  const bool pictures = dumps.mode != DumpMode::kNone;
  MeasureMemory m{};
  if (!ObtainMeasureMemory(grid, pictures, &m)) {
    f.memoryRefused = true;
    return;
  }
  // The previous frame goes first here, unlike in this function's own parameters. The fit takes
  // current minus previous, so a brighter current frame gives a positive shift.
  const BrightnessFit fit = FitBrightness(previous, current, grid, m.fitWork);
  constexpr double kPerLevel = kUnitsPerLevel;
  f.brightnessShift = ShiftOf(fit) / kPerLevel;
  f.gain = GainOf(fit);
  // A place's difference is the mean of scale^2 pixels' differences: one pixel's deviation is
  // scale times the place's, where the pixels' noise is independent.
  f.noise = fit.noise / kPerLevel * grid.scale;

  const ShakeTest test = ShakeTestOf(fit, settings.noiseFactor);
  const size_t runs =
      MarkMovedPlaces(previous, current, grid, test, ChosenKernels().markMovedRow, m.moved);

  DumpFolder folder{};
  const DumpTarget target = ForOneCall(dumps, &folder);
  if (pictures) {
    DrawDifference(previous, current, PlaceCount(grid), test, m.picture);
    // Written before the regions are gathered, because the second bitmap uses the same bytes.
    WriteDump(target, "motion_difference.bmp", m.picture, grid.columns, grid.rows);
  }

  const size_t regionBytes = RegionWorkBytes(runs);
  // Without runs no memory is requested, and the null pointer is then not a refusal.
  void* regionWork = runs > 0 ? HeapObtain(regionBytes) : nullptr;
  if (runs > 0 && regionWork == nullptr) {
    // The brightness figures set above remain, while moved and steady both stay false.
    f.memoryRefused = true;
  } else {
    RegionList regions{};
    // Left as a fraction, not rounded to whole places: a share of 0.01 of 1250 places gives 12.5.
    const double minPlaces = settings.minRegionShare * static_cast<double>(PlaceCount(grid));
    GatherRegions(m.moved, grid, runs, minPlaces, regionWork, &regions, m.picture);
    HeapRelease(regionWork, regionBytes);
    f.regionCount = regions.count;
    for (int32_t k = 0; k < regions.count; ++k) {
      f.regions[k] = InPixels(regions.boxes[k], area, grid.scale);
    }
    f.movedShare = static_cast<double>(regions.keptPlaces) / static_cast<double>(PlaceCount(grid));
    f.moved = regions.count > 0;
    // Both moved and steady can be false: with a tolerance of 2, a shift of -3 and no region kept,
    // nothing moved but the light changed.
    f.steady = !f.moved && std::fabs(f.brightnessShift) <= settings.driftTolerance;
    if (pictures) {
      WriteDump(target, "motion_moved.bmp", m.picture, grid.columns, grid.rows);
    }
  }
  // Reached also when the regions' memory was refused, so the folder and the block are released on
  // both paths.
  CloseDumpFolder(&folder);
  HeapRelease(m.block, m.bytes);
}

void MeasureMotion(const FrameView& current, const FrameView& previous, const MotionArea& area,
                   const MotionSettings& settings, const DumpTarget& dumps,
                   MotionFigures* figures) {
  const PlaceGrid grid = PlaceGridOf(area.width, area.height);
  ReduceMemory m{};
  if (!ObtainReduceMemory(grid, &m)) {
    *figures = MotionFigures{};
    figures->scale = grid.scale;
    figures->memoryRefused = true;
    return;
  }
  const ReduceKernels kernels = ChosenKernels().reduce;
  // Both reductions use the same work memory, so they must run one after the other.
  ReducePlaces(previous, area.left, area.top, grid, kernels, m.reduceWork, m.previous);
  ReducePlaces(current, area.left, area.top, grid, kernels, m.reduceWork, m.current);
  MeasureReducedMotion(m.current, m.previous, area, settings, dumps, figures);
  // The planes lie inside this block, so it is released only after the measure has read them.
  HeapRelease(m.block, m.bytes);
}

}  // namespace bizcard
