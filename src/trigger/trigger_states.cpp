// trigger_states.cpp -- the capture trigger's rules over per-frame observations
#include "trigger_states.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace bizcard {
namespace {

// The time from `from` to `to` (to >= from), saturating where a span of int64_t times does
// not fit one.
int64_t Elapsed(int64_t from, int64_t to) {
  const uint64_t span = static_cast<uint64_t>(to) - static_cast<uint64_t>(from);
  constexpr auto kMost = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return span > kMost ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(span);
}

double SquaredDistance(const bizcard_point& a, const bizcard_point& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The bounding box of a card's outline, grown by `margin` pixels on every side.
struct Box {
  double left;
  double top;
  double right;
  double bottom;
};

Box BoxOf(const bizcard_card& card, double margin) {
  Box box{card.corners[0].x, card.corners[0].y, card.corners[0].x, card.corners[0].y};
  for (const bizcard_point& p : card.corners) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  return {box.left - margin, box.top - margin, box.right + margin, box.bottom + margin};
}

bool Overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

Box BoxOf(const bizcard_rect& r) {
  return {static_cast<double>(r.left), static_cast<double>(r.top), static_cast<double>(r.right),
          static_cast<double>(r.bottom)};
}

bool TouchesAnyRegion(const Box& box, const KeptComparison& kept) {
  for (size_t i = 0; i < kept.regionCount; ++i) {
    if (Overlap(box, BoxOf(kept.regions[i]))) {
      return true;
    }
  }
  return false;
}

bizcard_point CentreOf(const bizcard_card& card) {
  bizcard_point c{0.0, 0.0};
  for (const bizcard_point& p : card.corners) {
    c.x += p.x / 4.0;
    c.y += p.y / 4.0;
  }
  return c;
}

// Whether `p` lies inside the card's outline (a convex quadrilateral, its corners in order):
// on the same side of all four sides.
bool Inside(const bizcard_point& p, const bizcard_card& card) {
  bool left = false;
  bool right = false;
  for (size_t i = 0; i < 4; ++i) {
    const bizcard_point& a = card.corners[i];
    const bizcard_point& b = card.corners[(i + 1) % 4];
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    left = left || cross < 0.0;
    right = right || cross > 0.0;
  }
  return !(left && right);
}

// Whether each of `cards` lies, within kInPlacePixels, where one of `among` does.
bool AllAmong(const bizcard_card* cards, size_t count, const bizcard_card* among,
              size_t amongCount) {
  for (size_t j = 0; j < count; ++j) {
    bool found = false;
    for (size_t i = 0; i < amongCount && !found; ++i) {
      found = SamePlace(among[i], cards[j], kInPlacePixels);
    }
    if (!found) {
      return false;
    }
  }
  return true;
}

// Whether every held card is located where it lay at ready, within kInPlacePixels.
bool HeldInPlace(const TriggerMemory& m, const Observation& seen) {
  return AllAmong(m.held, m.heldCount, seen.cards, seen.cardCount);
}

// Whether the cards located are the placement held last, each within kInPlacePixels of where
// it lay and none besides: nothing was laid or taken, something only lay over them a while.
bool SamePlacement(const TriggerMemory& m, const Observation& seen) {
  return m.heldCount > 0 && seen.cardCount == m.heldCount && HeldInPlace(m, seen) &&
         AllAmong(seen.cards, seen.cardCount, m.held, m.heldCount);
}

// Whether what moved since the kept frame ends the placement held: it touched a held card
// that the locator no longer finds where it lay (nudged, turned, taken away; light or a
// shadow over a card that still lies there is not enough), or a card now lies where it
// moved that is none of the held cards, its centre outside all of them (one laid beside).
bool PlacementChanged(const TriggerMemory& m, const Observation& seen, const KeptComparison& kept) {
  bool touched = false;
  for (size_t j = 0; j < m.heldCount && !touched; ++j) {
    touched = TouchesAnyRegion(BoxOf(m.held[j], kTouchMarginShare * m.held[j].long_side), kept);
  }
  if (touched && !HeldInPlace(m, seen)) {
    return true;
  }
  for (size_t i = 0; i < seen.cardCount; ++i) {
    const bizcard_card& card = seen.cards[i];
    bool beside = true;
    for (size_t j = 0; j < m.heldCount && beside; ++j) {
      beside = !Inside(CentreOf(card), m.held[j]) &&
               !SamePlace(card, m.held[j], SameCardTolerance(card, m.held[j]));
    }
    if (beside && TouchesAnyRegion(BoxOf(card, 0.0), kept)) {
      return true;
    }
  }
  return false;
}

// The card to report of those located: the best one that was not in the placement held before
// (a card added beside one that fired), else the best.
uint32_t ChooseCard(const TriggerMemory& m, const Observation& seen) {
  for (size_t i = 0; i < seen.cardCount; ++i) {
    bool known = false;
    for (size_t j = 0; j < m.heldCount && !known; ++j) {
      known = SamePlace(seen.cards[i], m.held[j], SameCardTolerance(seen.cards[i], m.held[j]));
    }
    if (!known) {
      return static_cast<uint32_t>(i);
    }
  }
  return 0;
}

void RestartRun(TriggerMemory* m, int64_t time, Outcome* out) {
  m->runStart = time;
  m->runFrames = 1;
  out->runRestarted = true;
  out->steadyMs = 0;
  out->keep = Keep::kThisFrame;
}

void Report(bizcard_trigger_state state, const bizcard_card* card, Outcome* out) {
  out->state = state;
  out->hasCard = card != nullptr;
  out->card = card != nullptr ? *card : bizcard_card{};
}

}  // namespace

TriggerMemory FreshMemory(uint32_t fired) {
  TriggerMemory m;
  std::memset(&m, 0, sizeof m);
  m.runFrames = 1;
  m.armed = true;
  m.fired = fired;
  return m;
}

double SameCardTolerance(const bizcard_card& a, const bizcard_card& b) {
  return std::max(kSameCardFloorPixels, kSameCardShare * std::max(a.long_side, b.long_side));
}

bool SamePlace(const bizcard_card& a, const bizcard_card& b, double tolerance) {
  const double most = tolerance * tolerance;
  for (size_t turn = 0; turn < 4; ++turn) {
    bool near = true;
    for (size_t i = 0; i < 4 && near; ++i) {
      near = SquaredDistance(a.corners[i], b.corners[(i + turn) % 4]) <= most;
    }
    if (near) {
      return true;
    }
  }
  return false;
}

bool WantsKept(const TriggerMemory& memory, const Observation& seen, int64_t settleMs) {
  if (!seen.compared || seen.moved || seen.keptIsPrevious) {
    return false;
  }
  return !memory.armed ||
         (seen.steady && seen.cardCount > 0 && Elapsed(memory.runStart, seen.time) >= settleMs);
}

bool NeedsCards(const TriggerMemory& memory, const Observation& seen, bool keptAsked,
                const KeptComparison& kept) {
  return memory.armed || !seen.compared || seen.moved || (keptAsked && kept.moved);
}

Outcome Step(TriggerMemory* memory, const Observation& seen, const KeptComparison& kept,
             int64_t settleMs) {
  TriggerMemory& m = *memory;
  Outcome out{};
  const bool asked = WantsKept(m, seen, settleMs);
  const bool anchorMoved = m.armed && asked && kept.moved;

  if (!seen.compared) {
    // A first frame: the run of rest starts here, and nothing can have stood still yet.
    RestartRun(&m, seen.time, &out);
    if (seen.cardCount > 0) {
      Report(BIZCARD_TRIGGER_SETTLING, &seen.cards[ChooseCard(m, seen)], &out);
    } else {
      Report(BIZCARD_TRIGGER_EMPTY, nullptr, &out);
    }
    return out;
  }

  if (seen.moved || !seen.steady || anchorMoved) {
    RestartRun(&m, seen.time, &out);
  } else {
    m.runFrames = std::min(m.runFrames + 1, kMostRunFrames);
    out.steadyMs = Elapsed(m.runStart, seen.time);
  }

  if (!m.armed) {
    // Held: the kept frame is the placement as last found whole, whatever the run does.
    out.keep = Keep::kAsItWas;
    if (seen.moved) {
      // Nothing is decided while something moves; once it stops, the kept frame tells.
      Report(BIZCARD_TRIGGER_MOVING, nullptr, &out);
      return out;
    }
    // Unless something moved since the kept frame, a card lost, found or outlined anew is the
    // locator's doubt, and light that drifts or jumps moves nothing.
    if (!asked || !kept.moved || !PlacementChanged(m, seen, kept)) {
      if (asked && kept.moved) {
        out.keep = Keep::kThisFrame;  // what moved left the placement as it was: the new base
      }
      Report(BIZCARD_TRIGGER_HOLDING, &m.held[m.chosen], &out);
      return out;
    }
    // The placement is over: armed again. The run goes on from the previous frame, where what
    // moved had come to rest (the run began there or before), unless this frame began one.
    m.armed = true;
    out.keep = Keep::kThisFrame;
    if (!out.runRestarted) {
      m.runStart = seen.previousTime;
      m.runFrames = 2;
      out.steadyMs = Elapsed(m.runStart, seen.time);
      out.keep = Keep::kPreviousFrame;
    }
    Report(BIZCARD_TRIGGER_LEFT, nullptr, &out);
    return out;
  }

  if (seen.moved) {
    Report(BIZCARD_TRIGGER_MOVING, nullptr, &out);
    return out;
  }
  if (seen.cardCount == 0) {
    Report(BIZCARD_TRIGGER_EMPTY, nullptr, &out);
    return out;
  }
  const uint32_t chosen = ChooseCard(m, seen);
  if (m.runFrames < 2 || out.steadyMs < settleMs) {
    Report(BIZCARD_TRIGGER_SETTLING, &seen.cards[chosen], &out);
    return out;
  }
  if (SamePlacement(m, seen)) {
    // A hand that rested over the cards long enough to end their placement has gone, and
    // they lie as they lay: held again from this frame, not fired again.
    m.armed = false;
    out.keep = Keep::kThisFrame;
    Report(BIZCARD_TRIGGER_HOLDING, &m.held[m.chosen], &out);
    return out;
  }
  // Ready: this placement is held, and this frame kept to tell later what has moved since.
  m.heldCount = static_cast<uint32_t>(std::min(seen.cardCount, kMaxHeldCards));
  std::copy(seen.cards, seen.cards + m.heldCount, m.held);
  m.chosen = chosen;
  m.armed = false;
  m.fired = m.fired < std::numeric_limits<int32_t>::max() ? m.fired + 1 : m.fired;
  out.keep = Keep::kThisFrame;
  Report(BIZCARD_TRIGGER_READY, &m.held[m.chosen], &out);
  return out;
}

}  // namespace bizcard
