// sequences.cpp -- the set of sequences: what happens in each family, sizes, frame rates
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scene/objects.h"
#include "scene/random.h"
#include "scene/trig.h"
#include "sequence/script.h"
#include "sequence/sequence.h"

namespace bizcard_eval {
namespace {

struct FamilyCount {
  SequenceFamily family;
  size_t count;
};

// Sequences of each family in the full set; the still scene is a family of pairs alone.
constexpr FamilyCount kFamilyCounts[] = {
    {SequenceFamily::kPlacement, 16},   {SequenceFamily::kNudge, 5},
    {SequenceFamily::kTurn, 4},         {SequenceFamily::kReplace, 4},
    {SequenceFamily::kSecondCard, 4},   {SequenceFamily::kTakeAway, 4},
    {SequenceFamily::kHover, 5},        {SequenceFamily::kLightDrift, 4},
    {SequenceFamily::kExposureStep, 5}, {SequenceFamily::kLampOn, 4},
    {SequenceFamily::kPenSlide, 3},     {SequenceFamily::kPassingShadow, 3},
    {SequenceFamily::kDarkCamera, 6},   {SequenceFamily::kCameraShake, 6},
};
// The small set: a placement, a nudge without a hand and a shaking camera.
constexpr FamilyCount kSmallFamilies[] = {
    {SequenceFamily::kPlacement, 1},
    {SequenceFamily::kNudge, 1},
    {SequenceFamily::kCameraShake, 1},
};

struct FrameSize {
  size_t width;
  size_t height;
  size_t count;  // sequences of this size in the full set; the rest are 640 x 480
};
constexpr FrameSize kLargeSizes[] = {{1280, 960, 3}, {1920, 1080, 1}};
constexpr size_t kSmallWidth = 320;
constexpr size_t kSmallHeight = 240;

constexpr int kFrameRates[] = {10, 12, 15, 20, 25, 30};
constexpr size_t kMinFrames = 20;
constexpr size_t kMaxFrames = 60;
// Frames take room: sequences keep to fewer frames where they can, large ones fewer still.
constexpr size_t kMaxUsualFrames = 30;
constexpr size_t kMaxLargeFrames = 24;
constexpr size_t kLargePixels = size_t{1280} * 960;

// A person takes the picture 300 ms after the card settles; every placement lies at least
// this long, so that its take comes with a few frames of holding after it.
// Tries at a sequence whose cards find no room before it goes without.
constexpr uint64_t kRetries = 3;
constexpr double kMinRestMs = 700;
constexpr double kMaxRestMs = 1000;

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A sequence in the making: its script, the placement lying open, a note of what happens.
class Maker {
 public:
  Maker(uint64_t seed, size_t width, size_t height, Desk desk, double card_share)
      : script_(seed, width, height, desk, card_share) {}

  Script& script() { return script_; }
  Rng& rng() { return script_.rng(); }
  void Note(const std::string& text) { note_ += (note_.empty() ? "" : "; ") + text; }
  const std::string& note() const { return note_; }

  // Cards keep clear of this item at this pose.
  void KeepClearOf(const Item& item, const Pose& pose) {
    clear_of_items_.push_back(item);
    clear_of_.push_back(pose);
  }

  // A card lying from the start; with `settled`, a placement from the first frame. Its
  // track, or -1 when no spot is free.
  int LayCard(bool settled = true) {
    const Item card = script_.NewCard();
    Pose pose;
    if (!script_.FindCardSpot(card, clear_of_, clear_of_items_, &pose)) {
      return -1;
    }
    const size_t track = script_.AddTrack(card);
    script_.AddKey(track, 0, pose);
    KeepClearOf(card, pose);
    if (settled) {
      OpenPlacement({});
    }
    return static_cast<int>(track);
  }

  // A card brought in by a hand from `start_ms`, settled once the hand has gone; the
  // placement lying open ends when it shows. *track is the card's, -1 when no spot is free.
  Script::Errand BringCard(double start_ms, int* track) {
    const Item card = script_.NewCard();
    Pose pose;
    *track = -1;
    if (!script_.FindCardSpot(card, clear_of_, clear_of_items_, &pose)) {
      return {};
    }
    *track = static_cast<int>(script_.AddTrack(card));
    const Script::Errand errand = script_.CarryIn(static_cast<size_t>(*track), pose, start_ms);
    KeepClearOf(card, pose);
    if (open_ >= 0) {
      script_.placement(static_cast<size_t>(open_)).arriving = *track;
    }
    PlacementWindow window;
    window.after_ms = errand.release_ms;
    window.away = {errand.hand};
    OpenPlacement(window);
    return errand;
  }

  void OpenPlacement(const PlacementWindow& window) {
    open_ = static_cast<int>(script_.AddPlacement(window));
  }
  // The placement lying open ends: a card of it is touched at `touch_ms`.
  void EndPlacement(double touch_ms) {
    if (open_ >= 0) {
      script_.placement(static_cast<size_t>(open_)).touch_ms = touch_ms;
      open_ = -1;
    }
  }

  // A time by which a placement settled at `settled_ms` has been taken and held a while.
  double AfterTake(double settled_ms) { return settled_ms + rng().Range(kMinRestMs, kMaxRestMs); }

 private:
  Script script_;
  std::string note_;
  std::vector<Item> clear_of_items_;
  std::vector<Pose> clear_of_;
  int open_ = -1;
};

// Each family's script; returns the sequence's length in milliseconds, 0 when it could not
// be made (no room for a card).
double Placement(Maker& m, size_t variant) {
  int card = -1;
  const double start = m.rng().Range(150, 500);
  const Script::Errand errand = m.BringCard(start, &card);
  if (card < 0) {
    return 0;
  }
  m.Note(variant % 2 == 0 ? "a card laid" : "a card laid, the hand from another side");
  return m.AfterTake(errand.done_ms);
}

double NudgeOrTurn(Maker& m, size_t variant, bool turn) {
  const int card = m.LayCard();
  if (card < 0) {
    return 0;
  }
  Script& s = m.script();
  const bool hand = variant % 2 == 0;
  const double at = m.AfterTake(0);
  const Pose lying = s.PoseAt(static_cast<size_t>(card), at);
  double distance = 0;
  double degrees = 0;
  if (turn) {
    degrees = m.rng().Range(3, 10) * (m.rng().Chance(0.5) ? 1 : -1);
    m.Note("turned " + Fixed(degrees, 1) + " degrees" + (hand ? " by a hand" : " by a bump"));
  } else {
    const double px = m.rng().Range(3, 10);
    distance = px / s.PxPerMm(lying.centre);
    m.Note("pushed " + Fixed(px, 1) + " px" + (hand ? " by a hand" : " by a bump"));
  }
  const double push_ms = hand ? m.rng().Range(150, 320) : m.rng().Range(60, 200);
  const Script::Errand errand = s.Push(static_cast<size_t>(card), m.rng().Range(0, 360), distance,
                                       degrees, at, push_ms, hand);
  m.EndPlacement(errand.touch_ms);
  PlacementWindow again;
  again.after_ms = errand.release_ms;
  if (errand.hand >= 0) {
    again.away = {errand.hand};
  }
  m.OpenPlacement(again);
  return m.AfterTake(errand.done_ms);
}

double Replace(Maker& m) {
  const int card = m.LayCard();
  if (card < 0) {
    return 0;
  }
  Script& s = m.script();
  const Script::Errand out = s.CarryOut(static_cast<size_t>(card), m.AfterTake(0));
  m.EndPlacement(out.touch_ms);
  int second = -1;
  const Script::Errand in = m.BringCard(out.done_ms + m.rng().Range(150, 600), &second);
  if (second < 0) {
    return 0;
  }
  m.Note("a card taken away, another laid");
  return m.AfterTake(in.done_ms);
}

double SecondCard(Maker& m) {
  if (m.LayCard() < 0) {
    return 0;
  }
  int second = -1;
  const Script::Errand in = m.BringCard(m.AfterTake(0), &second);
  if (second < 0) {
    return 0;
  }
  m.Note("a second card laid beside the first");
  return m.AfterTake(in.done_ms);
}

double TakeAway(Maker& m, size_t variant) {
  const bool two = variant >= 3;
  const int first = m.LayCard();
  const int second = two ? m.LayCard(false) : -1;
  if (first < 0 || (two && second < 0)) {
    return 0;
  }
  Script& s = m.script();
  const Script::Errand out = s.CarryOut(static_cast<size_t>(first), m.AfterTake(0));
  m.EndPlacement(out.touch_ms);
  if (!two) {
    m.Note("the card taken away");
    return out.done_ms + m.rng().Range(600, 1100);
  }
  // The other card lies alone a while: a placement of its own, then it goes too.
  PlacementWindow alone;
  alone.after_ms = out.touch_ms;
  alone.away = {out.hand, first};
  m.OpenPlacement(alone);
  const Script::Errand last = s.CarryOut(static_cast<size_t>(second), m.AfterTake(out.done_ms));
  m.EndPlacement(last.touch_ms);
  m.Note("two cards taken away, one after the other");
  return last.done_ms + m.rng().Range(600, 1000);
}

// Points of the frame in its middle part, as desk points.
std::vector<Point> Wander(Maker& m, size_t count, int over_card) {
  Script& s = m.script();
  const auto w = static_cast<double>(s.width());
  const auto h = static_cast<double>(s.height());
  std::vector<Point> points;
  for (size_t i = 0; i < count; ++i) {
    points.push_back(s.DeskPoint({m.rng().Range(0.2, 0.8) * w, m.rng().Range(0.2, 0.8) * h}));
  }
  if (over_card >= 0) {
    points[m.rng().Below(count)] = s.PoseAt(static_cast<size_t>(over_card), 0).centre;
  }
  return points;
}

double Hover(Maker& m, size_t variant) {
  const bool card = variant % 2 == 1;
  const int track = card ? m.LayCard() : -1;
  if (card && track < 0) {
    return 0;
  }
  double t = card ? m.AfterTake(0) : m.rng().Range(200, 600);
  const size_t passes = variant >= 4 ? 2 : 1;
  for (size_t pass = 0; pass < passes; ++pass) {
    t = m.script().Hover(Wander(m, 2 + m.rng().Below(3), track), t) + m.rng().Range(150, 500);
  }
  m.Note(std::string(passes == 2 ? "two hands hover" : "a hand hovers") +
         (card ? " over a lying card" : " over the empty desk"));
  return t + m.rng().Range(300, 700);
}

double LightDrift(Maker& m, size_t variant) {
  double end = 0;
  if (variant % 3 == 2) {
    int card = -1;
    const Script::Errand in = m.BringCard(m.rng().Range(200, 600), &card);
    if (card < 0) {
      return 0;
    }
    end = m.AfterTake(in.done_ms) + m.rng().Range(0, 800);
    m.Note("a card laid");
  } else {
    if (m.LayCard() < 0) {
      return 0;
    }
    end = m.rng().Range(2000, 3500);
  }
  m.script().light().drift_levels = m.rng().Range(1, 5);
  m.Note("the light up " + Fixed(m.script().light().drift_levels, 1) + " levels over the sequence");
  return end;
}

double ExposureStep(Maker& m, size_t variant) {
  const bool empty = variant == 5;
  if (!empty && m.LayCard() < 0) {
    return 0;
  }
  LightScript& light = m.script().light();
  const bool gain = variant % 2 == 1;
  double t = empty ? m.rng().Range(500, 900) : m.AfterTake(0);
  const double levels = m.rng().Range(10, 25) * (m.rng().Chance(0.7) ? 1 : -1);
  light.steps.push_back({t, levels, gain});
  m.Note(std::string(gain ? "the gain" : "the exposure") + " steps " + Fixed(levels, 1) +
         " levels");
  if (m.rng().Chance(0.4)) {
    t += m.rng().Range(600, 1200);
    const double back = -levels * std::max(10 / std::fabs(levels), m.rng().Range(0.6, 1.0));
    light.steps.push_back({t, back, gain});
    m.Note("and back " + Fixed(back, 1));
  }
  return t + m.rng().Range(600, 1000);
}

double LampOn(Maker& m, size_t variant) {
  const bool empty = variant == 3;
  if (!empty && m.LayCard() < 0) {
    return 0;
  }
  Script& s = m.script();
  s.PlaceLamp(m.rng().Range(14, 35));
  double t = empty ? m.rng().Range(500, 900) : m.AfterTake(0);
  s.light().lamp.push_back({t, true});
  m.Note("a lamp switched on");
  if (m.rng().Chance(0.4)) {
    t += m.rng().Range(700, 1200);
    s.light().lamp.push_back({t, false});
    m.Note("and off");
  }
  return t + m.rng().Range(600, 1000);
}

double PenSlide(Maker& m, size_t variant) {
  Script& s = m.script();
  const auto w = static_cast<double>(s.width());
  const auto h = static_cast<double>(s.height());
  // A pen lying along one edge of the frame, partly beyond it.
  const size_t edge = m.rng().Below(4);
  const double along = m.rng().Range(0.25, 0.75);
  const double inset = m.rng().Range(0.01, 0.06) * std::min(w, h);
  const Point px = edge == 0   ? Point{along * w, inset}
                   : edge == 1 ? Point{w - inset, along * h}
                   : edge == 2 ? Point{along * w, h - inset}
                               : Point{inset, along * h};
  const double frame_angle = edge % 2 == 0 ? 0.0 : 90.0;
  Item pen = s.NewObject(ItemKind::kPen);
  Pose lying;
  lying.centre = s.DeskPoint(px);
  lying.angle_deg = frame_angle - s.base().camera.rotation_deg + m.rng().Range(-12, 12);
  lying.height_mm = KindHeight(ItemKind::kPen);
  const size_t pen_track = s.AddTrack(pen);
  s.AddKey(pen_track, 0, lying);
  const bool card = variant % 2 == 0;
  const double slide_mm = m.rng().Range(20, 60) * (m.rng().Chance(0.5) ? 1 : -1);
  const SinCos dir = SinCosDegrees(lying.angle_deg);
  Pose slid = lying;
  slid.centre = lying.centre + Point{dir.cos, dir.sin} * slide_mm;
  m.KeepClearOf(pen, lying);
  m.KeepClearOf(pen, slid);
  if (card && m.LayCard() < 0) {
    return 0;
  }
  double t = card ? m.AfterTake(0) : m.rng().Range(400, 800);
  s.AddKey(pen_track, t, lying);
  t += m.rng().Range(300, 900);
  s.AddKey(pen_track, t, slid);
  m.Note("a pen slides " + Fixed(std::fabs(slide_mm), 0) + " mm at the frame's edge" +
         (card ? ", a card lying" : ""));
  return t + m.rng().Range(600, 1000);
}

double PassingShadow(Maker& m, size_t variant) {
  const bool card = variant != 3;
  if (card && m.LayCard() < 0) {
    return 0;
  }
  Script& s = m.script();
  LightScript& light = s.light();
  const auto w = static_cast<double>(s.width());
  const auto h = static_cast<double>(s.height());
  const double diagonal = std::sqrt(w * w + h * h);
  Lighting& lighting = s.base().lighting;
  lighting.shade_radius = m.rng().Range(0.3, 0.6) * diagonal;
  lighting.shade_soft = m.rng().Range(0.3, 0.6) * lighting.shade_radius;
  lighting.shade_depth = m.rng().Range(0.15, 0.35);
  // Straight across the frame, from beyond one side to beyond the other.
  const SinCos dir = SinCosDegrees(m.rng().Range(0, 360));
  const double reach = 0.5 * diagonal + lighting.shade_radius + lighting.shade_soft + 2;
  const Point centre{w * 0.5, h * 0.5};
  const Point way{dir.cos, dir.sin};
  const Point side = Point{-dir.sin, dir.cos} * (m.rng().Range(-0.3, 0.3) * diagonal);
  light.shade = true;
  light.shade_from = centre + side - way * reach;
  light.shade_to = centre + side + way * reach;
  light.shade_start_ms = card ? m.AfterTake(0) : m.rng().Range(300, 700);
  light.shade_end_ms = light.shade_start_ms + m.rng().Range(700, 1600);
  m.Note(std::string("a shadow passes") + (card ? " over a lying card" : ""));
  return light.shade_end_ms + m.rng().Range(500, 900);
}

double DarkCamera(Maker& m, size_t variant) {
  Script& s = m.script();
  Lighting& lighting = s.base().lighting;
  lighting.level = m.rng().Range(0.2, 0.38);
  lighting.gradient = 0;
  const bool doubles = variant == 1 || variant == 2 || variant == 3;
  // The noise's sigma at the desk's grey, from 3 to 8 levels (half that when it doubles).
  const double sigma = doubles ? m.rng().Range(2.5, 4) : m.rng().Range(4, 8);
  const double signal = lighting.level * s.base().desk_tone;
  lighting.noise = sigma / std::sqrt((0.15 + signal) / 0.65);
  m.Note("low light, noise sigma " + Fixed(sigma, 1));
  double end = 0;
  switch (variant) {
    case 0:
    case 3: {
      int card = -1;
      const Script::Errand in = m.BringCard(m.rng().Range(200, 600), &card);
      if (card < 0) {
        return 0;
      }
      m.Note("a card laid");
      end = m.AfterTake(in.done_ms);
      if (variant == 3) {
        s.light().noise_double_ms = end;
        end += m.rng().Range(800, 1200);
      }
      break;
    }
    case 1:
    case 5:
      if (m.LayCard() < 0) {
        return 0;
      }
      end = m.AfterTake(0);
      if (variant == 1) {
        s.light().noise_double_ms = end;
      }
      end += m.rng().Range(1000, 2000);
      break;
    case 2:
      s.light().noise_double_ms = m.rng().Range(1000, 1600);
      end = s.light().noise_double_ms + m.rng().Range(1000, 1600);
      m.Note("the empty desk");
      break;
    default: {
      const int card = m.LayCard();
      if (card < 0) {
        return 0;
      }
      end = s.Hover(Wander(m, 3, card), m.AfterTake(0)) + m.rng().Range(400, 800);
      m.Note("a hand hovers over a lying card");
      break;
    }
  }
  if (doubles) {
    m.Note("the noise's gain doubles");
  }
  return end;
}

double CameraShake(Maker& m, size_t variant) {
  LightScript& light = m.script().light();
  light.shake_px = variant % 2 == 0 ? m.rng().Range(0.15, 0.6) : m.rng().Range(0.7, 1.0);
  m.Note("the picture jitters within " + Fixed(light.shake_px, 2) + " px");
  if (variant >= 4) {
    int card = -1;
    const Script::Errand in = m.BringCard(m.rng().Range(200, 600), &card);
    if (card < 0) {
      return 0;
    }
    m.Note("a card laid");
    return m.AfterTake(in.done_ms);
  }
  if (m.LayCard() < 0) {
    return 0;
  }
  m.Note("a card lying");
  return m.rng().Range(1500, 3200);
}

double MakeFamily(Maker& m, SequenceFamily family, size_t variant) {
  switch (family) {
    case SequenceFamily::kPlacement:
      return Placement(m, variant);
    case SequenceFamily::kNudge:
      return NudgeOrTurn(m, variant, false);
    case SequenceFamily::kTurn:
      return NudgeOrTurn(m, variant, true);
    case SequenceFamily::kReplace:
      return Replace(m);
    case SequenceFamily::kSecondCard:
      return SecondCard(m);
    case SequenceFamily::kTakeAway:
      return TakeAway(m, variant);
    case SequenceFamily::kHover:
      return Hover(m, variant);
    case SequenceFamily::kLightDrift:
      return LightDrift(m, variant);
    case SequenceFamily::kExposureStep:
      return ExposureStep(m, variant);
    case SequenceFamily::kLampOn:
      return LampOn(m, variant);
    case SequenceFamily::kPenSlide:
      return PenSlide(m, variant);
    case SequenceFamily::kPassingShadow:
      return PassingShadow(m, variant);
    case SequenceFamily::kDarkCamera:
      return DarkCamera(m, variant);
    case SequenceFamily::kCameraShake:
      return CameraShake(m, variant);
    case SequenceFamily::kStillScene:
      break;
  }
  return 0;
}

// A frame rate at which the sequence has kMinFrames to `most` frames, the fastest that
// fits with `fastest`; the slowest when none does.
int PickFrameRate(Rng& rng, double duration_ms, size_t most, bool fastest) {
  std::vector<int> fits;
  for (int fps : kFrameRates) {
    const auto frames = static_cast<size_t>(duration_ms * fps / 1000.0) + 1;
    if (frames >= kMinFrames && frames <= most) {
      fits.push_back(fps);
    }
  }
  if (fits.empty()) {
    return kFrameRates[0];
  }
  return fastest ? fits.back() : fits[rng.Below(fits.size())];
}

// One sequence of these families is filmed as fast as a webcam goes, where it fits in
// kMaxFrames: the motion between two frames is then small.
bool FilmedFast(SequenceFamily family, size_t variant) {
  return variant == 1 &&
         (family == SequenceFamily::kPlacement || family == SequenceFamily::kNudge ||
          family == SequenceFamily::kHover || family == SequenceFamily::kDarkCamera ||
          family == SequenceFamily::kCameraShake || family == SequenceFamily::kLightDrift);
}

}  // namespace

std::vector<SequencePlan> PlanSequences(uint64_t base_seed, bool small) {
  std::vector<SequencePlan> plans;
  std::vector<std::pair<SequenceFamily, size_t>> list;  // family and variant
  const FamilyCount* counts = small ? kSmallFamilies : kFamilyCounts;
  const size_t families = small ? std::size(kSmallFamilies) : std::size(kFamilyCounts);
  for (size_t f = 0; f < families; ++f) {
    for (size_t v = 0; v < counts[f].count; ++v) {
      list.emplace_back(counts[f].family, small ? 1 : v);
    }
  }
  // Large frames go to sequences drawn by a shuffle of their own.
  std::vector<size_t> sizes(list.size(), 0);  // 0: the usual size, else 1 + kLargeSizes index
  if (!small) {
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); ++i) {
      order[i] = i;
    }
    Rng shuffle(SubSeed(base_seed, 1));
    for (size_t i = order.size(); i > 1; --i) {
      std::swap(order[i - 1], order[shuffle.Below(i)]);
    }
    size_t next = 0;
    for (size_t s = 0; s < std::size(kLargeSizes); ++s) {
      for (size_t n = 0; n < kLargeSizes[s].count && next < order.size(); ++n) {
        sizes[order[next++]] = s + 1;
      }
    }
  }
  // Each family's variants take the desks in a shuffled order of their own, so that none
  // lands on one desk more than its share.
  std::vector<std::vector<Desk>> desks(kSequenceFamilyCount);
  for (size_t f = 0; f < kSequenceFamilyCount; ++f) {
    Rng shuffle(SubSeed(base_seed, 100 + f));
    for (size_t d = 0; d < kDeskCount; ++d) {
      desks[f].push_back(static_cast<Desk>(d));
    }
    for (size_t i = kDeskCount; i > 1; --i) {
      std::swap(desks[f][i - 1], desks[f][shuffle.Below(i)]);
    }
  }
  std::vector<size_t> per_family(kSequenceFamilyCount, 0);
  for (size_t index = 0; index < list.size(); ++index) {
    const auto [family, variant] = list[index];
    const uint64_t seed = SubSeed(base_seed, 1000 + index);
    Rng choices(SubSeed(seed, 1));
    size_t width = small ? kSmallWidth : 640;
    size_t height = small ? kSmallHeight : 480;
    if (sizes[index] > 0) {
      width = kLargeSizes[sizes[index] - 1].width;
      height = kLargeSizes[sizes[index] - 1].height;
    }
    // The placements cover every desk twice in order.
    const Desk desk = family == SequenceFamily::kPlacement && !small
                          ? static_cast<Desk>(variant % kDeskCount)
                          : desks[static_cast<size_t>(family)][variant % kDeskCount];
    const bool two_cards =
        family == SequenceFamily::kSecondCard || family == SequenceFamily::kTakeAway;
    double share = two_cards ? choices.Range(0.03, 0.12) : choices.Range(0.04, 0.2);
    // A desk too crowded for its cards is tried again with smaller ones.
    Maker maker(seed, width, height, desk, share);
    double duration = MakeFamily(maker, family, variant);
    for (uint64_t retry = 1; duration <= 0 && retry <= kRetries; ++retry) {
      share *= 0.6;
      maker = Maker(SubSeed(seed, 1 + retry), width, height, desk, share);
      duration = MakeFamily(maker, family, variant);
    }
    SequencePlan plan;
    plan.index = index;
    plan.family = family;
    plan.desk = desk;
    const size_t number = per_family[static_cast<size_t>(family)]++;
    char name[64];
    std::snprintf(name, sizeof name, "%s-%02zu", SequenceFamilyName(family), number);
    plan.name = name;
    plan.note = maker.note();
    if (duration <= 0) {
      plan.note = "no room for its cards";
      plans.push_back(plan);
      continue;
    }
    const bool large = width * height >= kLargePixels;
    const bool fast = !small && !large && FilmedFast(family, variant);
    const size_t most = fast ? kMaxFrames : large ? kMaxLargeFrames : kMaxUsualFrames;
    plan.fps = PickFrameRate(choices, duration, most, fast);
    plan.frames = maker.script().Sample(plan.fps, duration);
    if (plan.frames.size() > kMaxFrames) {
      plan.frames.resize(kMaxFrames);
    }
    plans.push_back(plan);
  }
  return plans;
}

}  // namespace bizcard_eval
