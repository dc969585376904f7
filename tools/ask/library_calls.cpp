// library_calls.cpp -- frames handed to the analysis API as packed views
#include "ask/library_calls.h"

#include <algorithm>
#include <new>

#include "show/deciding_figure.h"

namespace bizcard_tool {
namespace {

// The view is built on the frame's own pixel pointer, so the frame must stay alive and its pixels
// unresized until the library call returns.
bizcard_frame PackedFrame(const GreyFrame& frame) {
  return bizcard_packed_frame(frame.pixels.data(), frame.width, frame.height);
}

// The init call has to come first: it fills every option with the library's default, and the
// assignment after it then replaces just the one the tool decides.
bizcard_options OptionsFor(const char* dumpDirectory) {
  bizcard_options options;
  bizcard_options_init(&options);
  options.dump_directory = dumpDirectory;
  return options;
}

bizcard_locate_options LocateOptionsFor(const char* dumpDirectory, const LocateLimits& limits) {
  bizcard_locate_options options;
  bizcard_locate_options_init(&options);
  options.dump_directory = dumpDirectory;
  options.min_area_share = limits.minAreaShare;
  options.max_area_share = limits.maxAreaShare;
  options.min_proportion = limits.minProportion;
  options.max_proportion = limits.maxProportion;
  options.min_score = limits.minScore;
  return options;
}

bizcard_motion_options MotionOptionsFor(const char* dumpDirectory, const MotionLimits& limits) {
  bizcard_motion_options options;
  bizcard_motion_options_init(&options);
  options.dump_directory = dumpDirectory;
  options.area = limits.area;
  options.noise_factor = limits.noiseFactor;
  options.min_region_share = limits.minRegionShare;
  options.drift_tolerance = limits.driftTolerance;
  return options;
}

}  // namespace

// Checks the same packed view that the asking functions build. The signature fits the `refusal`
// parameter of LoadPair, where an empty string means there is nothing to report.
std::string FrameRefusal(const GreyFrame& frame) {
  const bizcard_frame view = PackedFrame(frame);
  const bizcard_status status = bizcard_check_frame(&view, nullptr);
  return status == BIZCARD_JUDGED ? "" : CannotJudgeAnswer(status, frame.width, frame.height);
}

// The buffer grows and never shrinks: after a frame that needs 200 boxes, one that needs 50 still
// offers the library all 200. The result points into `boxes`, so it is good only until the vector
// is next resized or destroyed.
bizcard_status AskPresence(const GreyFrame& frame, const char* dumpDirectory,
                           std::vector<bizcard_box>* boxes, bizcard_presence_result* result) {
  const bizcard_frame view = PackedFrame(frame);
  const bizcard_options options = OptionsFor(dumpDirectory);
  // Room for every component a frame of this width can yield, so that one call lists all.
  boxes->resize(std::max(boxes->size(), bizcard_max_components(frame.width)));
  // Initialised before the buffer is attached, so that this call cannot undo the pointer and
  // capacity set next.
  bizcard_presence_result_init(result);
  result->boxes = boxes->data();
  result->box_capacity = boxes->size();
  return bizcard_presence(&view, &options, result);
}

// The library takes the current frame first and the previous one second; swapping them would
// compare the pair backwards. Any kind other than kChange is asked as still.
bizcard_status AskComparison(Comparison kind, const GreyFrame& current, const GreyFrame& previous,
                             const char* dumpDirectory, bizcard_compare_result* result) {
  const bizcard_frame now = PackedFrame(current);
  const bizcard_frame before = PackedFrame(previous);
  const bizcard_options options = OptionsFor(dumpDirectory);
  bizcard_compare_result_init(result);
  return kind == Comparison::kChange ? bizcard_change(&now, &before, &options, result)
                                     : bizcard_still(&now, &before, &options, result);
}

bizcard_status AskLocate(const GreyFrame& frame, const char* dumpDirectory,
                         const LocateLimits& limits, std::vector<bizcard_card>* cards,
                         bizcard_locate_result* result) {
  const bizcard_frame view = PackedFrame(frame);
  const bizcard_locate_options options = LocateOptionsFor(dumpDirectory, limits);
  // The size is the same on every call, so a vector reused across frames keeps its storage, and
  // the cards of the last result are overwritten.
  cards->resize(BIZCARD_MAX_CARDS);
  bizcard_locate_result_init(result);
  result->cards = cards->data();
  result->card_capacity = cards->size();
  return bizcard_locate(&view, &options, result);
}

std::string LocatorSizeRefusal(const GreyFrame& frame) {
  // Width is widened before the multiplication, so the product is computed in 64 bits: 65536 by
  // 65536 gives 4294967296, which would not fit in 32.
  const int64_t pixels = int64_t{frame.width} * frame.height;
  // Too small is tested first, so a frame that is too narrow and also too tall is reported as too
  // small.
  if (frame.width < BIZCARD_LOCATE_MIN_SIDE || frame.height < BIZCARD_LOCATE_MIN_SIDE) {
    return CannotJudgeAnswer(BIZCARD_FRAME_TOO_SMALL, frame.width, frame.height);
  }
  if (frame.width > BIZCARD_LOCATE_MAX_WIDTH || frame.height > BIZCARD_LOCATE_MAX_HEIGHT ||
      pixels > BIZCARD_LOCATE_MAX_PIXELS) {
    return CannotJudgeAnswer(BIZCARD_FRAME_TOO_LARGE, frame.width, frame.height);
  }
  return "";
}

// Works like AskLocate, with a region buffer of fixed size that the result points into, but takes
// two frames, the current one first.
bizcard_status AskMotion(const GreyFrame& current, const GreyFrame& previous,
                         const char* dumpDirectory, const MotionLimits& limits,
                         std::vector<bizcard_rect>* regions, bizcard_motion_result* result) {
  const bizcard_frame now = PackedFrame(current);
  const bizcard_frame before = PackedFrame(previous);
  const bizcard_motion_options options = MotionOptionsFor(dumpDirectory, limits);
  regions->resize(BIZCARD_MAX_MOTION_REGIONS);
  bizcard_motion_result_init(result);
  result->regions = regions->data();
  result->region_capacity = regions->size();
  return bizcard_motion(&now, &before, &options, result);
}

// The work buffer is kept, so the next feed can start the trigger without allocating. Clearing
// `seenFrame` as well keeps a buffer that grows on that next frame from being reported as a
// restart.
void RestartTrigger(TriggerRun* run) {
  run->started = false;
  run->seenFrame = false;
}

// Each call goes through the same steps: find the room this size needs, grow the buffer if it is
// short, start the trigger if it is not running, then feed. `run` carries the buffer and the
// trigger's state from one frame to the next.
bizcard_status FeedTrigger(TriggerRun* run, const GreyFrame& frame, int64_t timeMs,
                           const LocateLimits& locate, const MotionLimits& motion,
                           bizcard_trigger_result* result) {
  // Done before anything can return, so the early exits below also hand back an initialised
  // result.
  bizcard_trigger_result_init(result);
  const size_t needed = bizcard_trigger_work_size(frame.width, frame.height);
  // Once the trigger is running, a size of 0 passes through instead: nothing grows or restarts,
  // and the feed itself gives the status.
  if (needed == 0 && !run->started) {
    // A size no trigger takes, before any buffer: the status the feed would give.
    const bool small =
        frame.width < BIZCARD_LOCATE_MIN_SIDE || frame.height < BIZCARD_LOCATE_MIN_SIDE;
    result->status = small ? BIZCARD_FRAME_TOO_SMALL : BIZCARD_FRAME_TOO_LARGE;
    return static_cast<bizcard_status>(result->status);
  }
  const size_t have = run->work.size() * sizeof(double);
  bool grown = false;
  if (needed > have) {
    try {
      // Rounds bytes up to whole doubles: with 8-byte doubles, 20 bytes need (20 + 7) / 8 = 3 of
      // them. Rounding down would leave the buffer short.
      run->work.assign((needed + sizeof(double) - 1) / sizeof(double), 0.0);
    } catch (const std::bad_alloc&) {
      // An emptied buffer counts as 0 bytes, so the next frame that needs room tries the
      // allocation again, and the trigger is not fed on storage it was not started with.
      run->work.clear();
      run->started = false;
      result->status = BIZCARD_NO_MEMORY;
      return BIZCARD_NO_MEMORY;
    }
    // Taken before `started` is cleared: it tells a running trigger that lost its buffer from one
    // that had not started, whose first allocation is no restart. The trigger was started on the
    // old storage, which assign may have freed, so it must start again.
    grown = run->started;
    run->started = false;
  }
  if (!run->started) {
    run->trigger.struct_size = sizeof run->trigger;
    const bizcard_status status =
        bizcard_trigger_start(&run->trigger, run->work.data(), run->work.size() * sizeof(double));
    // After a failed start this stays false, so the next call tries again.
    run->started = status == BIZCARD_JUDGED;
  }
  bizcard_trigger_options options;
  bizcard_trigger_options_init(&options);
  // No bitmaps: the trigger writes none whatever these say.
  const bizcard_locate_options locateOptions = LocateOptionsFor(nullptr, locate);
  const bizcard_motion_options motionOptions = MotionOptionsFor(nullptr, motion);
  // These are pointers to locals, which therefore have to be declared in this scope and live until
  // the feed returns.
  options.locate = &locateOptions;
  options.motion = &motionOptions;
  const bizcard_frame view = PackedFrame(frame);
  const bizcard_status status =
      bizcard_trigger_feed(&run->trigger, &view, timeMs, &options, result);
  if (status == BIZCARD_JUDGED) {
    // A trigger started afresh on a larger buffer has no memory of the earlier frames, so the tool
    // adds the flag itself. It does so only if a frame was judged before; the library's own flag
    // is kept and brought to 0 or 1.
    result->restarted = result->restarted != 0 || (grown && run->seenFrame) ? 1 : 0;
    run->seenFrame = true;
  }
  return status;
}

}  // namespace bizcard_tool
