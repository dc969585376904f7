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

// The call's working memory but the regions', one block carved into its parts.
struct MotionMemory {
  void* block;
  size_t bytes;
  PlacePlanes previous;
  PlacePlanes current;
  uint8_t* moved;    // a mark a place
  uint8_t* picture;  // a byte a place for the bitmaps, when they are written
  void* reduceWork;
  void* fitWork;
};

constexpr size_t kAlign = 16;

size_t Rounded(size_t bytes) {
  return (bytes + kAlign - 1) / kAlign * kAlign;
}

bool ObtainMemory(const PlaceGrid& grid, bool pictures, MotionMemory* m) {
  const size_t places = PlaceCount(grid);
  const size_t plane = Rounded(places * sizeof(uint16_t));
  const size_t marks = Rounded(places);
  const size_t reduce = Rounded(ReduceWorkBytes(grid));
  const size_t fit = Rounded(FitWorkBytes(grid));
  m->bytes = 6 * plane + marks + (pictures ? marks : 0) + reduce + fit;
  m->block = HeapObtain(m->bytes);
  if (m->block == nullptr) {
    return false;
  }
  auto* at = static_cast<uint8_t*>(m->block);
  auto take = [&at](size_t bytes) {
    uint8_t* part = at;
    at += bytes;
    return part;
  };
  // Aligned parts first, each rounded to kAlign, the bytes last.
  m->reduceWork = take(reduce);
  m->fitWork = take(fit);
  for (PlacePlanes* planes : {&m->previous, &m->current}) {
    planes->level = reinterpret_cast<uint16_t*>(take(plane));
    planes->low = reinterpret_cast<uint16_t*>(take(plane));
    planes->high = reinterpret_cast<uint16_t*>(take(plane));
  }
  m->moved = take(marks);
  m->picture = pictures ? take(marks) : nullptr;
  return true;
}

struct MotionKernels {
  ReduceKernels reduce;
  MarkMovedRow markMovedRow;
};

MotionKernels ChosenKernels() {
#if BIZCARD_AVX2_KERNELS
  if (CpuHasAvx2()) {
    return MotionKernels{{SumBlockRowAvx2, FinishPlaceRowAvx2}, MarkMovedRowAvx2};
  }
#endif
  return MotionKernels{{SumBlockRowPortable, FinishPlaceRowPortable}, MarkMovedRowPortable};
}

MotionRegion InPixels(const MotionRegion& places, const MotionArea& area, int32_t scale) {
  return MotionRegion{area.left + places.left * scale, area.top + places.top * scale,
                      area.left + places.right * scale, area.top + places.bottom * scale};
}

}  // namespace

void MeasureMotion(const FrameView& current, const FrameView& previous, const MotionArea& area,
                   const MotionSettings& settings, const DumpTarget& dumps,
                   MotionFigures* figures) {
  MotionFigures& f = *figures;
  f = MotionFigures{};
  const PlaceGrid grid = PlaceGridOf(area.width, area.height);
  f.scale = grid.scale;
  const bool pictures = dumps.mode != DumpMode::kNone;
  MotionMemory m{};
  if (!ObtainMemory(grid, pictures, &m)) {
    f.memoryRefused = true;
    return;
  }
  const MotionKernels kernels = ChosenKernels();
  ReducePlaces(previous, area.left, area.top, grid, kernels.reduce, m.reduceWork, m.previous);
  ReducePlaces(current, area.left, area.top, grid, kernels.reduce, m.reduceWork, m.current);

  const BrightnessFit fit = FitBrightness(m.previous, m.current, grid, m.fitWork);
  constexpr double kPerLevel = kUnitsPerLevel;
  f.brightnessShift = ShiftOf(fit) / kPerLevel;
  f.gain = GainOf(fit);
  // A place's difference is the mean of scale^2 pixels' differences: one pixel's deviation is
  // scale times the place's, where the pixels' noise is independent.
  f.noise = fit.noise / kPerLevel * grid.scale;

  const ShakeTest test = ShakeTestOf(fit, settings.noiseFactor);
  const size_t runs =
      MarkMovedPlaces(m.previous, m.current, grid, test, kernels.markMovedRow, m.moved);

  DumpFolder folder{};
  const DumpTarget target = ForOneCall(dumps, &folder);
  if (pictures) {
    DrawDifference(m.previous, m.current, PlaceCount(grid), test, m.picture);
    WriteDump(target, "motion_difference.bmp", m.picture, grid.columns, grid.rows);
  }

  const size_t regionBytes = RegionWorkBytes(runs);
  void* regionWork = runs > 0 ? HeapObtain(regionBytes) : nullptr;
  if (runs > 0 && regionWork == nullptr) {
    f.memoryRefused = true;
  } else {
    RegionList regions{};
    const double minPlaces = settings.minRegionShare * static_cast<double>(PlaceCount(grid));
    GatherRegions(m.moved, grid, runs, minPlaces, regionWork, &regions, m.picture);
    HeapRelease(regionWork, regionBytes);
    f.regionCount = regions.count;
    for (int32_t k = 0; k < regions.count; ++k) {
      f.regions[k] = InPixels(regions.boxes[k], area, grid.scale);
    }
    f.movedShare = static_cast<double>(regions.keptPlaces) / static_cast<double>(PlaceCount(grid));
    f.moved = regions.count > 0;
    f.steady = !f.moved && std::fabs(f.brightnessShift) <= settings.driftTolerance;
    if (pictures) {
      WriteDump(target, "motion_moved.bmp", m.picture, grid.columns, grid.rows);
    }
  }
  CloseDumpFolder(&folder);
  HeapRelease(m.block, m.bytes);
}

}  // namespace bizcard
