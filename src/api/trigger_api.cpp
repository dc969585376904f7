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

#include "../trigger/trigger_states.h"
#include "../trigger/trigger_work.h"
#include "bizcard_analysis.h"
#include "frame_checks.h"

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

// The motion measure's rule for its area, checked before any analysis runs (the measure
// itself runs from the second frame on): the whole frame for all four 0, else inside the
// frame and at least BIZCARD_LOCATE_MIN_SIDE pixels each way.
bool AreaFits(const bizcard_motion_options* o, int width, int height) {
  if (o == nullptr) {
    return true;
  }
  const bizcard_rect a = o->area;
  if (a.left == 0 && a.top == 0 && a.right == 0 && a.bottom == 0) {
    return true;
  }
  return a.left >= 0 && a.top >= 0 && a.right <= width && a.bottom <= height &&
         a.right - a.left >= BIZCARD_LOCATE_MIN_SIDE && a.bottom - a.top >= BIZCARD_LOCATE_MIN_SIDE;
}

bizcard_status Refuse(bizcard_trigger_result* result, bizcard_status status) {
  std::memset(result, 0, sizeof *result);
  result->struct_size = sizeof *result;
  result->status = status;
  result->state = BIZCARD_TRIGGER_NONE;
  return status;
}

bool LoadTrigger(const bizcard_trigger* trigger, WorkHeader* header) {
  return trigger != nullptr && trigger->struct_size == sizeof(bizcard_trigger) &&
         LoadHeader(trigger->work, trigger->work_size, header);
}

bizcard_frame SlotFrame(const bizcard_trigger* trigger, const WorkHeader& h, uint32_t slot) {
  return bizcard_packed_frame(SlotPixels(trigger->work, h, slot), h.width, h.height);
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
  if (!AreaFits(q.motionOrNull, frame->width, frame->height)) {
    return Refuse(result, BIZCARD_BAD_AREA);
  }
  if (trigger->work_size < WorkBytes(frame->width, frame->height)) {
    return Refuse(result, BIZCARD_BUFFER_TOO_SMALL);
  }
  const bool seen = h.width != 0;
  if (seen && time <= h.lastTime) {
    return Refuse(result, BIZCARD_TIME_NOT_FORWARD);
  }
  const bool restarted = seen && (h.width != frame->width || h.height != frame->height);
  const bool compared = seen && !restarted;
  TriggerMemory memory = compared ? MemoryOf(h) : FreshMemory(h.fired);

  Observation seenNow{};
  seenNow.time = time;
  seenNow.previousTime = h.lastTime;
  seenNow.compared = compared;
  seenNow.keptIsPrevious = h.keptSlot == h.previousSlot;
  seenNow.steady = true;
  bizcard_motion_result motion;
  bizcard_motion_result_init(&motion);
  if (compared) {
    const bizcard_frame previous = SlotFrame(trigger, h, h.previousSlot);
    status = bizcard_motion(frame, &previous, q.motionOrNull, &motion);
    if (status != BIZCARD_JUDGED) {
      return Refuse(result, status);
    }
    seenNow.moved = motion.moved != 0;
    seenNow.steady = motion.steady != 0;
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
    const bizcard_frame keptFrame = SlotFrame(trigger, h, h.keptSlot);
    bizcard_motion_result fromKept;
    bizcard_motion_result_init(&fromKept);
    fromKept.regions = keptRegions;
    fromKept.region_capacity = BIZCARD_MAX_MOTION_REGIONS;
    status = bizcard_motion(frame, &keptFrame, q.motionOrNull, &fromKept);
    if (status != BIZCARD_JUDGED) {
      return Refuse(result, status);
    }
    kept.moved = fromKept.moved != 0;
    kept.regionCount = fromKept.regions_written;
  }
  if (!locatedNow && NeedsCards(memory, seenNow, keptAsked, kept)) {
    status = locate();
    if (status != BIZCARD_JUDGED) {
      return Refuse(result, status);
    }
  }

  // Every analysis has answered: from here on the trigger changes.
  const Outcome out = Step(&memory, seenNow, kept, q.settleMs);
  WorkHeader next = h;
  next.width = frame->width;
  next.height = frame->height;
  next.lastTime = time;
  PutMemory(memory, &next);
  // The frame goes where nothing still needed lies: anywhere when it is kept itself, else
  // beside a kept frame that is the previous one (or is to be), else over the old previous
  // frame.
  uint32_t slot = 0;
  if (out.keep == Keep::kThisFrame) {
    next.keptSlot = next.previousSlot = slot;
  } else {
    if (out.keep == Keep::kPreviousFrame) {
      next.keptSlot = h.previousSlot;
    }
    slot = next.keptSlot == h.previousSlot ? h.previousSlot ^ 1u : h.previousSlot;
    next.previousSlot = slot;
  }
  StoreFrame(trigger->work, next, slot, *frame);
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
  result->moved_share = motion.moved_share;
  result->brightness_shift = motion.brightness_shift;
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
      work_size < WorkBytes(BIZCARD_LOCATE_MIN_SIDE, BIZCARD_LOCATE_MIN_SIDE)) {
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
