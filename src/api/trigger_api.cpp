// trigger_api.cpp -- the capture trigger's entry points (bizcard_analysis.h)
//
// Checks the records, the work buffer and the frame in the header's order, runs the card
// locator and the motion measure through their own entry points (which keep their checks),
// lets the trigger's rules decide (trigger_states.h) and only then writes the work buffer, so
// that a frame that is not judged leaves the trigger as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../motion/motion.h"
#include "../trigger/trigger_states.h"
#include "../trigger/trigger_work.h"
#include "bizcard_analysis.h"
#include "frame_checks.h"
#include "motion_options.h"

namespace bizcard {
namespace {

static_assert(BIZCARD_TRIGGER_LEFT == 6, "the state texts below follow the enumeration");

bool IsValidTriggerOptions(const bizcard_trigger_options* o) {
  return o == nullptr || (o->struct_size == sizeof(bizcard_trigger_options) && o->settle_ms >= 0);
}

// The locator's and the motion measure's records are judged by their own entry points: given
// no frame, each answers BIZCARD_BAD_RECORD for options it refuses and BIZCARD_NULL_FRAME for
// any it takes, before it reads anything else.
bool AnalysesTakeOptions(const bizcard_trigger_options* o) {
  if (o == nullptr) {
    return true;
  }
  bizcard_locate_result located;
  bizcard_locate_result_init(&located);
  bizcard_motion_result motion;
  bizcard_motion_result_init(&motion);
  return bizcard_locate(nullptr, o->locate, &located) != BIZCARD_BAD_RECORD &&
         bizcard_motion(nullptr, nullptr, o->motion, &motion) != BIZCARD_BAD_RECORD;
}

// The option records passed on, without their dump directories: the trigger writes no bitmap.
struct QuietOptions {
  bizcard_locate_options locate;
  bizcard_motion_options motion;
  const bizcard_locate_options* locateOrNull;
  const bizcard_motion_options* motionOrNull;
  int settleMs;
};

QuietOptions QuietOf(const bizcard_trigger_options* o) {
  QuietOptions q{};
  q.settleMs = o == nullptr ? BIZCARD_TRIGGER_SETTLE_MS : o->settle_ms;
  if (o != nullptr && o->locate != nullptr) {
    q.locate = *o->locate;
    q.locate.dump_directory = nullptr;
    q.locateOrNull = &q.locate;
  }
  if (o != nullptr && o->motion != nullptr) {
    q.motion = *o->motion;
    q.motion.dump_directory = nullptr;
    q.motionOrNull = &q.motion;
  }
  return q;
}

bizcard_status Refuse(bizcard_trigger_result* result, bizcard_status status) {
  std::memset(result, 0, sizeof *result);
  result->struct_size = sizeof *result;
  result->status = status;
  result->state = BIZCARD_TRIGGER_NONE;
  return status;
}

// The slots' planes are read where they lie in the caller's buffer.
bool IsAligned(const void* work) {
  return reinterpret_cast<uintptr_t>(work) % alignof(uint16_t) == 0;
}

bool LoadTrigger(const bizcard_trigger* trigger, WorkHeader* header) {
  return trigger != nullptr && trigger->struct_size == sizeof(bizcard_trigger) &&
         IsAligned(trigger->work) && LoadHeader(trigger->work, trigger->work_size, header);
}

bool SameArea(const MotionArea& a, const MotionArea& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

bizcard_status Feed(bizcard_trigger* trigger, const bizcard_frame* frame, int64_t time,
                    const bizcard_trigger_options* options, bizcard_trigger_result* result) {
  WorkHeader h{};
  if (!LoadTrigger(trigger, &h) || !IsValidTriggerOptions(options) ||
      !AnalysesTakeOptions(options)) {
    return Refuse(result, BIZCARD_BAD_RECORD);
  }
  bizcard_status status = CheckFrame(frame);
  if (status == BIZCARD_JUDGED) {
    status = CheckLocatableSize(frame);
  }
  if (status != BIZCARD_JUDGED) {
    return Refuse(result, status);
  }
  const QuietOptions q = QuietOf(options);
  MotionArea area{};
  if (!AreaOf(q.motionOrNull, frame->width, frame->height, &area)) {
    return Refuse(result, BIZCARD_BAD_AREA);
  }
  if (trigger->work_size < WorkBytes(frame->width, frame->height)) {
    return Refuse(result, BIZCARD_BUFFER_TOO_SMALL);
  }
  const bool seen = h.width != 0;
  if (seen && time <= h.lastTime) {
    return Refuse(result, BIZCARD_TIME_NOT_FORWARD);
  }
  // Places read from another size or another area cannot be compared with this frame's.
  const bool restarted =
      seen && (h.width != frame->width || h.height != frame->height || !SameArea(AreaOf(h), area));
  const bool compared = seen && !restarted;
  TriggerMemory memory = compared ? MemoryOf(h) : FreshMemory(h.fired);
  const MotionSettings settings = SettingsOf(q.motionOrNull);
  const DumpTarget noDumps{DumpMode::kNone, nullptr, nullptr};

  // The frame's places go to a slot that neither frame remembered uses; on a first frame
  // they are read last, into the first slot, once nothing else can refuse the frame.
  WorkHeader next = h;
  next.width = frame->width;
  next.height = frame->height;
  next.areaLeft = area.left;
  next.areaTop = area.top;
  next.areaWidth = area.width;
  next.areaHeight = area.height;
  if (!compared) {
    next.previousSlot = next.keptSlot = 0;
  }
  const uint32_t slot = compared ? FreeSlot(h) : 0;
  const PlacePlanes places = SlotPlanes(trigger->work, next, slot);

  Observation seenNow{};
  seenNow.time = time;
  seenNow.previousTime = h.lastTime;
  seenNow.compared = compared;
  seenNow.keptIsPrevious = h.keptSlot == h.previousSlot;
  seenNow.steady = true;
  MotionFigures motion{};
  if (compared) {
    if (!ReduceForMotion(ViewOf(frame), area, places)) {
      return Refuse(result, BIZCARD_NO_MEMORY);
    }
    MeasureReducedMotion(places, SlotPlanes(trigger->work, h, h.previousSlot), area, settings,
                         noDumps, &motion);
    if (motion.memoryRefused) {
      return Refuse(result, BIZCARD_NO_MEMORY);
    }
    seenNow.moved = motion.moved;
    seenNow.steady = motion.steady;
  }

  // While armed the cards decide whether the kept frame is asked; while held, the kept frame
  // decides whether the cards are.
  bizcard_card cards[kMaxHeldCards];
  bizcard_locate_result located;
  bizcard_locate_result_init(&located);
  located.cards = cards;
  located.card_capacity = kMaxHeldCards;
  bool locatedNow = false;
  auto locate = [&]() {
    locatedNow = true;
    const bizcard_status s = bizcard_locate(frame, q.locateOrNull, &located);
    seenNow.cards = cards;
    seenNow.cardCount = std::min(located.cards_written, kMaxHeldCards);
    return s;
  };
  if (memory.armed || !compared) {
    status = locate();
    if (status != BIZCARD_JUDGED) {
      return Refuse(result, status);
    }
  }
  bizcard_rect keptRegions[BIZCARD_MAX_MOTION_REGIONS];
  KeptComparison kept{false, keptRegions, 0};
  const bool keptAsked = WantsKept(memory, seenNow, q.settleMs);
  if (keptAsked) {
    MotionFigures fromKept{};
    MeasureReducedMotion(places, SlotPlanes(trigger->work, h, h.keptSlot), area, settings, noDumps,
                         &fromKept);
    if (fromKept.memoryRefused) {
      return Refuse(result, BIZCARD_NO_MEMORY);
    }
    kept.moved = fromKept.moved;
    kept.regionCount = static_cast<size_t>(fromKept.regionCount);
    for (size_t i = 0; i < kept.regionCount; ++i) {
      const MotionRegion& r = fromKept.regions[i];
      keptRegions[i] = bizcard_rect{r.left, r.top, r.right, r.bottom};
    }
  }
  if (!locatedNow && NeedsCards(memory, seenNow, keptAsked, kept)) {
    status = locate();
    if (status != BIZCARD_JUDGED) {
      return Refuse(result, status);
    }
  }
  if (!compared && !ReduceForMotion(ViewOf(frame), area, places)) {
    return Refuse(result, BIZCARD_NO_MEMORY);
  }

  // Every analysis has answered: from here on the trigger changes.
  const Outcome out = Step(&memory, seenNow, kept, q.settleMs);
  next.lastTime = time;
  PutMemory(memory, &next);
  if (out.keep == Keep::kThisFrame) {
    next.keptSlot = slot;
  } else if (out.keep == Keep::kPreviousFrame) {
    next.keptSlot = h.previousSlot;
  }
  next.previousSlot = slot;
  SaveHeader(trigger->work, next);

  std::memset(result, 0, sizeof *result);
  result->struct_size = sizeof *result;
  result->status = BIZCARD_JUDGED;
  result->state = out.state;
  result->restarted = restarted ? 1 : 0;
  result->has_card = out.hasCard ? 1 : 0;
  result->card = out.card;
  result->card_count = locatedNow ? located.card_count : memory.heldCount;
  result->steady_ms = out.steadyMs;
  result->moved_share = motion.movedShare;
  result->brightness_shift = motion.brightnessShift;
  result->fired = static_cast<int>(memory.fired);
  return BIZCARD_JUDGED;
}

}  // namespace
}  // namespace bizcard

extern "C" {

BIZCARD_ANALYSIS_API size_t BIZCARD_ANALYSIS_CALL bizcard_trigger_work_size(int width, int height) {
  return bizcard::WorkBytes(width, height);
}

BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_trigger_start(bizcard_trigger* trigger, void* work, size_t work_size) {
  using namespace bizcard;
  if (trigger == nullptr || trigger->struct_size != sizeof(bizcard_trigger) || work == nullptr ||
      !IsAligned(work) || work_size < WorkBytes(BIZCARD_LOCATE_MIN_SIDE, BIZCARD_LOCATE_MIN_SIDE)) {
    return BIZCARD_BAD_RECORD;
  }
  SaveHeader(work, FreshHeader(0));
  trigger->work = work;
  trigger->work_size = work_size;
  return BIZCARD_JUDGED;
}

BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_trigger_feed(bizcard_trigger* trigger, const bizcard_frame* frame, int64_t time_ms,
                     const bizcard_trigger_options* options, bizcard_trigger_result* result) {
  using namespace bizcard;
  if (result == nullptr || result->struct_size != sizeof(bizcard_trigger_result)) {
    return BIZCARD_BAD_RECORD;
  }
  bizcard_trigger_result full{};
  const bizcard_status status = Feed(trigger, frame, time_ms, options, &full);
  Deliver(&full, result, sizeof full);
  return status;
}

BIZCARD_ANALYSIS_API const char* BIZCARD_ANALYSIS_CALL bizcard_trigger_state_text(int state) {
  switch (state) {
    case BIZCARD_TRIGGER_NONE:
      return "no state: the frame was not judged";
    case BIZCARD_TRIGGER_EMPTY:
      return "no card is lying there and nothing moves";
    case BIZCARD_TRIGGER_MOVING:
      return "something moves";
    case BIZCARD_TRIGGER_SETTLING:
      return "a card lies still, not yet for the settle time";
    case BIZCARD_TRIGGER_READY:
      return "the card has lain still for the settle time: take the picture";
    case BIZCARD_TRIGGER_HOLDING:
      return "the card that was taken still lies there";
    case BIZCARD_TRIGGER_LEFT:
      return "the card that was taken moved or left: armed again";
    default:
      return "unknown state";
  }
}

}  // extern "C"
