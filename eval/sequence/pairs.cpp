// pairs.cpp -- pairs of frames for the motion measure: one desk, one change between them
#include <cmath>
#include <cstdio>

#include "scene/objects.h"
#include "scene/random.h"
#include "scene/trig.h"
#include "sequence/script.h"
#include "sequence/sequence.h"

namespace bizcard_eval {
namespace {

// Plans pairs of frames in which one scripted change happens between the first and the second.
// PlanPairs lists the changes, gives each its own seed and Script, and lets MakePair write the
// keys and light events. Sampling that script at 0 and 1000 ms then yields the two frames, so
// whatever is timed at kPairMs shows in the second one only. Camera jitter is the exception, being
// added to the second frame after sampling. A pair whose card finds no spot stays in the plan with
// `made` unset.
enum class Change : uint8_t {
  kNoise,
  kJitterPixel,
  kJitterSubPixel,
  kDrift2,
  kDrift5,
  kGain,
  kNoiseDoubled,
  kDarkNoise,
  kCardPlaced,
  kMoved10,
  kMoved3,
  kTurned5,
  kCardRemoved,
  kHandEntering,
  kPenSliding,
  kShadow,
  kLampOn,
};

// One row of the full plan: how many pairs a change gets, and the family and words they are
// reported under.
struct PairCount {
  Change change;
  SequenceFamily family;
  const char* what;
  size_t count;
};

constexpr PairCount kPairCounts[] = {
    {Change::kNoise, SequenceFamily::kStillScene, "noise", 20},
    {Change::kJitterPixel, SequenceFamily::kCameraShake, "jitter 1 px", 10},
    {Change::kJitterSubPixel, SequenceFamily::kCameraShake, "jitter sub-pixel", 10},
    {Change::kDrift2, SequenceFamily::kLightDrift, "drift +2", 10},
    {Change::kDrift5, SequenceFamily::kLightDrift, "drift +5", 10},
    {Change::kGain, SequenceFamily::kExposureStep, "gain", 12},
    {Change::kNoiseDoubled, SequenceFamily::kDarkCamera, "noise doubled", 12},
    {Change::kDarkNoise, SequenceFamily::kDarkCamera, "dark noise", 8},
    {Change::kCardPlaced, SequenceFamily::kPlacement, "card placed", 14},
    {Change::kMoved10, SequenceFamily::kNudge, "moved 10 px", 12},
    {Change::kMoved3, SequenceFamily::kNudge, "moved 3 px", 12},
    {Change::kTurned5, SequenceFamily::kTurn, "turned 5 degrees", 12},
    {Change::kCardRemoved, SequenceFamily::kTakeAway, "card removed", 12},
    {Change::kHandEntering, SequenceFamily::kHover, "hand entering", 14},
    {Change::kPenSliding, SequenceFamily::kPenSlide, "pen sliding", 10},
    {Change::kShadow, SequenceFamily::kPassingShadow, "shadow", 10},
    {Change::kLampOn, SequenceFamily::kLampOn, "lamp on", 10},
};
// The short plan makes one pair of each of these, at 320 by 240.
constexpr Change kSmallPairs[] = {Change::kNoise, Change::kMoved3, Change::kJitterPixel,
                                  Change::kLampOn};

// The two frames of a pair are taken this far apart; nothing eases in between that matters.
constexpr double kPairMs = 1000;
// Far enough from the frame that nothing there shows.
constexpr double kAwayMm = 100000;

// The fallback to the first row keeps the reference valid; a change without a row would be
// reported as noise of a still scene.
const PairCount& CountOf(Change change) {
  for (const PairCount& c : kPairCounts) {
    if (c.change == change) {
      return c;
    }
  }
  return kPairCounts[0];
}

// Turns the light down and stores a noise value from which `sigma` follows at the desk's
// brightness. The divisor is 1 where level times tone is 0.5. With level 0.3 and tone 0.5 it is
// sqrt(0.30 / 0.65), about 0.68, so a sigma of 4 is stored as about 5.9. The level must be drawn
// before the noise is worked out.
void DarkLight(Script& s, Rng& rng, double sigma) {
  Lighting& lighting = s.base().lighting;
  lighting.level = rng.Range(0.2, 0.38);
  lighting.gradient = 0;
  lighting.noise = sigma / std::sqrt((0.15 + lighting.level * s.base().desk_tone) / 0.65);
}

// A card lying in the frame from `from_ms` to `to_ms`, away from the desk otherwise; its
// track, or -1.
int CardBetween(Script& s, double from_ms, double to_ms, Pose* pose) {
  const Item card = s.NewCard();
  // The spot is sought before the track is added, so a failure leaves no track without keys
  // behind.
  if (!s.FindCardSpot(card, {}, {}, pose)) {
    return -1;
  }
  const size_t track = s.AddTrack(card);
  Pose away = *pose;
  away.centre = pose->centre + Point{kAwayMm, kAwayMm};
  // Only the two sampled moments matter. From 0 to kPairMs the card lies in both frames; from
  // kPairMs to kPairMs it is away in the first; from 0 to 0 it is away in the second.
  s.AddKey(track, 0, from_ms > 0 ? away : *pose);
  s.AddKey(track, kPairMs, to_ms < kPairMs ? away : *pose);
  return static_cast<int>(track);
}

// Writes the change into the script and its description into `note`; false means that a card was
// needed and no spot was found. The caller passes the script's own generator, so the draws here
// interleave with those of NewCard and FindCardSpot, and reordering them changes the scenes a seed
// gives.
bool MakePair(Change change, Script& s, Rng& rng, std::string* note) {
  const auto w = static_cast<double>(s.width());
  const auto h = static_cast<double>(s.height());
  LightScript& light = s.light();
  Pose pose;
  char text[96];
  switch (change) {
    case Change::kNoise: {
      s.base().lighting.noise = rng.Range(0.6, 4);
      std::snprintf(text, sizeof text, "noise %.1f", s.base().lighting.noise);
      *note = text;
      // About seven pairs in ten get a card. The short circuit means that no spot is sought, and
      // no failure possible, for the others.
      return !rng.Chance(0.7) || CardBetween(s, 0, kPairMs, &pose) >= 0;
    }
    case Change::kJitterPixel:
    case Change::kJitterSubPixel:
    case Change::kDrift2:
    case Change::kDrift5:
    case Change::kGain:
      *note = "a card lying";
      if (change == Change::kDrift2 || change == Change::kDrift5) {
        // Sample applies a step once its time is reached, so one at kPairMs changes the second
        // frame alone.
        light.steps.push_back({kPairMs, change == Change::kDrift2 ? 2.0 : 5.0, false});
      } else if (change == Change::kGain) {
        const bool gain = rng.Chance(0.5);
        const double levels = rng.Range(10, 25) * (rng.Chance(0.7) ? 1 : -1);
        light.steps.push_back({kPairMs, levels, gain});
        std::snprintf(text, sizeof text, "%s %+.1f levels", gain ? "gain" : "exposure", levels);
        *note = text;
      }
      return CardBetween(s, 0, kPairMs, &pose) >= 0;
    case Change::kNoiseDoubled:
    case Change::kDarkNoise: {
      const double sigma = change == Change::kDarkNoise ? rng.Range(4, 8) : rng.Range(2.5, 4);
      DarkLight(s, rng, sigma);
      if (change == Change::kNoiseDoubled) {
        // The first frame keeps the sigma drawn above, and the second gets twice the noise.
        light.noise_double_ms = kPairMs;
      }
      std::snprintf(text, sizeof text, "low light, noise sigma %.1f", sigma);
      *note = text;
      return !rng.Chance(0.6) || CardBetween(s, 0, kPairMs, &pose) >= 0;
    }
    case Change::kCardPlaced:
      *note = "a card appears";
      return CardBetween(s, kPairMs, kPairMs, &pose) >= 0;
    case Change::kCardRemoved:
      *note = "a card goes";
      return CardBetween(s, 0, 0, &pose) >= 0;
    case Change::kMoved10:
    case Change::kMoved3:
    case Change::kTurned5: {
      const int card = CardBetween(s, 0, kPairMs, &pose);
      if (card < 0) {
        return false;
      }
      Pose moved = pose;
      if (change == Change::kTurned5) {
        moved.angle_deg += rng.Chance(0.5) ? 5 : -5;
        *note = "turned about its centre";
      } else {
        // The shift is wanted in pixels but keys are in millimetres, so it is divided by the scale
        // at the card's centre: at 4 pixels per millimetre, 10 pixels become 2.5 mm.
        const double px = change == Change::kMoved10 ? 10 : 3;
        const SinCos dir = SinCosDegrees(rng.Range(0, 360));
        moved.centre = pose.centre + Point{dir.cos, dir.sin} * (px / s.PxPerMm(pose.centre));
        *note = "moved without a hand";
      }
      // CardBetween has already set a key at kPairMs. AddKey replaces a key at the same time, so
      // the card ends at `moved`.
      s.AddKey(static_cast<size_t>(card), kPairMs, moved);
      return true;
    }
    case Change::kHandEntering: {
      const bool card = rng.Chance(0.5);
      if (card && CardBetween(s, 0, kPairMs, &pose) < 0) {
        return false;
      }
      const Item hand = s.NewObject(rng.Chance(0.5) ? ItemKind::kHand : ItemKind::kFingers);
      const size_t track = s.AddTrack(hand);
      Pose in;
      in.angle_deg = s.EntryAngle();
      const SinCos dir = SinCosDegrees(in.angle_deg);
      const Point tip = s.DeskPoint({rng.Range(0.15, 0.85) * w, rng.Range(0.15, 0.85) * h});
      // A pose holds the item's centre, so the hand is set back by half its length to bring its
      // tip to the chosen point.
      in.centre = tip - Point{dir.cos, dir.sin} * (hand.length_mm * 0.5);
      in.height_mm = rng.Range(20, 60);
      Pose away = in;
      away.centre = in.centre + Point{kAwayMm, kAwayMm};
      s.AddKey(track, 0, away);
      s.AddKey(track, kPairMs, in);
      *note = card ? "over a lying card" : "over the empty desk";
      return true;
    }
    case Change::kPenSliding: {
      const size_t edge = rng.Below(4);
      const double along = rng.Range(0.25, 0.75);
      const double inset = rng.Range(0.01, 0.06) * std::min(w, h);
      // Edges 0 to 3 are top, right, bottom and left. In a frame 480 pixels high the pen's centre
      // lies 4.8 to 28.8 pixels inside the chosen one.
      const Point px = edge == 0   ? Point{along * w, inset}
                       : edge == 1 ? Point{w - inset, along * h}
                       : edge == 2 ? Point{along * w, h - inset}
                                   : Point{inset, along * h};
      const Item pen = s.NewObject(ItemKind::kPen);
      Pose lying;
      lying.centre = s.DeskPoint(px);
      // Taking off the camera's rotation turns an angle in the frame into one on the desk, so the
      // pen lies within about 12 degrees of its edge's direction.
      lying.angle_deg =
          (edge % 2 == 0 ? 0.0 : 90.0) - s.base().camera.rotation_deg + rng.Range(-12, 12);
      lying.height_mm = KindHeight(ItemKind::kPen);
      const SinCos dir = SinCosDegrees(lying.angle_deg);
      // The slide runs along the pen's own axis, either way.
      const double slide = rng.Range(10, 40) * (rng.Chance(0.5) ? 1 : -1);
      Pose slid = lying;
      slid.centre = lying.centre + Point{dir.cos, dir.sin} * slide;
      const size_t track = s.AddTrack(pen);
      s.AddKey(track, 0, lying);
      s.AddKey(track, kPairMs, slid);
      std::snprintf(text, sizeof text, "slid %.0f mm", std::fabs(slide));
      *note = text;
      return true;
    }
    case Change::kShadow: {
      const bool card = rng.Chance(0.7);
      if (card && CardBetween(s, 0, kPairMs, &pose) < 0) {
        return false;
      }
      Lighting& lighting = s.base().lighting;
      const double diagonal = std::sqrt(w * w + h * h);
      lighting.shade_radius = rng.Range(0.3, 0.6) * diagonal;
      lighting.shade_soft = rng.Range(0.3, 0.6) * lighting.shade_radius;
      lighting.shade_depth = rng.Range(0.15, 0.35);
      light.shade = true;
      // The window holds the frame at 1000 ms but not the one at 0. It is one millisecond long and
      // not zero because Sample divides by its length; both ends share one place, so the shadow
      // does not travel.
      light.shade_start_ms = kPairMs - 1;
      light.shade_end_ms = kPairMs;
      light.shade_from = {rng.Range(-0.2, 1.2) * w, rng.Range(-0.2, 1.2) * h};
      light.shade_to = light.shade_from;
      *note = card ? "over a lying card" : "over the empty desk";
      return true;
    }
    case Change::kLampOn: {
      const bool card = rng.Chance(0.7);
      if (card && CardBetween(s, 0, kPairMs, &pose) < 0) {
        return false;
      }
      // PlaceLamp sets the lamp up but leaves it off; the switch below lights it for the second
      // frame.
      s.PlaceLamp(rng.Range(14, 35));
      light.lamp.push_back({kPairMs, true});
      *note = card ? "over a lying card" : "over the empty desk";
      return true;
    }
  }
  return false;
}

}  // namespace

// The full plan has 198 pairs, in the order of the table.
std::vector<PairPlan> PlanPairs(uint64_t base_seed, bool small) {
  std::vector<Change> list;
  if (small) {
    list.assign(std::begin(kSmallPairs), std::end(kSmallPairs));
  } else {
    for (const PairCount& c : kPairCounts) {
      list.insert(list.end(), c.count, c.change);
    }
  }
  std::vector<PairPlan> pairs;
  for (size_t index = 0; index < list.size(); ++index) {
    const Change change = list[index];
    // The seed depends on the place in the list, so changing a count or the order of rows gives
    // the pairs after it other scenes.
    const uint64_t seed = SubSeed(base_seed, 5000 + index);
    // Size, desk, card share and jitter come from a generator apart from the script's, so draws
    // made in MakePair do not disturb them.
    Rng choices(SubSeed(seed, 1));
    size_t width = small ? 320 : 640;
    size_t height = small ? 240 : 480;
    // Drawn for small plans too, which keeps the later draws in step. In a full plan a tenth of
    // the pairs are 1920 by 1080 and 15 in 100 are 1280 by 960, on average.
    const double u = choices.Uniform();
    if (!small && u < 0.1) {
      width = 1920;
      height = 1080;
    } else if (!small && u < 0.25) {
      width = 1280;
      height = 960;
    }
    const auto desk = static_cast<Desk>(choices.Below(kDeskCount));
    Script script(seed, width, height, desk, choices.Range(0.04, 0.2));
    PairPlan pair;
    pair.index = index;
    pair.family = CountOf(change).family;
    pair.what = CountOf(change).what;
    std::string note;
    if (MakePair(change, script, script.rng(), &note)) {
      // One frame a second over kPairMs gives times 0 and 1000; the next, 2000, is past the end.
      // So there are exactly two frames to index.
      const std::vector<SequenceFrame> frames = script.Sample(1, kPairMs);
      pair.made = true;
      pair.before = frames[0];
      pair.after = frames[1];
      // The shift is set on the finished recipe, after Sample has judged movement, so it does not
      // mark the pair as moved.
      if (change == Change::kJitterPixel || change == Change::kJitterSubPixel) {
        const double px = change == Change::kJitterPixel ? 1.0 : choices.Range(0.2, 0.7);
        const SinCos dir = SinCosDegrees(choices.Range(0, 360));
        pair.after.recipe.camera.shift = {dir.cos * px, dir.sin * px};
        char text[48];
        std::snprintf(text, sizeof text, "; shifted %.2f px", px);
        note += text;
      }
    }
    pair.what += note.empty() ? "" : ": " + note;
    // Pairs that could not be made are kept as well, so `index` stays the position in the list.
    pairs.push_back(pair);
  }
  return pairs;
}

}  // namespace bizcard_eval
