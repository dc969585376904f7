// trigger_states.h -- the capture trigger's rules: one state a frame from what the card locator
// and the motion measure saw in it, and what the trigger must remember for the next frame
//
// Plain logic over per-frame observations, with no pixel in sight: the entry point runs the
// analyses, this decides, and the work buffer (trigger_work.h) keeps the memory. The picture
// is "at rest" over a run of frames each steady against the one before. Beside the previous
// frame the buffer keeps one more, the kept frame: while a card settles it is the run's first
// frame, the anchor, so that a card slid a little at a time cannot settle; while a placement
// is held it is the frame ready fired on, so that once something has moved the picture can be
// asked what differs from then, and where, instead of trusting the locator's answer, which may
// change between frames of a card that lies still.
#ifndef BIZCARD_TRIGGER_STATES_H
#define BIZCARD_TRIGGER_STATES_H

#include <cstddef>
#include <cstdint>

#include "bizcard_analysis.h"

namespace bizcard {

inline constexpr size_t kMaxHeldCards = BIZCARD_MAX_CARDS;

// Once something moved over a held card, it still lies where it lay only while the locator
// finds every corner within this of where it was at ready: a nudge of 3 pixels is a move,
// while light or a shadow over the card leaves its outline within a fraction of a pixel.
inline constexpr double kInPlacePixels = 2.0;

// A located card is one of the cards held before (not the one added) while every corner is
// within this share of its long side of where that card lay, and never less than
// kSameCardFloorPixels: enough for the locator's wavering between outlines of one card.
inline constexpr double kSameCardShare = 0.01;
inline constexpr double kSameCardFloorPixels = 2.0;

// A moved region touches a held card when it overlaps the bounding box of the card's outline
// grown by this share of its long side on every side (the motion measure's regions are whole
// places, the outline's corners may be a pixel or two off).
inline constexpr double kTouchMarginShare = 0.02;

// Frames counted in a run of rest; past this the count stays (only 1, 2 and more matter).
inline constexpr uint32_t kMostRunFrames = 1u << 30;

// What the trigger remembers between frames. The frames themselves (the previous one and the
// kept one) are the work buffer's.
struct TriggerMemory {
  int64_t runStart;    // the time of the run's first frame
  uint32_t runFrames;  // frames in the run up to the previous frame, 1 when it began there
  bool armed;          // ready may fire: no placement is held
  uint32_t heldCount;  // the cards of the placement that fired; once armed again, of the one
                       // before, so that a card added to it is the one reported
  uint32_t chosen;     // which of them ready reported
  uint32_t fired;      // times ready has fired since the start, saturating
  bizcard_card held[kMaxHeldCards];
};

// A trigger that has seen no frame: armed, nothing held, nothing fired.
TriggerMemory FreshMemory(uint32_t fired);

// What the analyses saw in one frame.
struct Observation {
  int64_t time;
  int64_t previousTime;       // the previous frame's, when compared
  const bizcard_card* cards;  // the located cards, best score first
  size_t cardCount;           // entries in `cards`, at most kMaxHeldCards
  bool compared;              // false for a first frame: no previous frame to compare with
  bool keptIsPrevious;        // the kept frame is the previous frame
  bool moved;                 // the motion measure against the previous frame
  bool steady;
};

// The motion measure's answer against the kept frame, where WantsKept asked for it.
struct KeptComparison {
  bool moved;
  const bizcard_rect* regions;  // where, largest first
  size_t regionCount;
};

// Whether the frame must also be compared with the kept frame before Step decides: when the
// kept frame is not the previous one and nothing moved since the previous one, while a
// placement is held, or where ready would fire (the picture steady, a card located and the
// run as long as the settle time): a card slid a little at a time is caught there, before it
// fires, at the cost of one comparison a placement rather than one a settling frame.
bool WantsKept(const TriggerMemory& memory, const Observation& seen, int64_t settleMs);

// Whether the locator must run on this frame. Its cards decide every state but holding: while
// a placement is held and nothing moved, since the previous frame or the kept one, the held
// cards lie where they lay whatever the locator would answer, so it is left out there. `kept`
// is the answer against the kept frame where WantsKept asked for it.
bool NeedsCards(const TriggerMemory& memory, const Observation& seen, bool keptAsked,
                const KeptComparison& kept);

// What becomes of the kept frame after this one.
enum class Keep {
  kAsItWas,        // it stays
  kThisFrame,      // this frame is kept (a run's first frame, or the frame ready fired on)
  kPreviousFrame,  // the previous frame is kept: the run goes on from there
};

struct Outcome {
  bizcard_trigger_state state;
  bool hasCard;
  bizcard_card card;
  int64_t steadyMs;
  bool runRestarted;  // the run's first frame is this frame
  Keep keep;
};

// Decides the state of the frame `seen` and updates `memory` for the next. `kept` is the
// motion measure's answer against the kept frame, read only when WantsKept said so.
Outcome Step(TriggerMemory* memory, const Observation& seen, const KeptComparison& kept,
             int64_t settleMs);

// Whether two located cards lie in one place: every corner within `tolerance` pixels, the
// corners in any rotation of their order.
bool SamePlace(const bizcard_card& a, const bizcard_card& b, double tolerance);

// The tolerance for telling whether a located card is one held before (kSameCardShare).
double SameCardTolerance(const bizcard_card& a, const bizcard_card& b);

}  // namespace bizcard

#endif  // BIZCARD_TRIGGER_STATES_H
