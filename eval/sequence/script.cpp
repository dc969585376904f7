// script.cpp -- tracks of key poses, hands that carry and push cards, sampling into frames
#include "sequence/script.h"

#include <algorithm>
#include <cmath>

#include "scene/objects.h"
#include "scene/trig.h"

namespace bizcard_eval {
namespace {

// Frame pixels between the points along the frame's edge that decide whether an item shows.
constexpr double kEdgeSampleStepPx = 2;
// An outline this close to a pixel (in pixels) still greys it, through the lens's softness;
// one reaching this far into the frame shows clearly.
constexpr double kShowsWithinPx = 2;
constexpr double kClearPx = 4;
// An item whose outline moved this many pixels has moved; less is too little to say.
constexpr double kMovedPx = 2;
// How far an item is carried back at a time when looking for where it no longer shows.
constexpr double kOutStepMm = 4;
// The search gives up here, after 1000 steps of kOutStepMm.
constexpr double kMaxOutMm = 4000;
// Cards lie this far inside the frame's edge at least, and this far from each other.
constexpr double kCardMarginPx = 12;
constexpr double kCardGapMm = 6;
// The first half of the tries turn the card freely, the second half only near the frame's axes.
constexpr int kSpotTries = 400;
// How fast hands move, millimetres a second, and how long a move takes at least.
constexpr double kMinHandSpeed = 260;
constexpr double kMaxHandSpeed = 480;
constexpr double kMinMoveMs = 320;
// A lamp's light is estimated on this many points each way; it is at most this bright.
constexpr size_t kLampGrid = 24;
// On a dark desk this cap can leave the lamp weaker than the levels asked for.
constexpr double kMaxLampGain = 1.5;

double Lerp(double a, double b, double t) {
  return a + (b - a) * t;
}

// A positive angle turns the x axis towards the y axis.
Point Rotate(Point p, double degrees) {
  const SinCos sc = SinCosDegrees(degrees);
  return {p.x * sc.cos - p.y * sc.sin, p.x * sc.sin + p.y * sc.cos};
}

Point Direction(double degrees) {
  const SinCos sc = SinCosDegrees(degrees);
  return {sc.cos, sc.sin};
}

// Puts an item at a pose, keeping its cosine, sine and angle in agreement. The angle is wrapped
// into one turn, so -30 becomes 330; key poses are left unwrapped because PoseAt interpolates
// them.
Item Posed(const Item& item, const Pose& pose) {
  Item out = item;
  const SinCos sc = SinCosDegrees(pose.angle_deg);
  out.pose.centre = pose.centre;
  out.pose.cos = sc.cos;
  out.pose.sin = sc.sin;
  out.angle_deg = pose.angle_deg - 360.0 * std::floor(pose.angle_deg / 360.0);
  out.height_mm = pose.height_mm;
  return out;
}

// Exact comparison is meant: a resting item gets the same numbers in each frame, so the slightest
// difference is real motion. Angles a full turn apart count as different.
bool SamePose(const Pose& a, const Pose& b) {
  return a.centre.x == b.centre.x && a.centre.y == b.centre.y && a.angle_deg == b.angle_deg &&
         a.height_mm == b.height_mm;
}

// A shadow's offset and its soft reach, as the renderer casts them.
struct ShadowReach {
  Point offset;
  double reach = 0;
};

// Both values grow with height: at 10 mm the shadow is offset by 3.5 mm and reaches 2.8 mm softly,
// while at 0 there is no offset and a reach of 0.3 mm.
ShadowReach ShadowOf(const Lighting& lighting, double height_mm) {
  const SinCos dir = SinCosDegrees(lighting.shadow_deg);
  const double reach = height_mm * 0.35;
  return {{dir.cos * reach, dir.sin * reach}, 0.5 * (0.6 + 0.5 * height_mm)};
}

// How far a passing shadow's disc lies from the frame: its edge's distance from the nearest
// point of the frame, pixels, negative when its half-deep edge reaches in.
double ShadeReach(const Lighting& lighting, double width, double height) {
  // A centre inside the frame is its own nearest point, which gives minus the radius. One 100
  // pixels left of the frame with a radius of 150 gives -50.
  const double x = std::clamp(lighting.shade_at.x, 0.0, width);
  const double y = std::clamp(lighting.shade_at.y, 0.0, height);
  const double dx = x - lighting.shade_at.x;
  const double dy = y - lighting.shade_at.y;
  return std::sqrt(dx * dx + dy * dy) - lighting.shade_radius;
}

}  // namespace

double Ease(double t) {
  const double u = std::clamp(t, 0.0, 1.0);
  return u * u * (3 - 2 * u);
}

// Rounds k * 1000 / fps to the nearest millisecond in whole numbers: at 30 frames a second, frames
// 1 and 2 fall at 33 and 67. Working from k keeps rounding errors from adding up. `fps` must be
// positive.
int64_t FrameTimeMs(size_t k, int fps) {
  const auto f = static_cast<int64_t>(fps);
  return (static_cast<int64_t>(k) * 2000 + f) / (2 * f);
}

// Draws the scene that the whole sequence shares and prepares the geometry for visibility tests.
// The draws follow a fixed order from one generator, so inserting one changes the rest of the
// scene for a given seed.
Script::Script(uint64_t seed, size_t width, size_t height, Desk desk, double card_share)
    : rng_(seed), seed_(seed) {
  base_.seed = seed;
  base_.kind = SceneKind::kOneCard;
  Camera& camera = base_.camera;
  camera.width = width;
  camera.height = height;
  camera.px_per_mm = ScaleForCardShare(width, height, card_share);
  camera.rotation_deg = rng_.Range(0, 360);
  camera.tilt_deg = rng_.Chance(0.6) ? rng_.Range(0, 3) : rng_.Range(3, 8);
  camera.tilt_axis_deg = rng_.Range(0, 360);
  // The camera must be complete before this: the edge points, the scale and the later conversions
  // between desk and frame rest on these two transforms.
  to_frame_ = DeskToFrame(camera);
  to_desk_ = Inverse(to_frame_);
  base_.desk = desk;
  base_.desk_tone = DeskToneFor(rng_.Next(), desk);
  Lighting& light = base_.lighting;
  light.shadow_deg = rng_.Range(0, 360);
  light.level = rng_.Range(0.85, 1.05);
  light.shadow_strength = rng_.Range(0.15, 0.45);
  light.vignette = rng_.Range(0.03, 0.2);
  light.noise = rng_.Range(0.6, 2.0);
  if (rng_.Chance(0.6)) {
    light.gradient = rng_.Range(0.1, 0.5);
    light.gradient_deg = rng_.Range(0, 360);
  }
  // The points along the frame's edge, in desk millimetres, for InView.
  const auto w = static_cast<double>(width);
  const auto h = static_cast<double>(height);
  const auto across = static_cast<size_t>(std::ceil(w / kEdgeSampleStepPx));
  const auto down = static_cast<size_t>(std::ceil(h / kEdgeSampleStepPx));
  // Both ends are included, so the corners are sampled too. The count is rounded up, which keeps
  // the spacing at or below kEdgeSampleStepPx.
  for (size_t i = 0; i <= across; ++i) {
    const double x = w * static_cast<double>(i) / static_cast<double>(across);
    edge_.push_back(DeskPoint({x, 0}));
    edge_.push_back(DeskPoint({x, h}));
  }
  for (size_t i = 0; i <= down; ++i) {
    const double y = h * static_cast<double>(i) / static_cast<double>(down);
    edge_.push_back(DeskPoint({0, y}));
    edge_.push_back(DeskPoint({w, y}));
  }
  frame_quad_ = {Point{0, 0}, Point{w, 0}, Point{w, h}, Point{0, h}};
  // The coarsest millimetres a pixel stands for anywhere in the frame.
  mm_per_px_ = 0;
  // With a tilted camera the scale varies over the frame. Taking the largest corner value makes
  // pixel margins, once in millimetres, err towards calling an item visible.
  for (const Point& corner : frame_quad_) {
    mm_per_px_ = std::max(mm_per_px_, LocalScale(to_desk_, corner));
  }
}

Item Script::NewCard() {
  return CardFor(rng_.Next(), base_.desk_tone);
}

Item Script::NewObject(ItemKind kind) {
  return ObjectFor(rng_.Next(), kind);
}

// The returned index stays good, but adding a track may move the others in memory, so references
// into `tracks_` must not be kept across this call.
size_t Script::AddTrack(const Item& item) {
  tracks_.push_back({item, {}});
  return tracks_.size() - 1;
}

// With `on_card` at 0 or more, the pose is relative to that card's track; a negative value means a
// pose on the desk.
void Script::AddKey(size_t track, double time_ms, Pose pose, int on_card) {
  std::vector<Key>& keys = tracks_[track].keys;
  // Keys come in time order; one at the same time as the last replaces it.
  if (!keys.empty() && keys.back().time_ms >= time_ms) {
    // The old time is kept: after a key at 500, one given for 300 changes the pose at 500. Times
    // therefore rise strictly, which PoseAt needs for its division.
    keys.back() = {keys.back().time_ms, pose, on_card};
    return;
  }
  keys.push_back({time_ms, pose, on_card});
}

// Before its first key a track rests at that key's pose, and after its last at that one's, so an
// item needs no keys for the time it waits.
Pose Script::PoseAt(size_t track, double time_ms) const {
  const std::vector<Key>& keys = tracks_[track].keys;
  if (keys.empty()) {
    return {};
  }
  auto resolve = [&](const Key& key) {
    if (key.on_card < 0) {
      return key.pose;
    }
    // The card is looked up at the time asked for, not at the key's time. That is how a hand
    // holding a card follows it without keys of its own for the path.
    const Pose card = PoseAt(static_cast<size_t>(key.on_card), time_ms);
    Pose out;
    out.centre = card.centre + Rotate(key.pose.centre, card.angle_deg);
    out.angle_deg = card.angle_deg + key.pose.angle_deg;
    out.height_mm = key.pose.height_mm;
    return out;
  };
  if (time_ms <= keys.front().time_ms) {
    return resolve(keys.front());
  }
  for (size_t i = 1; i < keys.size(); ++i) {
    if (time_ms < keys[i].time_ms) {
      const Key& a = keys[i - 1];
      const Key& b = keys[i];
      // Both ends are turned into desk poses before blending, so a hand can glide from a grip on a
      // card to a free pose.
      const double s = Ease((time_ms - a.time_ms) / (b.time_ms - a.time_ms));
      const Pose pa = resolve(a);
      const Pose pb = resolve(b);
      Pose out;
      out.centre = {Lerp(pa.centre.x, pb.centre.x, s), Lerp(pa.centre.y, pb.centre.y, s)};
      // Angles are blended as plain numbers: 350 to 370 turns by 20 degrees, whereas 350 to 10
      // would turn back by 340.
      out.angle_deg = Lerp(pa.angle_deg, pb.angle_deg, s);
      out.height_mm = Lerp(pa.height_mm, pb.height_mm, s);
      return out;
    }
  }
  return resolve(keys.back());
}

// Tells clear from faint so that Sample can call a change certain or doubtful. Parts inside the
// frame are tried first, then the frame's edge is tested against the outline and its shadow. The
// shadow comes from the base lighting.
Showing Script::Shows(const Item& item, const Pose& pose) const {
  const Item posed = Posed(item, pose);
  const ItemShape shape = ShapeOf(posed);
  const ShadowReach shadow = ShadowOf(base_.lighting, pose.height_mm);
  const double near = kShowsWithinPx * mm_per_px_;
  const double deep = kClearPx * mm_per_px_;
  // Lying wholly inside, or reaching over the edge by a pixel or more: clearly in view.
  for (const ShapePart& part : shape.parts) {
    if (PointInConvexQuad(frame_quad_, FramePoint(ToDesk(posed.pose, part.a)))) {
      return Showing::kClear;
    }
  }
  bool faint = false;
  for (const Point& desk : edge_) {
    // Each edge point is taken into the item's own coordinates, where a negative distance means
    // inside the outline. An outline covering a point by more than kClearPx reaches clearly into
    // the frame.
    const double inside = ShapeDistance(shape, ToLocal(posed.pose, desk));
    if (inside < -deep) {
      return Showing::kClear;
    }
    // Moving the point back by the shadow's offset is the same as moving the outline forward by
    // it, so one distance function serves both.
    faint = faint || inside < near ||
            ShapeDistance(shape, ToLocal(posed.pose, desk - shadow.offset)) < shadow.reach + near;
  }
  return faint ? Showing::kFaint : Showing::kHidden;
}

// Sample compares these corners between frames to measure movement in pixels.
Quad Script::FrameQuad(const Item& item, const Pose& pose) const {
  Quad quad = ItemQuad(Posed(item, pose));
  for (Point& p : quad) {
    p = FramePoint(p);
  }
  return quad;
}

// Tries random spots until one lies inside the margins and clear of the others. `others` and
// `other_items` must run in parallel, and `pose` is written only on success. Each try uses up
// random draws, so what is drawn next depends on how many were needed.
bool Script::FindCardSpot(const Item& card, const std::vector<Pose>& others,
                          const std::vector<Item>& other_items, Pose* pose) {
  const auto w = static_cast<double>(width());
  const auto h = static_cast<double>(height());
  for (int attempt = 0; attempt < kSpotTries; ++attempt) {
    Pose trial;
    trial.centre = DeskPoint({rng_.Range(0.15, 0.85) * w, rng_.Range(0.15, 0.85) * h});
    trial.angle_deg = rng_.Range(0, 360);
    if (attempt >= kSpotTries / 2) {
      // Large cards fit only when turned near the frame's axes.
      trial.angle_deg = -base_.camera.rotation_deg + 90.0 * static_cast<double>(rng_.Below(2)) +
                        rng_.Range(-10, 10);
    }
    trial.height_mm = KindHeight(ItemKind::kCard);
    const Item posed = Posed(card, trial);
    const Quad quad = ItemQuad(posed);
    const bool inside = std::all_of(quad.begin(), quad.end(), [&](const Point& p) {
      const Point px = FramePoint(p);
      return px.x >= kCardMarginPx && px.y >= kCardMarginPx && px.x <= w - kCardMarginPx &&
             px.y <= h - kCardMarginPx;
    });
    if (!inside) {
      continue;
    }
    // Growing one of the two outlines is enough to keep the whole gap between them.
    const Quad mine = Grown(quad, kCardGapMm);
    bool clear = true;
    for (size_t i = 0; i < others.size() && clear; ++i) {
      clear = !QuadsOverlap(mine, ItemQuad(Posed(other_items[i], others[i])));
    }
    if (clear) {
      *pose = trial;
      return true;
    }
  }
  return false;
}

// Chooses a place and size for the lamp, then solves for the gain that brightens the frame by
// about `levels` on average. The lighting and desk tone must be final by now, since the gain is
// worked out from them.
void Script::PlaceLamp(double levels) {
  Lighting& lighting = base_.lighting;
  const auto w = static_cast<double>(width());
  const auto h = static_cast<double>(height());
  // The lamp stays off in the base recipe; the switches in the light script turn it on.
  lighting.lamp = false;
  lighting.lamp_at = {rng_.Range(-0.1, 1.1) * w, rng_.Range(-0.1, 1.1) * h};
  lighting.lamp_radius = rng_.Range(0.3, 0.6) * std::sqrt(w * w + h * h);
  // The lamp's light over the frame, on a coarse grid, on a desk of the desk's grey.
  double reach = 0;
  for (size_t gy = 0; gy < kLampGrid; ++gy) {
    for (size_t gx = 0; gx < kLampGrid; ++gx) {
      const double dx = (static_cast<double>(gx) + 0.5) * w / kLampGrid - lighting.lamp_at.x;
      const double dy = (static_cast<double>(gy) + 0.5) * h / kLampGrid - lighting.lamp_at.y;
      // The light falls off as 1 / q squared: full at the lamp's centre and a quarter at one
      // radius.
      const double q = 1 + (dx * dx + dy * dy) / (lighting.lamp_radius * lighting.lamp_radius);
      reach += 1 / (q * q);
    }
  }
  reach /= static_cast<double>(kLampGrid * kLampGrid);
  // The mean rise for a lamp gain of 1. With gain and level 1, tone 0.5 and a mean reach of 0.4 it
  // is 51 levels, so 20 levels need a gain of about 0.39.
  const double per_gain = 255.0 * lighting.gain * lighting.level * base_.desk_tone * reach;
  lighting.lamp_gain = std::min(kMaxLampGain, levels / per_gain);
}

double Script::EntryAngle() {
  // Most hands come from the near side of the desk (the frame's bottom), some from the sides.
  const double u = rng_.Uniform();
  // The direction the hand points in, in the frame, where y runs down: -90 is upwards, from the
  // bottom. The shares are 45, 20, 20 and 15 in 100; the next line turns the result to the desk.
  const double frame_angle = u < 0.45 ? -90.0 : u < 0.65 ? 0.0 : u < 0.85 ? 180.0 : 90.0;
  return frame_angle - base_.camera.rotation_deg + rng_.Range(-35, 35);
}

// Carries the parts back together, against `way`, until none is in view, and returns that
// distance. It is 0 if they are hidden already and kMaxOutMm if the search runs out. Callers add
// one more step as a margin.
double Script::DistanceOut(const std::vector<std::pair<Item, Pose>>& parts, Point way) const {
  const auto steps = static_cast<int>(kMaxOutMm / kOutStepMm);
  for (int step = 0; step < steps; ++step) {
    const double s = kOutStepMm * step;
    const bool shows = std::any_of(parts.begin(), parts.end(), [&](const auto& part) {
      Pose moved = part.second;
      moved.centre = moved.centre - way * s;
      return InView(part.first, moved);
    });
    if (!shows) {
      return s;
    }
  }
  return kMaxOutMm;
}

Pose Script::HandGrip(const Item& hand, const Item& card, const Pose& card_pose,
                      double hand_angle_deg, double inset_mm) const {
  // In the card's own millimetres: the fingertips reach `inset_mm` over its near edge.
  const Point way = Direction(hand_angle_deg - card_pose.angle_deg);
  const double hx = card.length_mm * 0.5;
  const double hy = card.width_mm * 0.5;
  // The distance from the card's centre to its edge along `way`. An axis the direction barely
  // touches is ruled out by kForever, which avoids dividing by almost nothing.
  const double to_edge = std::min(std::fabs(way.x) > 1e-9 ? hx / std::fabs(way.x) : kForever,
                                  std::fabs(way.y) > 1e-9 ? hy / std::fabs(way.y) : kForever);
  // For a card 80 mm long approached along its length, the edge is 40 mm away; an inset of 12 puts
  // the tip at -28, which is 12 mm in from the side the hand comes from.
  const Point tip = way * (inset_mm - to_edge);
  Pose grip;
  grip.centre = tip - way * (hand.length_mm * 0.5);
  grip.angle_deg = hand_angle_deg - card_pose.angle_deg;
  grip.height_mm = KindHeight(hand.kind);
  return grip;
}

// Must combine card and grip just as PoseAt does for a key on a card, or the hand would jump where
// a gripped key gives way to a desk pose. The height is the grip's own, not the card's.
Pose Script::Held(const Pose& card_pose, const Pose& grip) {
  Pose out;
  out.centre = card_pose.centre + Rotate(grip.centre, card_pose.angle_deg);
  out.angle_deg = card_pose.angle_deg + grip.angle_deg;
  out.height_mm = grip.height_mm;
  return out;
}

// Short moves get the minimum time: 100 mm at 400 mm a second would take 250 ms and is raised to
// 320.
double Script::MoveMs(double distance_mm) {
  const double speed = rng_.Range(kMinHandSpeed, kMaxHandSpeed);
  return std::max(kMinMoveMs, distance_mm / speed * 1000.0);
}

// Brings a card in from outside the frame under a hand, lays it at `target` and withdraws the
// hand. The card's track gets two keys; the hand rides on it until the release and then leaves
// along the line it came by.
Script::Errand Script::CarryIn(size_t card, const Pose& target, double start_ms) {
  const Item hand = NewObject(ItemKind::kFingers);
  const double angle = EntryAngle();
  const Point way = Direction(angle);
  // This reference is good only until AddTrack below.
  const Item& card_item = tracks_[card].item;
  const Pose grip = HandGrip(hand, card_item, target, angle, rng_.Range(9, 16));
  // Carried a little above the desk, turning a little on the way down.
  Pose lifted = target;
  lifted.height_mm = rng_.Range(9, 16);
  lifted.angle_deg += rng_.Range(-12, 12);
  // Card and hand are measured together, so that neither shows at the start.
  const double in =
      DistanceOut({{card_item, lifted}, {hand, Held(lifted, grip)}}, way) + kOutStepMm;
  Pose from = lifted;
  from.centre = target.centre - way * in;
  const double laid = start_ms + MoveMs(in);
  AddKey(card, start_ms, from);
  AddKey(card, laid, target);
  Errand errand;
  const size_t hand_track = AddTrack(hand);
  errand.hand = static_cast<int>(hand_track);
  errand.touch_ms = start_ms;
  const int on = static_cast<int>(card);
  // Gripped keys at the start and at the release tie the hand to the card for the whole way in and
  // for a short rest after it is laid.
  AddKey(hand_track, start_ms, grip, on);
  const double release = laid + rng_.Range(0, 150);
  errand.release_ms = release;
  AddKey(hand_track, release, grip, on);
  const Pose held = Held(target, grip);
  const double out = DistanceOut({{hand, held}}, way) + kOutStepMm;
  Pose gone = held;
  gone.centre = held.centre - way * out;
  gone.angle_deg += rng_.Range(-8, 8);
  errand.done_ms = release + MoveMs(out);
  // This key is on the desk, not on the card, so the hand parts from the card while the card
  // stays.
  AddKey(hand_track, errand.done_ms, gone);
  return errand;
}

// The reverse of CarryIn: an empty hand arrives, grips the card where it lies at `start_ms`, and
// both leave together.
Script::Errand Script::CarryOut(size_t card, double start_ms) {
  const Item hand = NewObject(ItemKind::kFingers);
  const double angle = EntryAngle();
  const Point way = Direction(angle);
  // A copy: AddTrack below may move the tracks.
  const Item card_item = tracks_[card].item;
  const Pose lying = PoseAt(card, start_ms);
  const Pose grip = HandGrip(hand, card_item, lying, angle, rng_.Range(9, 16));
  const Pose held = Held(lying, grip);
  const double in = DistanceOut({{hand, held}}, way) + kOutStepMm;
  Pose from = held;
  from.centre = held.centre - way * in;
  from.angle_deg += rng_.Range(-8, 8);
  const size_t hand_track = AddTrack(hand);
  Errand errand;
  errand.hand = static_cast<int>(hand_track);
  AddKey(hand_track, start_ms, from);
  errand.touch_ms = start_ms + MoveMs(in);
  const int on = static_cast<int>(card);
  AddKey(hand_track, errand.touch_ms, grip, on);
  const double lift = errand.touch_ms + rng_.Range(60, 160);
  // Pins the card until the lift. Without this key it would start easing towards the exit from its
  // previous key, before the hand had touched it.
  AddKey(card, lift, lying);
  Pose lifted = lying;
  lifted.height_mm = rng_.Range(9, 16);
  lifted.angle_deg += rng_.Range(-12, 12);
  const double out =
      DistanceOut({{card_item, lifted}, {hand, Held(lifted, grip)}}, way) + kOutStepMm;
  // Moved out only now, because DistanceOut had to start from the card's place on the desk.
  lifted.centre = lying.centre - way * out;
  errand.done_ms = lift + MoveMs(out);
  // The hand does not let go within the sequence, so release and end coincide.
  errand.release_ms = errand.done_ms;
  AddKey(card, errand.done_ms, lifted);
  AddKey(hand_track, errand.done_ms, grip, on);
  return errand;
}

// Slides and turns a lying card over `push_ms`. With a hand, that time begins at the touch, after
// the approach; without one, it begins at `start_ms`. The caller can read the actual times from
// the errand.
Script::Errand Script::Push(size_t card, double push_angle_deg, double distance_mm, double turn_deg,
                            double start_ms, double push_ms, bool with_hand) {
  const Pose lying = PoseAt(card, start_ms);
  Pose pushed = lying;
  pushed.centre = lying.centre + Direction(push_angle_deg) * distance_mm;
  pushed.angle_deg += turn_deg;
  Errand errand;
  if (!with_hand) {
    errand.touch_ms = start_ms;
    errand.release_ms = start_ms + push_ms;
    errand.done_ms = errand.release_ms;
    AddKey(card, start_ms, lying);
    AddKey(card, errand.release_ms, pushed);
    return errand;
  }
  const Item hand = NewObject(ItemKind::kFingers);
  const Point way = Direction(push_angle_deg);
  // The hand points the way it pushes, so its fingertips sit just over the trailing edge.
  const Pose grip = HandGrip(hand, tracks_[card].item, lying, push_angle_deg, rng_.Range(2, 6));
  const Pose held = Held(lying, grip);
  const double in = DistanceOut({{hand, held}}, way) + kOutStepMm;
  Pose from = held;
  from.centre = held.centre - way * in;
  const size_t track = AddTrack(hand);
  errand.hand = static_cast<int>(track);
  AddKey(track, start_ms, from);
  errand.touch_ms = start_ms + MoveMs(in);
  const int on = static_cast<int>(card);
  AddKey(track, errand.touch_ms, grip, on);
  // Holds the card still while the hand approaches; the next card key then starts the slide at the
  // touch.
  AddKey(card, errand.touch_ms, lying);
  errand.release_ms = errand.touch_ms + push_ms;
  AddKey(card, errand.release_ms, pushed);
  AddKey(track, errand.release_ms, grip, on);
  const Pose after = Held(pushed, grip);
  const double out = DistanceOut({{hand, after}}, way) + kOutStepMm;
  Pose gone = after;
  gone.centre = after.centre - way * out;
  const double lingers = errand.release_ms + rng_.Range(20, 60);
  // A second gripped key keeps the hand in place for a moment, so it does not draw back in the
  // instant the card stops.
  AddKey(track, lingers, grip, on);
  errand.done_ms = lingers + MoveMs(out);
  AddKey(track, errand.done_ms, gone);
  return errand;
}

// Moves a hand over the desk with its tip passing through the waypoints, touching no card, and
// returns the time at which it is out of view. At least one waypoint is needed, since the first is
// read unconditionally.
double Script::Hover(const std::vector<Point>& waypoints, double start_ms) {
  Item hand = NewObject(ItemKind::kHand);
  const double angle = EntryAngle();
  const double height = rng_.Range(40, 90);
  auto at = [&](Point tip, double turn) {
    Pose pose;
    pose.angle_deg = angle + turn;
    pose.centre = tip - Direction(pose.angle_deg) * (hand.length_mm * 0.5);
    pose.height_mm = height;
    return pose;
  };
  const size_t track = AddTrack(hand);
  Pose first = at(waypoints.front(), 0);
  const Point way = Direction(angle);
  const double in = DistanceOut({{hand, first}}, way) + kOutStepMm;
  Pose from = first;
  from.centre = first.centre - way * in;
  AddKey(track, start_ms, from);
  double t = start_ms + MoveMs(in);
  AddKey(track, t, first);
  Pose last = first;
  for (size_t i = 1; i < waypoints.size(); ++i) {
    if (rng_.Chance(0.4)) {
      t += rng_.Range(40, 120);  // a short pause
      // Repeating the last pose at a later time makes a pause, as PoseAt blends two equal keys.
      AddKey(track, t, last);
    }
    last = at(waypoints[i], rng_.Range(-10, 10));
    t += rng_.Range(300, 650);
    AddKey(track, t, last);
  }
  // The hand withdraws along the direction it points in now, which the last waypoint may have
  // turned away from the entry angle.
  const Point back = Direction(last.angle_deg);
  const double out = DistanceOut({{hand, last}}, back) + kOutStepMm;
  Pose gone = last;
  gone.centre = last.centre - back * out;
  t += MoveMs(out);
  AddKey(track, t, gone);
  return t;
}

// Turns tracks and light events into frames in two passes. The first poses the items, applies the
// light and compares each frame with the one before; the second marks placements, which needs the
// visibility of the whole sequence.
std::vector<SequenceFrame> Script::Sample(int fps, double duration_ms) {
  std::vector<SequenceFrame> frames;
  std::vector<std::vector<bool>> shows;  // [frame][track]
  std::vector<Showing> showing_before;
  std::vector<Pose> poses_before;
  std::vector<Quad> quads_before;
  const auto w = static_cast<double>(width());
  const auto h = static_cast<double>(height());
  for (size_t k = 0;; ++k) {
    const int64_t time = FrameTimeMs(k, fps);
    // A frame falling exactly on the end is kept: at one frame a second, 1000 ms gives two.
    if (static_cast<double>(time) > duration_ms) {
      break;
    }
    const auto t = static_cast<double>(time);
    SequenceFrame frame;
    frame.time_ms = time;
    frame.recipe = base_;
    frame.recipe.frame = k + 1;
    std::vector<bool> shown(tracks_.size(), false);
    std::vector<Showing> showing(tracks_.size(), Showing::kHidden);
    std::vector<Pose> posed(tracks_.size());
    std::vector<Quad> quads(tracks_.size());
    for (size_t i = 0; i < tracks_.size(); ++i) {
      posed[i] = PoseAt(i, t);
      showing[i] = Shows(tracks_[i].item, posed[i]);
      shown[i] = showing[i] != Showing::kHidden;
      quads[i] = FrameQuad(tracks_[i].item, posed[i]);
      // Hidden items are left out of the recipe but keep their slot in the arrays, which are
      // indexed by track.
      if (shown[i]) {
        frame.recipe.items.push_back(Posed(tracks_[i].item, posed[i]));
      }
    }
    Lighting& light = frame.recipe.lighting;
    // Drift grows evenly to its full value at the end; steps are added on top and stay.
    frame.exposure_levels = light_.drift_levels * t / duration_ms;
    for (const LightScript::Step& step : light_.steps) {
      if (step.time_ms <= t) {
        (step.gain ? frame.gain_levels : frame.exposure_levels) += step.levels;
      }
    }
    // Later switches in the list override earlier ones, so they should be listed in time order.
    for (const LightScript::Switch& flip : light_.lamp) {
      if (flip.time_ms <= t) {
        light.lamp = flip.on;
      }
    }
    if (t >= light_.noise_double_ms) {
      light.noise *= 2;
    }
    if (light_.shade && t >= light_.shade_start_ms && t <= light_.shade_end_ms) {
      const double s = (t - light_.shade_start_ms) / (light_.shade_end_ms - light_.shade_start_ms);
      light.shade_at = {Lerp(light_.shade_from.x, light_.shade_to.x, s),
                        Lerp(light_.shade_from.y, light_.shade_to.y, s)};
      // The shadow is switched on while its edge is still half the soft width plus a pixel outside
      // the frame, so that its faint rim is drawn.
      light.shade = ShadeReach(light, w, h) < light.shade_soft * 0.5 + 1;
    }
    if (light_.shake_px > 0) {
      // A generator seeded by the frame's number gives the same shake whatever was drawn before.
      Rng shake(SubSeed(seed_, 500 + k));
      const double r = light_.shake_px * 0.5;
      Point shift{r, r};
      // The starting value lies outside the circle, so at least one draw is made. Redrawing until
      // inside gives shifts spread evenly over a disc of diameter `shake_px`, so two frames differ
      // by no more than that.
      while (shift.x * shift.x + shift.y * shift.y > r * r) {
        shift = {shake.Range(-r, r), shake.Range(-r, r)};
      }
      frame.recipe.camera.shift = shift;
    }
    // The first frame has nothing to be compared with, so its change flags keep their defaults.
    if (!frames.empty()) {
      for (size_t i = 0; i < tracks_.size(); ++i) {
        const Showing was = showing_before[i];
        const Showing now = showing[i];
        if (was == Showing::kHidden && now == Showing::kHidden) {
          continue;
        }
        const bool clear = was == Showing::kClear || now == Showing::kClear;
        // Coming into or going out of view is a sure change if the item was clear on the visible
        // side; a merely faint one leaves the answer open.
        if ((was == Showing::kHidden) != (now == Showing::kHidden)) {
          (clear ? frame.moved : frame.unsure) = true;
          continue;
        }
        double moved_px = 0;
        // The corner that moved furthest decides, so a turn about the centre counts as well as a
        // slide.
        for (size_t c = 0; c < 4; ++c) {
          moved_px = std::max(moved_px, Length(quads[i][c] - quads_before[i][c]));
        }
        // Anything less certain, such as a clear item that moved 1 pixel or a faint one that moved
        // 10, makes the frame unsure. An unchanged pose sets neither flag.
        if (clear && moved_px >= kMovedPx) {
          frame.moved = true;
        } else if (!SamePose(poses_before[i], posed[i])) {
          frame.unsure = true;
        }
      }
      const Lighting& old = frames.back().recipe.lighting;
      if (old.shade || light.shade) {
        // A shadow is clear once its half-deep edge reaches into the frame, in either of the two
        // frames.
        const bool clear = (old.shade && ShadeReach(old, w, h) < 0) ||
                           (light.shade && ShadeReach(light, w, h) < 0);
        const bool shifted =
            old.shade != light.shade || Length(old.shade_at - light.shade_at) >= kMovedPx;
        if (clear && shifted) {
          frame.moved = true;
        } else if (shifted || old.shade_at.x != light.shade_at.x ||
                   old.shade_at.y != light.shade_at.y) {
          frame.unsure = true;
        }
      }
      frame.lamp_switched = old.lamp != light.lamp;
    }
    frames.push_back(frame);
    shows.push_back(shown);
    showing_before = showing;
    poses_before = posed;
    quads_before = quads;
  }
  // The placements, numbered in time order.
  int number = 0;
  for (const PlacementWindow& window : placements_) {
    size_t first = 0;
    // The scene is unsettled until `after_ms` has passed and each item that must be gone is out of
    // view.
    auto unsettled = [&](size_t k) {
      return static_cast<double>(frames[k].time_ms) < window.after_ms ||
             std::any_of(window.away.begin(), window.away.end(),
                         [&](int track) { return shows[k][static_cast<size_t>(track)]; });
    };
    while (first < frames.size() && unsettled(first)) {
      ++first;
    }
    size_t end = first;
    // A placement ends before the touch or before the next arrival shows, whichever comes first.
    while (end < frames.size() && static_cast<double>(frames[end].time_ms) < window.touch_ms &&
           !(window.arriving >= 0 && shows[end][static_cast<size_t>(window.arriving)])) {
      ++end;
    }
    // A window without frames uses up no number, so the numbers have no gaps.
    if (end == first) {
      continue;
    }
    ++number;
    bool taken = false;
    for (size_t k = first; k < end; ++k) {
      frames[k].placement = number;
      // Only the first frame at least kSettleMs after the placement's first frame is marked to
      // take; a window shorter than that has none.
      if (!taken && frames[k].time_ms >= frames[first].time_ms + kSettleMs) {
        frames[k].take = true;
        taken = true;
      }
    }
  }
  return frames;
}

}  // namespace bizcard_eval
