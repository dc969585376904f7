// motion_api.cpp -- bizcard_motion: the motion measure's entry point (bizcard_analysis.h)
//
// Checks the records, the frames and the area in the header's order, runs the measure on
// views of the caller's frames and copies its regions into the caller's array. Nothing here
// decides an answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../motion/motion.h"
#include "bizcard_analysis.h"
#include "frame_checks.h"
#include "motion_options.h"

namespace bizcard {
namespace {

// A NaN fails every comparison, so it is refused by each of these.
bool IsValidMotionOptions(const bizcard_motion_options* o) {
  if (o == nullptr) {
    return true;
  }
  if (o->struct_size != sizeof(bizcard_motion_options)) {
    return false;
  }
  if (o->dump_directory != nullptr && o->dump_directory[0] == '\0') {
    return false;
  }
  return o->noise_factor > 0 && o->min_region_share >= 0 && o->min_region_share <= 1 &&
         o->drift_tolerance >= 0;
}

// Clears the record under `status`, the caller's region array left alone.
bizcard_status ResetMotion(bizcard_motion_result* result, bizcard_status status) {
  bizcard_rect* const regions = result->regions;
  const size_t capacity = result->region_capacity;
  std::memset(result, 0, sizeof *result);
  result->struct_size = sizeof *result;
  result->regions = regions;
  result->region_capacity = capacity;
  result->status = status;
  return status;
}

bizcard_status Motion(const bizcard_frame* current, const bizcard_frame* previous,
                      const bizcard_motion_options* options, bizcard_motion_result* result) {
  if (!IsValidMotionOptions(options)) {
    return ResetMotion(result, BIZCARD_BAD_RECORD);
  }
  // A NULL frame is reported before a bad layout of the other one.
  if (IsNullFrame(current) || IsNullFrame(previous)) {
    return ResetMotion(result, BIZCARD_NULL_FRAME);
  }
  for (const bizcard_frame* frame : {current, previous}) {
    const bizcard_status status = CheckLayout(frame);
    if (status != BIZCARD_JUDGED) {
      return ResetMotion(result, status);
    }
  }
  if (current->width != previous->width || current->height != previous->height) {
    return ResetMotion(result, BIZCARD_SIZE_MISMATCH);
  }
  const bizcard_status size = CheckLocatableSize(current);
  if (size != BIZCARD_JUDGED) {
    return ResetMotion(result, size);
  }
  MotionArea area{};
  if (!AreaOf(options, current->width, current->height, &area)) {
    return ResetMotion(result, BIZCARD_BAD_AREA);
  }

  DumpTally tally{};
  const DumpTarget target = options == nullptr || options->dump_directory == nullptr
                                ? DumpTarget{DumpMode::kNone, nullptr, &tally}
                                : DumpTarget{DumpMode::kDirectory, options->dump_directory, &tally};
  MotionFigures f{};
  MeasureMotion(ViewOf(current), ViewOf(previous), area, SettingsOf(options), target, &f);

  ResetMotion(result, f.memoryRefused ? BIZCARD_NO_MEMORY : BIZCARD_JUDGED);
  const auto count = static_cast<size_t>(f.regionCount);
  result->moved = f.moved ? 1 : 0;
  result->steady = f.steady ? 1 : 0;
  result->moved_share = f.movedShare;
  result->region_count = count;
  if (result->regions != nullptr) {
    result->regions_written = std::min(count, result->region_capacity);
    for (size_t i = 0; i < result->regions_written; ++i) {
      const MotionRegion& r = f.regions[i];
      result->regions[i] = bizcard_rect{r.left, r.top, r.right, r.bottom};
    }
  }
  result->brightness_shift = f.brightnessShift;
  result->gain = f.gain;
  result->noise = f.noise;
  result->scale = f.scale;
  result->dumps_written = tally.written;
  result->dumps_failed = tally.failed;
  result->dump_failure = static_cast<int>(tally.firstFailure);
  return static_cast<bizcard_status>(result->status);
}

}  // namespace
}  // namespace bizcard

extern "C" {

BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_motion(const bizcard_frame* current, const bizcard_frame* previous,
               const bizcard_motion_options* options, bizcard_motion_result* result) {
  using namespace bizcard;
  if (result == nullptr || result->struct_size != sizeof(bizcard_motion_result)) {
    return BIZCARD_BAD_RECORD;
  }
  // Filled whole here, then copied: the caller's array is written only with the regions.
  bizcard_motion_result full{};
  full.regions = result->regions;
  full.region_capacity = result->region_capacity;
  const bizcard_status status = Motion(current, previous, options, &full);
  Deliver(&full, result, sizeof full);
  return status;
}

}  // extern "C"
