// trigger_scenes.cpp -- painted frame sequences for the capture trigger's tests
#include "trigger/trigger_scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace bizcard_trigger_test {
namespace {

// Turns scripted scenes into grey frames, runs them through a trigger and checks the answers.
// Sequences lists scenes with the states allowed for each; PaintSequence draws one frame per beat;
// the caller hands those frames as bizcard_frame records to FeedSequence, whose results go to
// ExpectStates or ExpectSameRuns. Beats, frames and results are matched by index alone, so their
// order and number must stay equal throughout. Times are not stored either: frame i is fed at i *
// frameMs, so adding or removing a beat shifts the time of those after it.
constexpr double kHandLevel = 15.0;  // darker than the desk (about 55), far darker than a card
constexpr int kHandSamples = 4;      // a side, within a pixel of the hand's outline

// Uses the ellipse equation with the outline included: with centreX 10 and radiusX 4, the point x
// = 14 level with the centre gives u = 1 and counts as inside. Both radii must be non-zero.
double Inside(const Hand& h, double x, double y) {
  const double u = (x - h.centreX) / h.radiusX;
  const double v = (y - h.centreY) / h.radiusY;
  return u * u + v * v <= 1.0 ? 1.0 : 0.0;
}

// The share of pixel (row, column) the hand covers.
double Coverage(const Hand& h, int32_t row, int32_t column) {
  double sum = 0.0;
  for (int i = 0; i < kHandSamples; ++i) {
    for (int j = 0; j < kHandSamples; ++j) {
      // Samples sit at the middles of a 4 x 4 grid, at 0.125, 0.375, 0.625 and 0.875 of the pixel,
      // which spans column to column + 1. Coverage therefore comes in steps of 1/16, and that
      // gives the hand its soft edge.
      sum += Inside(h, column + (j + 0.5) / kHandSamples, row + (i + 0.5) / kHandSamples);
    }
  }
  return sum / (kHandSamples * kHandSamples);
}

void PaintHand(const Hand& h, Grey* grey) {
  const auto W = static_cast<size_t>(grey->width);
  // The box round the ellipse gets a pixel of margin and is cut to the frame. For HandAt(320, 240,
  // 0.05, 0.85) the rows 164 to 244 become 164 to 239, and the columns -21 to 53 become 0 to 53. A
  // hand wholly outside the frame leaves an empty range, so nothing is painted.
  const int32_t top = std::max(0, static_cast<int32_t>(std::floor(h.centreY - h.radiusY)) - 1);
  const int32_t bottom =
      std::min(grey->height - 1, static_cast<int32_t>(std::ceil(h.centreY + h.radiusY)) + 1);
  const int32_t left = std::max(0, static_cast<int32_t>(std::floor(h.centreX - h.radiusX)) - 1);
  const int32_t right =
      std::min(grey->width - 1, static_cast<int32_t>(std::ceil(h.centreX + h.radiusX)) + 1);
  for (int32_t r = top; r <= bottom; ++r) {
    for (int32_t c = left; c <= right; ++c) {
      const double cover = Coverage(h, r, c);
      if (cover == 0.0) {
        continue;
      }
      uint8_t& p = grey->pixels[static_cast<size_t>(r) * W + static_cast<size_t>(c)];
      // Blends towards the hand's level by the covered share: a pixel of 200 half covered becomes
      // 200 - 92.5 = 107.5, rounded to 108. The result lies between the old value and kHandLevel,
      // so it fits a byte.
      p = static_cast<uint8_t>(std::lround(p + (kHandLevel - p) * cover));
    }
  }
}

// Where the two cards of the second-card sequence lie.
CardPlacement LeftCard(int32_t w, int32_t h) {
  // Centre, long side and turn. At 320 x 240 this card is centred at (96, 120) and RightCard at
  // (236.8, 124.8).
  return {0.3 * w, 0.5 * h, 0.32 * w, 25.0};
}
CardPlacement RightCard(int32_t w, int32_t h) {
  return {0.74 * w, 0.52 * h, 0.3 * w, -15.0};
}

Hand HandAt(int32_t w, int32_t h, double x, double y) {
  return {x * w, y * h, 0.11 * w, 0.16 * h};
}

// The copies share one scene, but PaintSequence gives each its own noise seed. A negative count
// would turn into a huge size in the cast.
std::vector<Beat> Repeat(const Shot& shot, bizcard_trigger_state state, int times) {
  return std::vector<Beat>(static_cast<size_t>(times), Beat{shot, {state}});
}

// beats must not be the vector that to points at, since a vector cannot insert a range of its own
// elements.
void Append(std::vector<Beat>* to, const std::vector<Beat>& beats) {
  to->insert(to->end(), beats.begin(), beats.end());
}

constexpr auto kEmpty = BIZCARD_TRIGGER_EMPTY;
constexpr auto kMoving = BIZCARD_TRIGGER_MOVING;
constexpr auto kSettling = BIZCARD_TRIGGER_SETTLING;
constexpr auto kReady = BIZCARD_TRIGGER_READY;
constexpr auto kHolding = BIZCARD_TRIGGER_HOLDING;
constexpr auto kLeft = BIZCARD_TRIGGER_LEFT;

// A card lying from the first frame: settling at 0, 100 and 200 ms, ready at 300.
std::vector<Beat> SettledFromTheStart(const Shot& card) {
  // The count of three holds only for frames 100 ms apart and a settle time of 300 ms; a sequence
  // with other times needs its own count.
  std::vector<Beat> beats = Repeat(card, kSettling, 3);
  beats.push_back({card, {kReady}});
  return beats;
}

}  // namespace

// dx and dy are pixels, so callers wanting a share of the frame multiply by its size themselves.
// At 320 x 240 the unshifted centre is (160, 120) and the long side 144.
CardPlacement MiddleCard(int32_t width, int32_t height, double dx, double dy, double degrees) {
  return {0.5 * width + dx, 0.5 * height + dy, 0.45 * width, degrees};
}

// The order matters: hands go over the cards, and the light comes last so that it shifts hand,
// card and desk alike.
Grey Paint(int32_t width, int32_t height, const Shot& shot, uint32_t seed) {
  Grey grey = bizcard_api_test::DrawCards(width, height, shot.cards, seed).grey;
  for (const Hand& hand : shot.hands) {
    PaintHand(hand, &grey);
  }
  if (shot.light != 0) {
    for (uint8_t& p : grey.pixels) {
      // The sum is an int, so it can be clamped before the cast; 250 + 25 would otherwise wrap to
      // 19 instead of stopping at 255.
      p = static_cast<uint8_t>(std::clamp(p + shot.light, 0, 255));
    }
  }
  return grey;
}

std::vector<Grey> PaintSequence(const Sequence& sequence) {
  std::vector<Grey> frames;
  // The seed depends on the index alone, so beats with the same shot still get different seeds,
  // while painting the sequence again uses the same ones.
  uint32_t seed = 1;
  for (const Beat& beat : sequence.beats) {
    frames.push_back(Paint(sequence.width, sequence.height, beat.shot, seed++));
  }
  return frames;
}

// Each block builds one sequence; the last number in its braces is how often ready must have fired
// by the end, and has to be kept in step with the beats.
std::vector<Sequence> Sequences(int32_t w, int32_t h) {
  const Shot desk{};
  const Shot card{{MiddleCard(w, h)}, {}, 0};
  std::vector<Sequence> all;

  {
    // Carried in by a hand, put down, the hand taken away.
    Sequence s{"laid down, settled, fired once, held", w, h, 100, 300, {}, 1};
    Append(&s.beats, Repeat(desk, kEmpty, 2));
    s.beats.push_back({{{}, {HandAt(w, h, 0.05, 0.85)}, 0}, {kMoving}});
    s.beats.push_back(
        {{{MiddleCard(w, h, -0.2 * w, 0.15 * h, 20.0)}, {HandAt(w, h, 0.2, 0.85)}, 0}, {kMoving}});
    s.beats.push_back({{{MiddleCard(w, h)}, {HandAt(w, h, 0.3, 0.9)}, 0}, {kMoving}});
    s.beats.push_back({card, {kMoving}});  // the hand has gone: the picture rests from here
    // The run began at the card's first frame without the hand, frame 5 at 500 ms, so 600 and 700
    // ms are settling and ready is due at 800.
    Append(&s.beats, Repeat(card, kSettling, 2));
    s.beats.push_back({card, {kReady}});
    Append(&s.beats, Repeat(card, kHolding, 3));
    all.push_back(s);
  }
  {
    Sequence s{"nudged after ready: left, settling, ready again", w, h, 100, 300, {}, 2};
    Append(&s.beats, SettledFromTheStart(card));
    s.beats.push_back({card, {kHolding}});
    const Shot nudged{{MiddleCard(w, h, 0.03 * w, 0.02 * h, 30.0)}, {}, 0};
    // Settling counts from the frame the card came to rest in, the one that moved.
    s.beats.push_back({nudged, {kMoving}});
    // Left takes up one frame of the settle time without restarting it: the move is at 500 ms,
    // left at 600, settling at 700 and ready at 800. That is why only one settling beat follows.
    s.beats.push_back({nudged, {kLeft}});
    s.beats.push_back({nudged, {kSettling}});
    s.beats.push_back({nudged, {kReady}});
    Append(&s.beats, Repeat(nudged, kHolding, 2));
    all.push_back(s);
  }
  {
    // The smallest move the motion measure sees, and the locator measures to within a pixel.
    Sequence s{"nudged by 3 pixels after ready: left, ready again", w, h, 100, 300, {}, 2};
    Append(&s.beats, SettledFromTheStart(card));
    // 30 degrees is MiddleCard's default turn, so only x changes, and by 3 pixels at any frame
    // size, unlike the scaled nudge above.
    const Shot nudged{{MiddleCard(w, h, 3.0, 0.0, 30.0)}, {}, 0};
    s.beats.push_back({nudged, {kMoving}});
    s.beats.push_back({nudged, {kLeft}});
    s.beats.push_back({nudged, {kSettling}});
    s.beats.push_back({nudged, {kReady}});
    Append(&s.beats, Repeat(nudged, kHolding, 2));
    all.push_back(s);
  }
  {
    Sequence s{"turned in place after ready: left, settling, ready again", w, h, 100, 300, {}, 2};
    Append(&s.beats, SettledFromTheStart(card));
    // Eight degrees more than the default turn, about an unchanged centre: a check of the centre
    // alone would miss it.
    const Shot turned{{MiddleCard(w, h, 0, 0, 38.0)}, {}, 0};
    s.beats.push_back({turned, {kMoving}});
    s.beats.push_back({turned, {kLeft}});
    s.beats.push_back({turned, {kSettling}});
    s.beats.push_back({turned, {kReady}});
    s.beats.push_back({turned, {kHolding}});
    all.push_back(s);
  }
  {
    Sequence s{"a second card laid beside the first fires again", w, h, 100, 300, {}, 2};
    const Shot one{{LeftCard(w, h)}, {}, 0};
    // The first card keeps its exact placement, so the left state below can come only from the
    // added card.
    const Shot two{{LeftCard(w, h), RightCard(w, h)}, {}, 0};
    Append(&s.beats, SettledFromTheStart(one));
    s.beats.push_back({one, {kHolding}});
    s.beats.push_back({{{LeftCard(w, h)}, {HandAt(w, h, 0.95, 0.9)}, 0}, {kMoving}});
    s.beats.push_back(
        {{{LeftCard(w, h), RightCard(w, h)}, {HandAt(w, h, 0.9, 0.9)}, 0}, {kMoving}});
    s.beats.push_back({two, {kMoving}});
    s.beats.push_back({two, {kLeft}});
    s.beats.push_back({two, {kSettling}});
    s.beats.push_back({two, {kReady}});
    Append(&s.beats, Repeat(two, kHolding, 2));
    all.push_back(s);
  }
  {
    // Over the empty desk, resting a moment, and gone: a hand is no card.
    Sequence s{"a hand hovering over the desk never fires", w, h, 100, 300, {}, 0};
    s.beats.push_back({desk, {kEmpty}});
    for (int i = 0; i < 6; ++i) {
      s.beats.push_back({{{}, {HandAt(w, h, 0.2 + 0.1 * i, 0.4 + 0.05 * (i % 3))}, 0}, {kMoving}});
    }
    // The last hovering position was (0.7, 0.5), so the hand still moves by 0.05 of the height
    // here, 12 pixels at 240, before it rests.
    const Shot resting{{}, {HandAt(w, h, 0.7, 0.45)}, 0};
    s.beats.push_back({resting, {kMoving}});
    // Four frames reach 400 ms after the last movement, past the settle time, so a hand mistaken
    // for a card would have time to fire.
    Append(&s.beats, Repeat(resting, kEmpty, 4));
    s.beats.push_back({desk, {kMoving}});
    Append(&s.beats, Repeat(desk, kEmpty, 2));
    all.push_back(s);
  }
  {
    // Over the card that fired and beside it, resting beside it, and gone.
    Sequence s{
        "a hand hovering over a card that fired does not fire it again", w, h, 100, 300, {}, 1};
    Append(&s.beats, SettledFromTheStart(card));
    const double path[][2] = {{0.15, 0.2}, {0.35, 0.3}, {0.5, 0.45}, {0.65, 0.6}, {0.85, 0.8}};
    for (const auto& at : path) {
      s.beats.push_back({{{MiddleCard(w, h)}, {HandAt(w, h, at[0], at[1])}, 0}, {kMoving}});
    }
    const Shot beside{{MiddleCard(w, h)}, {HandAt(w, h, 0.9, 0.12)}, 0};
    s.beats.push_back({beside, {kMoving}});
    // Again 400 ms of rest, long enough for a wrongly restarted placement to show up as ready.
    Append(&s.beats, Repeat(beside, kHolding, 4));
    s.beats.push_back({card, {kMoving}});
    Append(&s.beats, Repeat(card, kHolding, 4));
    all.push_back(s);
  }
  {
    // A grey level a frame from the first frame on: far past the drift tolerance in all, never
    // past it between two frames.
    Sequence s{"lighting drift neither holds back nor fires again", w, h, 100, 300, {}, 1};
    for (int i = 0; i < 14; ++i) {
      // The light stands at level i, so it has risen by 3 when ready is due at 300 ms and by 13 at
      // the end.
      const bizcard_trigger_state state = i < 3 ? kSettling : i == 3 ? kReady : kHolding;
      s.beats.push_back({{{MiddleCard(w, h)}, {}, i}, {state}});
    }
    all.push_back(s);
  }
  {
    Sequence s{"a jump of the light restarts settling, and never fires", w, h, 100, 300, {}, 1};
    const Shot lit{{MiddleCard(w, h)}, {}, 25};
    Append(&s.beats, Repeat(card, kSettling, 2));
    Append(&s.beats, Repeat(lit, kSettling, 3));  // steady again from the jump on
    // The jump came at 200 ms, so ready is due at 500 rather than at 300.
    s.beats.push_back({lit, {kReady}});
    s.beats.push_back({lit, {kHolding}});
    // The light drops back by the same 25 levels, but once the card has fired such a jump must
    // leave it holding.
    Append(&s.beats, Repeat(card, kHolding, 2));
    all.push_back(s);
  }
  {
    Sequence s{"taken away: left, then empty", w, h, 100, 300, {}, 1};
    Append(&s.beats, SettledFromTheStart(card));
    s.beats.push_back({card, {kHolding}});
    s.beats.push_back({{{MiddleCard(w, h)}, {HandAt(w, h, 0.55, 0.6)}, 0}, {kMoving}});
    s.beats.push_back(
        {{{MiddleCard(w, h, 0.3 * w, 0.2 * h, 10.0)}, {HandAt(w, h, 0.9, 0.8)}, 0}, {kMoving}});
    s.beats.push_back({desk, {kMoving}});
    // Left is given for a single frame, even with no card remaining; empty follows from the next
    // one.
    s.beats.push_back({desk, {kLeft}});
    Append(&s.beats, Repeat(desk, kEmpty, 3));
    all.push_back(s);
  }
  {
    // Half a pixel a frame at 30 frames a second: the steps may be too small to see from one
    // frame to the next, but never from where settling began. Once it rests, the card fires
    // within the settle time and the few frames it took to see the last step.
    Sequence s{"a card slid slowly never settles while it slides", w, h, 33, 300, {}, 1};
    constexpr int kSlideFrames = 30;
    for (int i = 0; i < kSlideFrames; ++i) {
      // The slide lasts about 990 ms, over three settle times, and ready is not among the allowed
      // states, so an early firing fails here.
      s.beats.push_back({{{MiddleCard(w, h, 0.5 * i, 0.25 * i)}, {}, 0}, {kSettling, kMoving}});
    }
    const Shot rest{{MiddleCard(w, h, 0.5 * kSlideFrames, 0.25 * kSlideFrames)}, {}, 0};
    s.beats.push_back({rest, {kSettling, kMoving}});
    // If settling starts at the first resting frame, 30 at 990 ms, ready is due at frame 40 (1320
    // ms). These beats end at frame 42, which leaves two frames for a late start; the fired count
    // still demands exactly one ready.
    for (int i = 0; i < 12; ++i) {
      s.beats.push_back({rest, {kSettling, kReady, kHolding}});
    }
    Append(&s.beats, Repeat(rest, kHolding, 3));
    all.push_back(s);
  }
  return all;
}

// Doubles give the buffer its alignment. The division rounds down, so one more element covers the
// remainder: with 8-byte doubles, 20 bytes take 3 elements. The trigger is still told the exact
// number of bytes asked for, not the rounded size.
Trigger::Trigger(size_t bytes) : storage_(bytes / sizeof(double) + 1) {
  trigger_.struct_size = sizeof trigger_;
  EXPECT_EQ(bizcard_trigger_start(&trigger_, storage_.data(), bytes), BIZCARD_JUDGED);
}

std::vector<uint8_t> Trigger::Bytes() const {
  // Returns a copy, so a snapshot taken before a feed can be compared with one taken after it. The
  // length is the record's work_size.
  const auto* begin = reinterpret_cast<const uint8_t*>(storage_.data());
  return std::vector<uint8_t>(begin, begin + trigger_.work_size);
}

std::vector<Fed> FeedSequence(Trigger* trigger, const Sequence& sequence,
                              const std::vector<bizcard_frame>& frames,
                              const bizcard_trigger_options* options) {
  bizcard_trigger_options o;
  bizcard_trigger_options_init(&o);
  if (options != nullptr) {
    o = *options;
  }
  // Set after the caller's options are copied, so the sequence's settle time wins over theirs.
  o.settle_ms = sequence.settleMs;
  std::vector<Fed> fed;
  for (size_t i = 0; i < frames.size(); ++i) {
    Fed f{};
    bizcard_trigger_result_init(&f.result);
    // The trigger carries its state from frame to frame, while times start at 0 in every call. The
    // index is widened first so that the product is computed in 64 bits.
    f.status = bizcard_trigger_feed(&trigger->record(), &frames[i],
                                    static_cast<int64_t>(i) * sequence.frameMs, &o, &f.result);
    fed.push_back(f);
  }
  return fed;
}

std::vector<Fed> FeedSequence(const Sequence& sequence, const std::vector<bizcard_frame>& frames) {
  // The work buffer is sized from the sequence, so the frames must have its width and height.
  Trigger trigger(bizcard_trigger_work_size(sequence.width, sequence.height));
  return FeedSequence(&trigger, sequence, frames);
}

void ExpectStates(const Sequence& sequence, const std::vector<Fed>& fed) {
  // Must come first, because the loop indexes the beats by the results' positions. A failed ASSERT
  // ends this function only, not the calling test.
  ASSERT_EQ(fed.size(), sequence.beats.size()) << sequence.name;
  for (size_t i = 0; i < fed.size(); ++i) {
    const std::string what = sequence.name + ", frame " + std::to_string(i);
    const bizcard_trigger_result& r = fed[i].result;
    ASSERT_EQ(fed[i].status, BIZCARD_JUDGED) << what;
    const std::vector<bizcard_trigger_state>& allowed = sequence.beats[i].allowed;
    EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), r.state) != allowed.end())
        << what << ": " << bizcard_trigger_state_text(r.state) << " (steady " << r.steady_ms
        << " ms, moved share " << r.moved_share << ", brightness " << r.brightness_shift << ", "
        << r.card_count << " card(s))";
    const bool carries = r.state == BIZCARD_TRIGGER_SETTLING || r.state == BIZCARD_TRIGGER_READY ||
                         r.state == BIZCARD_TRIGGER_HOLDING;
    EXPECT_EQ(r.has_card, carries ? 1 : 0) << what;
    EXPECT_EQ(r.restarted, 0) << what;
    EXPECT_GE(r.steady_ms, 0) << what;
  }
  // The count is cumulative, so the last result holds the total. The sequence needs at least one
  // beat for back() to be valid.
  EXPECT_EQ(fed.back().result.fired, sequence.fired) << sequence.name;
}

namespace {

// Comparing bits is stricter than == for zeros, as 0.0 and -0.0 differ, and looser for NaN, which
// equals itself when the bits match.
bool Same(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool SameCard(const bizcard_card& a, const bizcard_card& b) {
  for (int k = 0; k < 4; ++k) {
    // Corners are compared by index, so the same outline listed from another corner counts as
    // different.
    if (!Same(a.corners[k].x, b.corners[k].x) || !Same(a.corners[k].y, b.corners[k].y)) {
      return false;
    }
  }
  return Same(a.score, b.score) && Same(a.long_side, b.long_side) &&
         Same(a.short_side, b.short_side) && a.cut == b.cut && a.covered == b.covered;
}

}  // namespace

bool SameResult(const bizcard_trigger_result& a, const bizcard_trigger_result& b) {
  // Comparing field by field keeps padding bytes out of the answer, but a field added to the
  // record goes unchecked until it is added here.
  return a.struct_size == b.struct_size && a.status == b.status && a.state == b.state &&
         a.restarted == b.restarted && a.has_card == b.has_card && SameCard(a.card, b.card) &&
         a.card_count == b.card_count && a.steady_ms == b.steady_ms &&
         Same(a.moved_share, b.moved_share) && Same(a.brightness_shift, b.brightness_shift) &&
         a.fired == b.fired;
}

void ExpectSameRuns(const std::vector<Fed>& actual, const std::vector<Fed>& expected,
                    const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i) {
    // EXPECT lets the loop go on, so one run reports all the frames that differ.
    EXPECT_EQ(actual[i].status, expected[i].status) << what << ", frame " << i;
    EXPECT_TRUE(SameResult(actual[i].result, expected[i].result))
        << what << ", frame " << i << ": states " << actual[i].result.state << " and "
        << expected[i].result.state;
  }
}

}  // namespace bizcard_trigger_test
