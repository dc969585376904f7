// trigger_states_test.cpp -- the capture trigger's rules on scripted observations: what the
// locator and the motion measure would have said of each frame, and the state required of it
//
// No pixel here: each row of a script is one frame's time, the cards located, the motion
// measure's answer against the previous frame (and where anything moved against the kept
// frame, where the trigger asks for it) and the state the trigger must give. The painted
// sequences of api_trigger_test.cpp hold the same rules through the analyses themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "trigger/trigger_states.h"

namespace {

using bizcard::KeptComparison;
using bizcard::Observation;
using bizcard::Outcome;
using bizcard::TriggerMemory;

// A card of 85.6 x 54 proportion, 300 pixels long, unturned, with its top-left corner at
// (x, y); corners in the locator's order.
bizcard_card CardAt(double x, double y, double longSide = 300.0) {
  const double shortSide = longSide * 54.0 / 85.6;
  bizcard_card c{};
  c.corners[0] = {x, y};
  c.corners[1] = {x + longSide, y};
  c.corners[2] = {x + longSide, y + shortSide};
  c.corners[3] = {x, y + shortSide};
  c.score = 0.9;
  c.long_side = longSide;
  c.short_side = shortSide;
  return c;
}

const bizcard_card kA = CardAt(100, 100);        // its box: 100 to 400 across, 100 to 289 down
const bizcard_card kANudged = CardAt(103, 100);  // 3 pixels, within the same-card tolerance
const bizcard_card kB = CardAt(420, 300);

// Regions the motion measure could report against the kept frame.
const bizcard_rect kOverA{200, 150, 260, 200};
const bizcard_rect kOverB{500, 350, 600, 420};
// Right of A, clear of its box grown by 2 % of its long side (6 pixels).
const bizcard_rect kBesideA{408, 100, 480, 260};

// The motion measure's answer against the previous frame.
enum class Motion {
  kFirst,   // no previous frame
  kSteady,  // nothing moved, brightness within the drift tolerance
  kMoved,   // something moved
  kJump,    // nothing moved, but the brightness jumped past the drift tolerance
};

constexpr auto kEmpty = BIZCARD_TRIGGER_EMPTY;
constexpr auto kMoving = BIZCARD_TRIGGER_MOVING;
constexpr auto kSettling = BIZCARD_TRIGGER_SETTLING;
constexpr auto kReady = BIZCARD_TRIGGER_READY;
constexpr auto kHolding = BIZCARD_TRIGGER_HOLDING;
constexpr auto kLeft = BIZCARD_TRIGGER_LEFT;

struct Row {
  int64_t time;
  std::vector<bizcard_card> cards;
  Motion motion;
  bizcard_trigger_state expected;
  std::vector<bizcard_rect> keptMoved = {};  // what moved since the kept frame, where asked
};

struct Script {
  std::string name;
  std::vector<Row> rows;
  uint32_t fired;          // at the end
  int64_t settleMs = 300;  // the default
};

std::vector<Script> Scripts() {
  const std::vector<bizcard_card> none;
  const std::vector<bizcard_card> a = {kA};
  const std::vector<bizcard_card> nudged = {kANudged};
  const std::vector<bizcard_card> ab = {kA, kB};
  const auto S = Motion::kSteady;
  const auto M = Motion::kMoved;
  const auto F = Motion::kFirst;
  const auto J = Motion::kJump;
  const std::vector<bizcard_rect> overA = {kOverA};
  return {
      {"a card laid down settles, fires once, then is held",
       {{0, none, F, kEmpty},
        {100, none, M, kMoving},
        {200, a, M, kMoving},
        {300, a, S, kSettling},
        {400, a, S, kSettling},
        {500, a, S, kReady},
        {600, a, S, kHolding},
        {700, a, S, kHolding}},
       1},
      {"a first frame with a card settles from itself",
       {{0, a, F, kSettling}, {150, a, S, kSettling}, {299, a, S, kSettling}, {300, a, S, kReady}},
       1},
      {"ready comes on the first frame past the settle time, whatever the frame rate",
       {{0, a, F, kSettling}, {1000, a, S, kReady}, {1001, a, S, kHolding}},
       1},
      {"a nudge of 3 pixels after ready re-arms, settling from where it came to rest",
       {{0, a, F, kSettling},
        {300, a, S, kReady},
        {400, a, S, kHolding},
        {500, nudged, M, kMoving},
        {600, nudged, S, kLeft, overA},
        {700, nudged, S, kSettling},
        {800, nudged, S, kReady},
        {900, nudged, S, kHolding}},
       2},
      {"a card slid out of place too slowly to see between frames is seen against the kept one",
       {{0, a, F, kSettling},
        {300, a, S, kReady},
        {400, {CardAt(101, 100.5)}, S, kHolding},
        {500, {CardAt(102, 101)}, S, kHolding},
        {600, {CardAt(106, 102)}, S, kLeft, overA},
        {700, {CardAt(106, 102)}, S, kSettling},
        {800, {CardAt(106, 102)}, S, kReady}},
       2},
      {"a slow slide while settling is seen against the anchor where ready would fire",
       {{0, a, F, kSettling},
        {100, a, S, kSettling},
        {200, a, S, kSettling},
        {300, a, S, kSettling, overA},
        {400, a, S, kSettling},
        {500, a, S, kSettling},
        {600, a, S, kSettling, overA},
        {700, a, S, kSettling},
        {800, a, S, kSettling},
        {900, a, S, kReady}},
       1},
      {"a second card laid beside the first fires again",
       {{0, a, F, kSettling},
        {300, a, S, kReady},
        {400, ab, M, kMoving},
        {500, ab, S, kLeft, {kOverB}},
        {600, ab, S, kSettling},
        {700, ab, S, kReady},
        {800, ab, S, kHolding}},
       2},
      {"a hand hovering over the desk never fires",
       {{0, none, F, kEmpty},
        {100, none, M, kMoving},
        {200, none, M, kMoving},
        {300, none, M, kMoving},
        {400, none, M, kMoving},
        {500, none, M, kMoving},
        {600, none, S, kEmpty},
        {900, none, S, kEmpty}},
       0},
      {"a hand hovering over a card that fired, and leaving, does not fire it again",
       {{0, a, F, kSettling},
        {300, a, S, kReady},
        {400, a, M, kMoving},
        {500, none, M, kMoving},
        {600, a, M, kMoving},
        {700, a, S, kHolding},
        {800, nudged, S, kHolding},  // another outline of an unchanged picture
        {1500, a, S, kHolding}},
       1},
      {"a hand resting beside a card that fired, and leaving, does not fire it again",
       {{0, a, F, kSettling},
        {300, a, S, kReady},
        {400, a, M, kMoving},
        // The locator's outline of A reaches into the hand's region: its centre is A's.
        {500, {CardAt(115, 100)}, S, kHolding, {kBesideA}},
        {600, a, S, kHolding},
        {700, a, M, kMoving},
        {800, a, S, kHolding, {kBesideA}},
        {900, none, S, kHolding}},
       1},
      {"a hand resting over a card that fired long enough to end it does not fire it again",
       {{0, a, F, kSettling},
        {300, a, S, kReady},
        {400, a, M, kMoving},
        {500, {CardAt(110, 100)}, S, kLeft, overA},  // the card's outline under the hand
        {600, a, M, kMoving},
        {700, a, S, kSettling},
        {900, a, S, kHolding},
        {1000, a, S, kHolding}},
       1},
      {"the same card laid a few pixels from where it lay fires again",
       {{0, a, F, kSettling},
        {300, a, S, kReady},
        {400, none, M, kMoving},
        {500, none, S, kLeft, overA},
        {600, nudged, M, kMoving},
        {700, nudged, S, kSettling},
        {900, nudged, S, kReady}},
       2},
      {"light or a shadow over a card the locator still finds in place keeps holding",
       {{0, a, F, kSettling},
        {300, a, S, kReady},
        {400, a, M, kMoving},
        {500, {CardAt(101, 100)}, S, kHolding, overA},
        {600, none, S, kHolding},  // the frame before is the one now kept
        {700, nudged, S, kHolding}},
       1},
      {"a hand hovering over a settling card holds it back until it is gone",
       {{0, a, F, kSettling},
        {200, a, S, kSettling},
        {300, a, M, kMoving},
        {400, a, M, kMoving},
        {500, a, S, kSettling},
        {600, a, S, kSettling},
        {700, a, S, kReady}},
       1},
      {"a jump of the light restarts settling; drift within the tolerance does not",
       {{0, a, F, kSettling},
        {200, a, S, kSettling},
        {250, a, J, kSettling},
        {500, a, S, kSettling},
        {550, a, S, kReady},
        {600, a, J, kHolding},
        {700, none, J, kHolding},
        {5000, a, S, kHolding}},
       1},
      {"cards taken away: left, then empty",
       {{0, ab, F, kSettling},
        {300, ab, S, kReady},
        {400, ab, M, kMoving},
        {500, none, M, kMoving},
        {600, none, S, kLeft, {kOverA, kOverB}},
        {700, none, S, kEmpty},
        {800, none, M, kMoving},
        {900, none, S, kEmpty}},
       1},
      {"one of two cards taken away re-arms, and the other fires again",
       {{0, ab, F, kSettling},
        {300, ab, S, kReady},
        {400, a, M, kMoving},
        {500, a, S, kLeft, {kOverB}},
        {700, a, S, kReady}},
       2},
      {"a card lost or found with no change of the picture is the locator's doubt",
       {{0, a, F, kSettling},
        {300, a, S, kReady},
        {400, none, S, kHolding},
        {500, ab, S, kHolding},
        {600, a, S, kHolding}},
       1},
      {"a card lost as the light jumps, where it moved, is taken away",
       {{0, a, F, kSettling},
        {300, a, S, kReady},
        {400, a, S, kHolding},
        {500, none, J, kLeft, overA},
        {600, none, S, kEmpty}},
       1},
      {"a card lost after the picture changed and before it was seen again is taken away",
       {{0, a, F, kSettling},
        {300, a, S, kReady},
        {400, none, M, kMoving},
        {500, none, S, kLeft, overA}},
       1},
      {"a settle time of 0 fires on the first steady comparison",
       {{0, a, F, kSettling}, {1, a, S, kReady}, {2, a, S, kHolding}},
       1,
       0},
      {"times at the ends of the clock",
       {{std::numeric_limits<int64_t>::min(), a, F, kSettling},
        {std::numeric_limits<int64_t>::max(), a, S, kReady}},
       1,
       std::numeric_limits<int32_t>::max()},
  };
}

// A trigger fed rows, with the bookkeeping of the work buffer's slots that the entry point
// does: whether the kept frame is the previous one.
class Fed {
 public:
  explicit Fed(int64_t settleMs) : settleMs_(settleMs) {}

  Observation Seen(const Row& row) const {
    Observation seen{};
    seen.time = row.time;
    seen.previousTime = previousTime_;
    seen.cards = row.cards.data();
    seen.cardCount = row.cards.size();
    seen.compared = row.motion != Motion::kFirst;
    seen.keptIsPrevious = keptIsPrevious_;
    seen.moved = row.motion == Motion::kMoved;
    seen.steady = row.motion == Motion::kSteady || row.motion == Motion::kFirst;
    return seen;
  }

  bool Asks(const Row& row) const { return bizcard::WantsKept(memory, Seen(row), settleMs_); }

  Outcome Step(const Row& row) {
    const KeptComparison kept{!row.keptMoved.empty(), row.keptMoved.data(), row.keptMoved.size()};
    const Outcome out = bizcard::Step(&memory, Seen(row), kept, settleMs_);
    keptIsPrevious_ = out.keep == bizcard::Keep::kThisFrame;
    previousTime_ = row.time;
    return out;
  }

  TriggerMemory memory = bizcard::FreshMemory(0);

 private:
  int64_t settleMs_;
  int64_t previousTime_ = 0;
  bool keptIsPrevious_ = true;
};

TEST(TriggerStates, ScriptsGiveTheirStates) {
  for (const Script& script : Scripts()) {
    Fed fed(script.settleMs);
    for (size_t i = 0; i < script.rows.size(); ++i) {
      const Row& row = script.rows[i];
      const std::string what = script.name + ", frame " + std::to_string(i);
      if (!row.keptMoved.empty()) {
        ASSERT_TRUE(fed.Asks(row)) << what << ": the kept frame should have been asked";
      }
      const Outcome out = fed.Step(row);
      EXPECT_EQ(out.state, row.expected) << what;
      const bool carries = out.state == kSettling || out.state == kReady || out.state == kHolding;
      EXPECT_EQ(out.hasCard, carries) << what;
      EXPECT_GE(out.steadyMs, 0) << what;
    }
    EXPECT_EQ(fed.memory.fired, script.fired) << script.name;
  }
}

TEST(TriggerStates, SteadyTimeCountsFromTheFrameTheRunBeganAt) {
  // Reset by motion, by a jump of the light and by a slide seen against the anchor; the frame
  // that resets is the run's first. The end of a placement goes on from the frame before.
  const std::vector<bizcard_card> a = {kA};
  const std::vector<bizcard_card> nudged = {kANudged};
  const struct {
    Row row;
    int64_t steadyMs;
    bool restarted;
  } rows[] = {
      {{1000, a, Motion::kFirst, kSettling}, 0, true},
      {{1100, a, Motion::kSteady, kSettling}, 100, false},
      {{1250, a, Motion::kSteady, kSettling}, 250, false},
      {{1300, a, Motion::kMoved, kMoving}, 0, true},
      {{1400, a, Motion::kSteady, kSettling}, 100, false},
      {{1450, a, Motion::kJump, kSettling}, 0, true},
      {{1500, a, Motion::kSteady, kSettling}, 50, false},
      {{1750, a, Motion::kSteady, kSettling, {kOverA}}, 0, true},
      {{1850, a, Motion::kSteady, kSettling}, 100, false},
      {{2050, a, Motion::kSteady, kReady}, 300, false},
      {{2150, a, Motion::kSteady, kHolding}, 400, false},
      {{2250, nudged, Motion::kMoved, kMoving}, 0, true},
      {{2350, nudged, Motion::kSteady, kLeft, {kOverA}}, 100, false},
      {{2450, nudged, Motion::kSteady, kSettling}, 200, false},
      {{2550, nudged, Motion::kSteady, kReady}, 300, false},
  };
  Fed fed(300);
  for (const auto& r : rows) {
    const std::string what = "at " + std::to_string(r.row.time);
    const Outcome out = fed.Step(r.row);
    EXPECT_EQ(out.state, r.row.expected) << what;
    EXPECT_EQ(out.steadyMs, r.steadyMs) << what;
    EXPECT_EQ(out.runRestarted, r.restarted) << what;
  }
}

TEST(TriggerStates, TheKeptFrameIsAskedOnlyWhereItCanTell) {
  // Never on a first frame, while something moves, or when the kept frame is the previous
  // one; while armed only on a steady frame with a card where ready would fire; while held on
  // any other frame, a jump of the light and a frame without a card included.
  const std::vector<bizcard_card> a = {kA};
  const std::vector<bizcard_card> none;
  Fed fed(300);
  const Row first{0, a, Motion::kFirst, kSettling};
  EXPECT_FALSE(fed.Asks(first));
  fed.Step(first);
  const Row second{100, a, Motion::kSteady, kSettling};
  EXPECT_FALSE(fed.Asks(second));  // the anchor is the previous frame
  fed.Step(second);
  EXPECT_FALSE(fed.Asks(Row{299, a, Motion::kSteady, kSettling}));  // not yet the settle time
  EXPECT_TRUE(fed.Asks(Row{300, a, Motion::kSteady, kReady}));
  EXPECT_FALSE(fed.Asks(Row{300, none, Motion::kSteady, kEmpty}));
  EXPECT_FALSE(fed.Asks(Row{300, a, Motion::kMoved, kMoving}));
  EXPECT_FALSE(fed.Asks(Row{300, a, Motion::kJump, kSettling}));
  fed.Step(Row{300, a, Motion::kSteady, kReady});
  ASSERT_FALSE(fed.memory.armed);
  EXPECT_FALSE(fed.Asks(Row{400, a, Motion::kSteady, kHolding}));  // the kept frame is ready's
  fed.Step(Row{400, a, Motion::kSteady, kHolding});
  EXPECT_TRUE(fed.Asks(Row{500, a, Motion::kSteady, kHolding}));
  EXPECT_TRUE(fed.Asks(Row{500, none, Motion::kSteady, kHolding}));
  EXPECT_TRUE(fed.Asks(Row{500, a, Motion::kJump, kHolding}));
  EXPECT_FALSE(fed.Asks(Row{500, a, Motion::kMoved, kMoving}));
}

TEST(TriggerStates, TheLocatorIsLeftOutOnlyWhileAHeldPlacementIsUnchanged) {
  const std::vector<bizcard_card> a = {kA};
  const KeptComparison still{false, nullptr, 0};
  const KeptComparison movedOverA{true, &kOverA, 1};
  Fed fed(300);
  auto needs = [&fed](const Row& row, bool asked, const KeptComparison& kept) {
    return bizcard::NeedsCards(fed.memory, fed.Seen(row), asked, kept);
  };
  const Row first{0, a, Motion::kFirst, kSettling};
  EXPECT_TRUE(needs(first, false, still));
  fed.Step(first);
  EXPECT_TRUE(needs(Row{100, a, Motion::kSteady, kSettling}, false, still));  // armed
  fed.Step(Row{300, a, Motion::kSteady, kReady});
  ASSERT_FALSE(fed.memory.armed);
  EXPECT_FALSE(needs(Row{400, a, Motion::kSteady, kHolding}, false, still));
  EXPECT_FALSE(needs(Row{400, a, Motion::kSteady, kHolding}, true, still));
  EXPECT_FALSE(needs(Row{400, a, Motion::kJump, kHolding}, true, still));
  EXPECT_TRUE(needs(Row{400, a, Motion::kMoved, kMoving}, false, still));
  EXPECT_TRUE(needs(Row{400, a, Motion::kSteady, kHolding}, true, movedOverA));
}

TEST(TriggerStates, TheCardReportedIsTheOneAddedAndThenTheOneHeld) {
  Fed fed(300);
  const std::vector<bizcard_card> a = {kA};
  const std::vector<bizcard_card> ba = {kB, kA};  // the new card need not score best
  const std::vector<bizcard_card> ab = {kA, kB};
  auto corner = [](const Outcome& out) { return out.card.corners[0].x; };
  EXPECT_EQ(corner(fed.Step({0, a, Motion::kFirst, kSettling})), kA.corners[0].x);
  EXPECT_EQ(corner(fed.Step({300, a, Motion::kSteady, kReady})), kA.corners[0].x);
  fed.Step({400, ab, Motion::kMoved, kMoving});
  const Outcome left = fed.Step({500, ab, Motion::kSteady, kLeft, {kOverB}});
  EXPECT_EQ(left.state, kLeft);
  EXPECT_FALSE(left.hasCard);
  EXPECT_EQ(corner(fed.Step({600, ab, Motion::kSteady, kSettling})), kB.corners[0].x);
  const Outcome ready = fed.Step({700, ab, Motion::kSteady, kReady});
  EXPECT_EQ(ready.state, kReady);
  EXPECT_EQ(corner(ready), kB.corners[0].x);
  // Held: the card as it was when ready fired, whatever order the locator finds them in.
  const Outcome held = fed.Step({800, ba, Motion::kSteady, kHolding});
  EXPECT_EQ(held.state, kHolding);
  EXPECT_EQ(corner(held), kB.corners[0].x);
}

TEST(TriggerStates, ACardIsTakenAwayOrAddedOnlyWhereSomethingMoved) {
  // Held A, then something moved and stopped; what moved since ready, against what the
  // locator finds now.
  const struct {
    const char* what;
    std::vector<bizcard_card> cards;
    std::vector<bizcard_rect> moved;
    bizcard_trigger_state expected;
  } cases[] = {
      {"over A, A found 1 pixel off: light or a shadow", {CardAt(101, 101)}, {kOverA}, kHolding},
      {"over A, A found 3 pixels off: nudged", {CardAt(103, 100)}, {kOverA}, kLeft},
      {"over A, A not found: taken away", {}, {kOverA}, kLeft},
      {"just inside the margin round A's box, A not found", {}, {{404, 100, 480, 260}}, kLeft},
      {"beside A, A not found: the locator's doubt", {}, {kBesideA}, kHolding},
      {"beside A, another outline of A reaching there", {CardAt(115, 100)}, {kBesideA}, kHolding},
      {"beside A, a card there", {kA, kB}, {kOverB}, kLeft},
      {"beside A, a card elsewhere: found, not laid", {kA, kB}, {kBesideA}, kHolding},
  };
  for (const auto& c : cases) {
    Fed fed(300);
    fed.Step({0, {kA}, Motion::kFirst, kSettling});
    fed.Step({300, {kA}, Motion::kSteady, kReady});
    fed.Step({400, {kA}, Motion::kMoved, kMoving});
    const Row row{500, c.cards, Motion::kSteady, c.expected, c.moved};
    ASSERT_TRUE(fed.Asks(row)) << c.what;
    EXPECT_EQ(fed.Step(row).state, c.expected) << c.what;
  }
}

TEST(TriggerStates, SamePlaceAllowsTheToleranceAndAnyCornerFirst) {
  // Every corner within the tolerance; the corner order may start anywhere (a card near 45
  // degrees may change which corner is nearest the origin).
  const bizcard_card a = CardAt(100, 100, 400);
  auto turned = [](bizcard_card c, int by) {
    bizcard_card out = c;
    for (int i = 0; i < 4; ++i) {
      out.corners[i] = c.corners[(i + by) % 4];
    }
    return out;
  };
  EXPECT_TRUE(bizcard::SamePlace(a, a, 0.0));
  EXPECT_TRUE(bizcard::SamePlace(a, turned(a, 1), 0.0));
  EXPECT_TRUE(bizcard::SamePlace(turned(a, 3), a, 0.0));
  EXPECT_TRUE(bizcard::SamePlace(a, CardAt(104, 100, 400), 4.0));
  EXPECT_FALSE(bizcard::SamePlace(a, CardAt(104.01, 100, 400), 4.0));
  EXPECT_FALSE(bizcard::SamePlace(a, CardAt(100, 100, 410), 4.0));
  // The mirror order (counter-clockwise) is never the locator's: no match.
  bizcard_card mirrored = a;
  std::swap(mirrored.corners[1], mirrored.corners[3]);
  EXPECT_FALSE(bizcard::SamePlace(a, mirrored, 0.0));
  // Telling a card held before from one added: 1 % of the longer side, never below 2 pixels.
  EXPECT_EQ(bizcard::SameCardTolerance(a, CardAt(0, 0, 300)), 4.0);
  EXPECT_EQ(bizcard::SameCardTolerance(CardAt(0, 0, 80), CardAt(0, 0, 120)), 2.0);
}

}  // namespace
