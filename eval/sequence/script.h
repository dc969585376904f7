// script.h -- a sequence as it happens: items moving between key poses, the light's events,
// sampled into frames
//
// Every item has a track of key poses; between two keys it moves with an eased start and
// stop. A hand's key may hold on to a card: its pose is then in the card's own millimetres
// and follows the card, so that a hand carrying, pushing or turning a card stays on it.
// The light's events (drift, steps, a lamp, a passing shadow, noise, shake) are given in
// time too. Sample draws the frames and works out which pairs moved and which frames hold a
// settled placement.
#ifndef BIZCARD_EVAL_SEQUENCE_SCRIPT_H
#define BIZCARD_EVAL_SEQUENCE_SCRIPT_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "scene/random.h"
#include "scene/scene.h"
#include "sequence/sequence.h"

namespace bizcard_eval {

inline constexpr double kForever = 1e300;

struct Pose {
  Point centre;  // desk millimetres, or a card's own for a key held on to it
  double angle_deg = 0;
  double height_mm = 0;  // above the desk: how far its shadow falls
};

enum class Showing : uint8_t { kHidden, kFaint, kClear };

struct Key {
  double time_ms = 0;
  Pose pose;
  int on_card = -1;  // the track of the card held, or -1
};

struct Track {
  Item item;
  std::vector<Key> keys;  // in time order
};

// A placement of the cards: settled from the first frame at or after `after_ms` in which
// none of `away` (the tracks of the hand that laid it and of what it carries off) shows,
// until the last frame before `touch_ms` in which `arriving` (a card's track, or -1) does
// not show yet.
struct PlacementWindow {
  double after_ms = 0;
  std::vector<int> away;
  double touch_ms = kForever;
  int arriving = -1;
};

// The light over time, beside the base lighting of every frame.
struct LightScript {
  double drift_levels = 0;  // exposure raised linearly by this much over the sequence
  struct Step {
    double time_ms;
    double levels;
    bool gain;  // the sensor's gain (the noise grows with it), else the exposure
  };
  std::vector<Step> steps;
  struct Switch {
    double time_ms;
    bool on;
  };
  std::vector<Switch> lamp;           // the base lighting's lamp, switched on or off at these times
  double noise_double_ms = kForever;  // the noise's gain doubles from this time on
  // A shadow passing from `shade_from` to `shade_to` (frame pixels) in [shade_start, shade_end].
  bool shade = false;
  double shade_start_ms = 0;
  double shade_end_ms = 0;
  Point shade_from;
  Point shade_to;
  double shake_px = 0;  // every frame shifted within a disc of this diameter
};

class Script {
 public:
  // A camera of `width` x `height` over `desk`, its scale such that a card covers
  // `card_share` of the frame; the light even but for the usual small faults.
  Script(uint64_t seed, size_t width, size_t height, Desk desk, double card_share);

  Rng& rng() { return rng_; }
  SceneRecipe& base() { return base_; }
  LightScript& light() { return light_; }
  size_t width() const { return base_.camera.width; }
  size_t height() const { return base_.camera.height; }

  Item NewCard();
  Item NewObject(ItemKind kind);
  size_t AddTrack(const Item& item);
  Track& track(size_t index) { return tracks_[index]; }
  void AddKey(size_t track, double time_ms, Pose pose, int on_card = -1);
  size_t AddPlacement(const PlacementWindow& window) {
    placements_.push_back(window);
    return placements_.size() - 1;
  }
  PlacementWindow& placement(size_t index) { return placements_[index]; }

  // The pose of a track at a time (keys held on to a card resolved).
  Pose PoseAt(size_t track, double time_ms) const;
  Point DeskPoint(Point px) const { return Apply(to_desk_, px); }
  Point FramePoint(Point desk) const { return Apply(to_frame_, desk); }
  double PxPerMm(Point desk) const { return LocalScale(to_frame_, desk); }
  // How an item at this pose shows in the frame: clearly (lying inside it, or reaching in
  // by a pixel or more), faintly (its soft edge or its shadow only) or not at all.
  Showing Shows(const Item& item, const Pose& pose) const;
  bool InView(const Item& item, const Pose& pose) const {
    return Shows(item, pose) != Showing::kHidden;
  }
  // The item's outline (a hand's without its arm) in frame pixels.
  Quad FrameQuad(const Item& item, const Pose& pose) const;

  // A pose for a card lying inside the frame, clear of `others` (cards lying), or false.
  bool FindCardSpot(const Item& card, const std::vector<Pose>& others,
                    const std::vector<Item>& other_items, Pose* pose);
  // A lamp beside or over the frame, switched off in the base lighting, bright enough that
  // switching it on raises the frame's mean by about `levels` grey levels.
  void PlaceLamp(double levels);

  // The way a hand comes in (its angle on the desk, degrees): mostly from the frame's
  // bottom, some from the sides or the top.
  double EntryAngle();

  // The times of a hand's errand: when it takes hold of a card or starts to move it, when
  // it lets go (or the card stops), when it has left the frame; its track, or -1.
  struct Errand {
    double touch_ms = 0;
    double release_ms = 0;
    double done_ms = 0;
    int hand = -1;
  };
  // Carry `card` in from outside to `target`, starting at `start_ms`: a new hand holds it,
  // lays it down, lets go and withdraws.
  Errand CarryIn(size_t card, const Pose& target, double start_ms);
  // A hand comes for `card` (lying at its pose at `start_ms`), takes it and carries it out.
  Errand CarryOut(size_t card, double start_ms);
  // A hand comes along `push_angle_deg`, pushes `card` that way by `distance_mm` and turns
  // it by `turn_deg` over `push_ms`, and withdraws; or, without a hand, the card slides so
  // by itself (the desk bumped).
  Errand Push(size_t card, double push_angle_deg, double distance_mm, double turn_deg,
              double start_ms, double push_ms, bool with_hand);
  // A hand drifts in, wanders over `waypoints` (desk points under its fingertips) and
  // leaves the way it came. Returns the time it has left.
  double Hover(const std::vector<Point>& waypoints, double start_ms);

  // The frames at `fps` up to `duration_ms`, with the pairs' flags, placements and takes.
  std::vector<SequenceFrame> Sample(int fps, double duration_ms);

 private:
  // How far to carry the parts (items at poses) back along `way` (a unit desk vector) until
  // none of them shows.
  double DistanceOut(const std::vector<std::pair<Item, Pose>>& parts, Point way) const;
  // Where a hand holding `card` at its near edge lies, in the card's own millimetres.
  Pose HandGrip(const Item& hand, const Item& card, const Pose& card_pose, double hand_angle_deg,
                double inset_mm) const;
  // A pose held in a card's millimetres, on the desk.
  static Pose Held(const Pose& card_pose, const Pose& grip);
  // How long a hand takes over this distance.
  double MoveMs(double distance_mm);

  Rng rng_;
  uint64_t seed_;
  SceneRecipe base_;
  Homography to_frame_;
  Homography to_desk_;
  LightScript light_;
  std::vector<Track> tracks_;
  std::vector<PlacementWindow> placements_;
  std::vector<Point> edge_;  // points along the frame's edge, desk millimetres
  Quad frame_quad_;          // the frame, pixels
  double mm_per_px_ = 0;     // the coarsest anywhere in the frame
};

// Smooth start and stop, 0 to 1 over t in [0, 1].
double Ease(double t);

// The frame time of frame k at fps: round(k * 1000 / fps) milliseconds.
int64_t FrameTimeMs(size_t k, int fps);

}  // namespace bizcard_eval

#endif  // BIZCARD_EVAL_SEQUENCE_SCRIPT_H
