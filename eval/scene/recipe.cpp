// recipe.cpp -- drawing a scene's free choices from its seed: camera, tones, placements, light
#include <algorithm>
#include <cmath>

#include "scene/objects.h"
#include "scene/random.h"
#include "scene/scene.h"
#include "scene/trig.h"

namespace bizcard_eval {
namespace {

// The card every scale is measured with: 85.6 x 54 mm.
constexpr double kReferenceCardArea = 85.6 * 54.0;
// Frame pixels a card that is not cut keeps from the frame's edge.
constexpr double kInsideMarginPx = 3;
// Tries at a placement before the scene goes without it.
constexpr int kPlacementTries = 160;
// Steps of the searches for how far a cover or the frame's edge reaches into a card.
constexpr int kBisectionSteps = 24;

// Limits on the part of the frame's pixels that the reference card takes. DrawCamera turns both
// ends into scales, so low must not exceed high.
struct ShareRange {
  double low;
  double high;
};

// Kinds that must fit several cards or other things get a lower upper limit, so that the tries in
// PlaceInside have room to succeed. The return after the switch serves only a value that is none
// of the enumerators.
ShareRange CardShares(SceneKind kind) {
  switch (kind) {
    case SceneKind::kOneCard:
    case SceneKind::kEmptyDesk:
    case SceneKind::kHandOnly:
      return {kMinCardShare, kMaxCardShare};
    case SceneKind::kObjectsOnly:
    case SceneKind::kCardAmongObjects:
      return {kMinCardShare, 0.2};
    case SceneKind::kTwoCardsApart:
      return {kMinCardShare, 0.15};
    case SceneKind::kThreeCardsApart:
      return {kMinCardShare, 0.1};
    case SceneKind::kOverlappingCards:
      return {0.03, 0.15};
    case SceneKind::kHeldByFingers:
    case SceneKind::kPartlyCovered:
    case SceneKind::kWhiteOnWhite:
      return {0.04, 0.3};
    case SceneKind::kCutByEdge:
      return {0.04, 0.35};
  }
  return {kMinCardShare, kMaxCardShare};
}

struct ToneRange {
  double low;
  double high;
};

// Tones run from dark to light, on the scale where render.cpp maps a photograph's 255 to 1.
// CardTone picks its contrast against the value drawn from here.
ToneRange DeskTones(Desk desk) {
  switch (desk) {
    case Desk::kPlain:
      return {0.08, 0.9};
    case Desk::kWood:
      return {0.25, 0.65};
    case Desk::kLaminate:
      return {0.35, 0.85};
    case Desk::kCuttingMat:
      return {0.15, 0.35};
    case Desk::kMarble:
      return {0.65, 0.88};
    case Desk::kPaper:
      return {0.84, 0.93};
    case Desk::kFabric:
      return {0.12, 0.7};
    case Desk::kCork:
      return {0.42, 0.6};
  }
  return {0.3, 0.7};
}

// Decides the layer in AddObjects: flat kinds go beneath the cards without an overlap test, the
// others above with one.
bool IsFlat(ItemKind kind) {
  return kind == ItemKind::kSheetA4 || kind == ItemKind::kSheetLetter ||
         kind == ItemKind::kTextPage || kind == ItemKind::kStickyNote || kind == ItemKind::kReceipt;
}

// Turns one seed into one recipe. Each draw comes from the single stream rng_, so adding, dropping
// or moving a draw changes the choices after it for the same seed. Build appends to recipe_.items,
// so a Builder serves for one scene only.
class Builder {
 public:
  Builder(uint64_t seed, const SceneChoice& choice) : rng_(seed), choice_(choice) {
    recipe_.seed = seed;
    recipe_.kind = choice.kind;
  }

  SceneRecipe Build();
  // One card or object drawn as Build draws them, for a desk of this tone.
  Item DrawCard(double desk_tone) {
    // CardTone reads the tone from recipe_, so it has to be stored before the card is drawn.
    recipe_.desk_tone = desk_tone;
    const double paper = CardTone();
    return NewCard(paper, InkFor(paper));
  }
  Item DrawObject(ItemKind kind) { return NewObject(kind); }
  double DrawDeskTone(Desk desk) {
    const ToneRange tones = DeskTones(desk);
    return rng_.Range(tones.low, tones.high);
  }

 private:
  void DrawCamera();
  void DrawBackground();
  void DrawLighting();
  Item NewCard(double paper, double ink);
  Item NewObject(ItemKind kind);
  double CardTone();
  double InkFor(double paper);
  void SetPose(Item* item, Point centre_mm, double angle_deg);
  Quad FrameQuad(const Item& item) const;
  bool InsideFrame(const Quad& quad, double margin) const;
  bool TouchesFrame(const Quad& quad) const;
  bool PlaceInside(Item* item, const std::vector<Quad>& avoid, double gap_mm);
  bool PlaceVisible(Item* item, const std::vector<Quad>& avoid, double gap_mm);
  double HiddenShare(const std::vector<Item>& items, size_t card);
  bool PlaceCover(Item cover, size_t card, double target, double low, double high);
  bool PlaceCut(Item* card);
  void AddObjects(size_t count, const std::vector<Quad>& keep_clear);
  ItemKind PickObject(size_t index);
  Point DeskPoint(Point px) const { return Apply(to_desk_, px); }
  double FrameW() const { return static_cast<double>(choice_.width); }
  double FrameH() const { return static_cast<double>(choice_.height); }

  Rng rng_;
  // Held by reference: the caller's choice must outlive the Builder.
  const SceneChoice& choice_;
  SceneRecipe recipe_;
  // Desk millimetres to frame pixels, and the inverse below. DrawCamera sets both, and placing
  // anything before that would work with matrices that do not belong to this camera.
  Homography to_frame_;
  Homography to_desk_;
};

// Has to run first in Build, since the placements go through its matrices and the blur limits use
// its scale.
void Builder::DrawCamera() {
  Camera& camera = recipe_.camera;
  camera.width = choice_.width;
  camera.height = choice_.height;
  const ShareRange shares = CardShares(choice_.kind);
  // Uniform in scale, so that smaller cards (the harder ones) come a little more often.
  camera.px_per_mm = rng_.Range(ScaleForCardShare(camera.width, camera.height, shares.low),
                                ScaleForCardShare(camera.width, camera.height, shares.high));
  camera.rotation_deg = rng_.Range(0, 360);
  // The first draw picks a band and the second a tilt within it: 45% nearly flat, 35% from 3 to 8
  // degrees, 20% from 8 to 15. With u = 0.6 the tilt falls between 3 and 8.
  const double u = rng_.Uniform();
  camera.tilt_deg = u < 0.45 ? rng_.Range(0, 3) : u < 0.8 ? rng_.Range(3, 8) : rng_.Range(8, 15);
  camera.tilt_axis_deg = rng_.Range(0, 360);
  // The matrix is built from the finished camera, so a field changed after this line would leave
  // both matrices out of step with the recipe.
  to_frame_ = DeskToFrame(camera);
  to_desk_ = Inverse(to_frame_);
}

void Builder::DrawBackground() {
  recipe_.desk = choice_.desk;
  const ToneRange tones = DeskTones(choice_.desk);
  recipe_.desk_tone = rng_.Range(tones.low, tones.high);
  // The desk tone above is drawn in either case and replaced here when a photograph is given.
  if (!choice_.photo.empty()) {
    recipe_.background = Background::kPhoto;
    recipe_.photo = choice_.photo;
    // Fractions of the slack that the crop leaves, not pixels: PhotoPlane takes 0 as hard against
    // the left or top and 1 as hard against the right or bottom.
    recipe_.photo_crop = {rng_.Uniform(), rng_.Uniform()};
    recipe_.photo_zoom = rng_.Range(1.0, 1.8);
    recipe_.desk_tone = 0.5;  // a photograph's grey is its own
  }
}

// Reads recipe_.desk_tone, so the background must be drawn first.
double Builder::CardTone() {
  // Light cards on dark desks, dark cards on light ones, and some of each the other way.
  const double desk = recipe_.desk_tone;
  // One draw settles the branch and a second the tone. On a desk of 0.6, u = 0.3 gives a dark
  // card, u = 0.7 one between 0.85 and 0.97, and u = 0.9 a middling one.
  const double u = rng_.Uniform();
  if (desk < 0.45) {
    return u < 0.85 ? rng_.Range(0.75, 0.97) : rng_.Range(0.5, 0.65);
  }
  if (u < 0.5) {
    return rng_.Range(0.04, 0.3);
  }
  return u < 0.85 ? rng_.Range(0.85, 0.97) : rng_.Range(0.45, 0.7);
}

// Ink lies on the other side of the middle from the paper and at least 0.15 away: paper just over
// 0.5 gets ink of 0.35 at most, paper of 0.5 gets 0.65 at least.
double Builder::InkFor(double paper) {
  return paper > 0.5 ? rng_.Range(0.04, 0.35) : rng_.Range(0.65, 0.95);
}

// The card comes back without a pose; one of the Place methods has to give it one before it goes
// into the recipe.
Item Builder::NewCard(double paper, double ink) {
  Item card;
  card.kind = ItemKind::kCard;
  // The cast needs the formats to be numbered from 0 without gaps up to kCardFormatCount.
  card.format = static_cast<CardFormat>(rng_.Below(kCardFormatCount));
  card.length_mm = CardLength(card.format);
  card.width_mm = CardWidth(card.format);
  card.radius_mm = rng_.Chance(0.5) ? 0.0 : rng_.Range(0.5, 3.0);
  card.height_mm = 0.35;
  card.tone = paper;
  card.ink = ink;
  // The thresholds add up, so the shares are their differences: 15% blank, 25% logo, 15% photo,
  // 15% QR and the remaining 30% text.
  const double u = rng_.Uniform();
  card.print = u < 0.15   ? PrintKind::kBlank
               : u < 0.4  ? PrintKind::kLogo
               : u < 0.55 ? PrintKind::kPhoto
               : u < 0.7  ? PrintKind::kQr
                          : PrintKind::kText;
  card.seed = rng_.Next();
  return card;
}

// Sizes are in millimetres and the pose is left to the caller. The ink drawn before the switch is
// a default that some kinds overwrite; it is taken from the stream even then.
Item Builder::NewObject(ItemKind kind) {
  Item item;
  item.kind = kind;
  item.height_mm = KindHeight(kind);
  item.seed = rng_.Next();
  item.ink = rng_.Range(0.05, 0.3);
  switch (kind) {
    case ItemKind::kSheetA4:
    case ItemKind::kSheetLetter:
      item.length_mm = kind == ItemKind::kSheetA4 ? 297 : 279.4;
      item.width_mm = kind == ItemKind::kSheetA4 ? 210 : 215.9;
      item.tone = rng_.Range(0.82, 0.95);
      item.variant = rng_.Chance(0.4) ? 0 : 1;
      break;
    case ItemKind::kTextPage:
      item.length_mm = rng_.Range(270, 300);
      item.width_mm = rng_.Range(200, 215);
      item.tone = rng_.Range(0.78, 0.92);
      break;
    case ItemKind::kStickyNote:
      item.length_mm = 76;
      item.width_mm = 76;
      item.radius_mm = 0.5;
      item.tone = rng_.Range(0.62, 0.85);
      item.ink = rng_.Range(0.15, 0.35);
      item.variant = rng_.Chance(0.5) ? 0 : 1;
      break;
    case ItemKind::kPhone: {
      // Most phones since 2017 are 2.0 to 2.2 times as long as wide; older ones 1.8 to 1.95.
      const bool older = rng_.Chance(0.35);
      item.variant = older ? 1 : 0;
      item.width_mm = older ? rng_.Range(58, 70) : rng_.Range(68, 78);
      // Length follows from width, so the proportions hold for whichever width was drawn: 70 mm at
      // 2.1 makes 147 mm.
      item.length_mm = item.width_mm * (older ? rng_.Range(1.8, 1.95) : rng_.Range(2.0, 2.2));
      item.radius_mm = older ? rng_.Range(4, 8) : rng_.Range(7, 11);
      item.tone = rng_.Chance(0.7) ? rng_.Range(0.06, 0.2) : rng_.Range(0.55, 0.8);
      break;
    }
    case ItemKind::kBook:
      item.length_mm = rng_.Range(210, 250);
      item.width_mm = rng_.Range(140, 180);
      item.radius_mm = rng_.Range(0.5, 3);
      item.tone = rng_.Range(0.12, 0.8);
      // Opposes the cover's tone as InkFor does for cards, here with a gap of at least 0.2.
      item.ink = item.tone > 0.5 ? rng_.Range(0.05, 0.3) : rng_.Range(0.7, 0.95);
      break;
    case ItemKind::kPen:
      item.length_mm = rng_.Range(130, 150);
      item.width_mm = rng_.Range(8, 11);
      item.tone = rng_.Range(0.05, 0.8);
      break;
    case ItemKind::kHand:
    case ItemKind::kFingers:
      item.width_mm = rng_.Range(76, 92);
      // Keeps the hand's proportions at each width: 85 mm wide gives 180 mm long, 76 mm gives
      // about 161.
      item.length_mm = 180 * item.width_mm / 85;
      item.tone = rng_.Range(0.45, 0.78);
      // Two facts in one number: bit 0 is set for fingers and clear for a hand, bit 1 is an even
      // toss, so the values run from 0 to 3.
      item.variant = (kind == ItemKind::kFingers ? 1 : 0) + (rng_.Chance(0.5) ? 2 : 0);
      break;
    case ItemKind::kReceipt:
      item.width_mm = rng_.Chance(0.5) ? 80 : 57;
      item.length_mm = rng_.Range(120, 260);
      item.tone = rng_.Range(0.86, 0.95);
      item.ink = rng_.Range(0.25, 0.45);
      break;
    case ItemKind::kKeyboard:
      item.length_mm = rng_.Range(430, 460);
      item.width_mm = rng_.Range(125, 140);
      item.radius_mm = rng_.Range(5, 10);
      item.tone = rng_.Chance(0.65) ? rng_.Range(0.08, 0.22) : rng_.Range(0.7, 0.85);
      // Unlike on a book, the ink stays close to the tone: a body of 0.15 gets 0.19 to 0.27, one
      // of 0.8 gets 0.72.
      item.ink = item.tone < 0.5 ? item.tone + rng_.Range(0.04, 0.12) : item.tone - 0.08;
      break;
    case ItemKind::kNotebook:
      if (rng_.Chance(0.5)) {
        item.length_mm = 210;
        item.width_mm = 148;
      } else {
        item.length_mm = 250;
        item.width_mm = 176;
      }
      item.radius_mm = rng_.Range(2, 6);
      item.tone = rng_.Range(0.1, 0.75);
      item.ink = item.tone > 0.5 ? 0.15 : 0.6;
      item.variant = rng_.Chance(0.5) ? 0 : 1;
      break;
    case ItemKind::kCoin:
      item.length_mm = rng_.Range(16, 30);
      item.width_mm = item.length_mm;
      item.tone = rng_.Range(0.45, 0.78);
      break;
    // Cards are made by NewCard; this case leaves the size and tone at their defaults.
    case ItemKind::kCard:
      break;
  }
  return item;
}

// Writes the sine, the cosine and the angle together. Pose items through here, or the pose used
// for drawing and angle_deg can disagree.
void Builder::SetPose(Item* item, Point centre_mm, double angle_deg) {
  const SinCos turn = SinCosDegrees(angle_deg);
  item->pose.centre = centre_mm;
  item->pose.cos = turn.cos;
  item->pose.sin = turn.sin;
  // Brings the angle into 0 to 360, negative ones too: for -30 the floor is -1, which gives 330.
  item->angle_deg = angle_deg - 360.0 * std::floor(angle_deg / 360.0);
}

// A homography keeps straight edges straight, so mapping the four corners is enough to know the
// outline in the frame.
Quad Builder::FrameQuad(const Item& item) const {
  Quad quad = ItemQuad(item);
  for (Point& p : quad) {
    p = Apply(to_frame_, p);
  }
  return quad;
}

// The frame is convex, so a quad whose corners all lie inside it lies inside as a whole.
bool Builder::InsideFrame(const Quad& quad, double margin) const {
  return std::all_of(quad.begin(), quad.end(), [&](const Point& p) {
    return p.x >= margin && p.y >= margin && p.x <= FrameW() - margin && p.y <= FrameH() - margin;
  });
}

// Testing corners would not do here: a sheet larger than the frame can cover it with every corner
// outside.
bool Builder::TouchesFrame(const Quad& quad) const {
  const Quad frame{Point{0, 0}, Point{FrameW(), 0}, Point{FrameW(), FrameH()}, Point{0, FrameH()}};
  return QuadsOverlap(quad, frame);
}

// Draws poses until one fits. The frame is checked in pixels and the gap in desk millimetres, so
// the gap does not depend on the scale. On false the item keeps the pose of its last try, so the
// caller must drop it.
bool Builder::PlaceInside(Item* item, const std::vector<Quad>& avoid, double gap_mm) {
  for (int attempt = 0; attempt < kPlacementTries; ++attempt) {
    const Point px{rng_.Range(0, FrameW()), rng_.Range(0, FrameH())};
    // Large cards fit only when turned near the frame's axes: the later tries turn them so.
    double angle = rng_.Range(0, 360);
    // From try 80 on, the minus sign cancels the camera's rotation, which leaves the card within 8
    // degrees of lying along or across the frame.
    if (attempt >= kPlacementTries / 2) {
      angle = -recipe_.camera.rotation_deg + 90.0 * static_cast<double>(rng_.Below(2)) +
              rng_.Range(-8, 8);
    }
    SetPose(item, DeskPoint(px), angle);
    if (!InsideFrame(FrameQuad(*item), kInsideMarginPx)) {
      continue;
    }
    // Only the new item is grown, so the gap counts once between it and each neighbour.
    const Quad mine = Grown(ItemQuad(*item), gap_mm);
    if (std::none_of(avoid.begin(), avoid.end(),
                     [&](const Quad& other) { return QuadsOverlap(mine, other); })) {
      return true;
    }
  }
  return false;
}

// Works like PlaceInside but asks only that the item touch the frame. On false the pose is again
// that of the last try.
bool Builder::PlaceVisible(Item* item, const std::vector<Quad>& avoid, double gap_mm) {
  for (int attempt = 0; attempt < kPlacementTries; ++attempt) {
    // Large objects may lie mostly beyond the frame, small ones near it.
    const Point px{rng_.Range(-0.2, 1.2) * FrameW(), rng_.Range(-0.2, 1.2) * FrameH()};
    SetPose(item, DeskPoint(px), rng_.Range(0, 360));
    const Quad frame_quad = FrameQuad(*item);
    if (!TouchesFrame(frame_quad)) {
      continue;
    }
    Point centre;
    // The mean of the four projected corners stands for the item's middle in the frame.
    for (const Point& p : frame_quad) {
      centre = centre + p * 0.25;
    }
    // Pens, at most 150 mm long, always count as small and full sheets never do; phones and
    // receipts go either way by their drawn length.
    const bool small = item->length_mm < 160;
    if (small && (centre.x < 0 || centre.y < 0 || centre.x > FrameW() || centre.y > FrameH())) {
      continue;  // a small object shows at least half of itself
    }
    const Quad mine = Grown(ItemQuad(*item), gap_mm);
    if (std::none_of(avoid.begin(), avoid.end(),
                     [&](const Quad& other) { return QuadsOverlap(mine, other); })) {
      return true;
    }
  }
  return false;
}

// Measures with TruthOf, the function RenderScene takes its truth from, so the search aims at the
// same number the scene will report. It works on a copy and leaves recipe_ as it was.
double Builder::HiddenShare(const std::vector<Item>& items, size_t card) {
  SceneRecipe trial = recipe_;
  trial.items = items;
  const SceneTruth truth = TruthOf(trial);
  for (const CardTruth& ct : truth.cards) {
    if (ct.item == card) {
      return ct.hidden_share;
    }
  }
  // An index without a card's truth counts as not hidden, which makes the search in PlaceCover
  // push the cover further in.
  return 0;
}

// Lays `cover` over the card at recipe_.items[card], coming from a random side, as far in as
// makes about `target` of the card's outline hidden; gives up outside [low, high].
bool Builder::PlaceCover(Item cover, size_t card_index, double target, double low, double high) {
  const Item card = recipe_.items[card_index];
  const double angle = rng_.Range(0, 360);
  const SinCos dir = SinCosDegrees(angle);  // the way the cover moves in, from outside
  const Point in{dir.cos, dir.sin};
  // A hand or fingers keep their length along the way they move in; other covers are turned up to
  // 25 degrees from it.
  const bool hand = cover.kind == ItemKind::kHand || cover.kind == ItemKind::kFingers;
  const double cover_angle = hand ? angle : angle + rng_.Range(-25, 25);
  // The distance between the centres at the start. For a card of 85.6 mm and a hand of 180 mm it
  // is 0.5 * 265.6 + 10 = 142.8 mm.
  const double reach = 0.5 * (card.length_mm + cover.length_mm) + 10;
  const Point lateral{-in.y, in.x};
  // Shifts the cover sideways, across its way in, by up to 30% of the card's width, so that it
  // does not always aim at the middle.
  const Point side_shift = lateral * (rng_.Range(-0.3, 0.3) * card.width_mm);
  std::vector<Item> trial = recipe_.items;
  // Goes last because later items are drawn over earlier ones; PlaceCover's lambda moves this last
  // entry.
  trial.push_back(cover);
  auto place = [&](double t) {
    // t = 0: the cover's centre `reach` short of the card's, fully clear of it.
    SetPose(&trial.back(), card.pose.centre + side_shift - in * (reach - t), cover_angle);
    return HiddenShare(trial, card_index);
  };
  double near = 0;
  double far = reach;
  // Halves the way in, taking the hidden share to grow with t: near is kept where too little is
  // hidden, far where enough is. After 24 halvings a reach of 142.8 mm is down to about 0.00001
  // mm. If the target is not met anywhere on the way, far stays at reach.
  for (int step = 0; step < kBisectionSteps; ++step) {
    const double mid = 0.5 * (near + far);
    if (place(mid) < target) {
      near = mid;
    } else {
      far = mid;
    }
  }
  // Has to be called again even though far may have been tried: it also puts the cover at far,
  // while the last step may have left it at another mid.
  const double share = place(far);
  if (share < low || share > high) {
    return false;
  }
  if (cover.kind == ItemKind::kCard && !InsideFrame(FrameQuad(trial.back()), kInsideMarginPx)) {
    return false;  // a card laid over another is still one that the frame holds whole
  }
  // The recipe changes only on success, so after false the caller can simply try again from a new
  // side.
  recipe_.items = trial;
  return true;
}

// Slides the card across a random edge until about the target share is outside. The pose is
// written into the caller's card, which goes into the recipe only on true.
bool Builder::PlaceCut(Item* card) {
  const double target = rng_.Range(0.12, 0.45);
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Edges 0 to 3 are top, right, bottom and left. `at` is a point on the edge and `inward` the
    // unit step into the frame, both in pixels.
    const size_t edge = rng_.Below(4);
    const double along = rng_.Range(0.1, 0.9);
    const double angle = rng_.Range(0, 360);
    Point at;
    Point inward;
    switch (edge) {
      case 0:
        at = {along * FrameW(), 0};
        inward = {0, 1};
        break;
      case 1:
        at = {FrameW(), along * FrameH()};
        inward = {-1, 0};
        break;
      case 2:
        at = {along * FrameW(), FrameH()};
        inward = {0, -1};
        break;
      default:
        at = {0, along * FrameH()};
        inward = {1, 0};
        break;
    }
    // The card's length in pixels, for example 85.6 mm at 5 pixels a millimetre is 428. The search
    // moves the centre from that far outside the edge to that far inside it.
    const double span = card->length_mm * recipe_.camera.px_per_mm;
    auto outside = [&](double t) {
      SetPose(card, DeskPoint(at + inward * t), angle);
      SceneRecipe trial = recipe_;
      // With the card as the only item, its truth is the first entry and no other item can affect
      // the measure.
      trial.items = {*card};
      return TruthOf(trial).cards[0].outside_share;
    };
    double near = -span;
    double far = span;
    for (int step = 0; step < kBisectionSteps; ++step) {
      const double mid = 0.5 * (near + far);
      // The outside share falls as t grows, so the comparison runs the other way from PlaceCover:
      // near is the side with too much outside.
      if (outside(mid) > target) {
        near = mid;
      } else {
        far = mid;
      }
    }
    // Besides measuring, this call leaves the card posed at far.
    const double share = outside(far);
    // Close to a corner a second edge may cut the card as well and keep the share above the
    // target, so the accepted range is wider than the target's 0.12 to 0.45.
    if (share > 0.05 && share < 0.55) {
      return true;
    }
  }
  return false;
}

// The choice's own objects come first, in order and without a draw; past their end the kind is
// random. Hands and cards are not in the random list, so they appear as objects only when asked
// for.
ItemKind Builder::PickObject(size_t index) {
  if (index < choice_.objects.size()) {
    return choice_.objects[index];
  }
  static constexpr ItemKind kAny[] = {
      ItemKind::kSheetA4,  ItemKind::kSheetLetter, ItemKind::kStickyNote, ItemKind::kPhone,
      ItemKind::kBook,     ItemKind::kPen,         ItemKind::kTextPage,   ItemKind::kReceipt,
      ItemKind::kKeyboard, ItemKind::kNotebook,    ItemKind::kCoin,
  };
  return kAny[rng_.Below(std::size(kAny))];
}

// Never-a-card objects: flat paper may lie under the cards, anything thick keeps clear of
// them and of each other.
void Builder::AddObjects(size_t count, const std::vector<Quad>& keep_clear) {
  std::vector<Item> flats;
  std::vector<Item> thicks;
  // Starts with the cards and grows with each thick object placed. Flat paper is not entered, so
  // thick objects may stand on it.
  std::vector<Quad> taken = keep_clear;
  for (size_t i = 0; i < count; ++i) {
    Item object = NewObject(PickObject(i));
    if (IsFlat(object.kind)) {
      // An object that finds no place is left out, so the scene may hold fewer than count.
      if (PlaceVisible(&object, {}, 0)) {
        flats.push_back(object);
      }
    } else if (PlaceVisible(&object, taken, 5)) {
      taken.push_back(ItemQuad(object));
      thicks.push_back(object);
    }
  }
  // Items are drawn in list order, so the front puts paper beneath the cards and the end puts
  // thick objects on top. Inserting in front shifts the cards: an index into recipe_.items taken
  // earlier no longer fits.
  recipe_.items.insert(recipe_.items.begin(), flats.begin(), flats.end());
  recipe_.items.insert(recipe_.items.end(), thicks.begin(), thicks.end());
}

void Builder::DrawLighting() {
  Lighting& light = recipe_.lighting;
  light.shadow_deg = rng_.Range(0, 360);
  // Without effects only the shadow's direction is drawn; the fields not zeroed here keep the
  // defaults of Lighting.
  if (!choice_.effects) {
    light.vignette = 0;
    light.noise = 0;
    return;
  }
  const bool photo = recipe_.background == Background::kPhoto;
  light.level = rng_.Range(0.85, 1.05);
  light.shadow_strength = rng_.Range(0.15, 0.45);
  light.vignette = rng_.Range(0.03, 0.2);
  light.noise = rng_.Range(0.6, 1.8);
  if (rng_.Chance(0.6)) {
    light.gradient = rng_.Range(0.1, photo ? 0.25 : 0.5);
    light.gradient_deg = rng_.Range(0, 360);
  }
  const double w = FrameW();
  const double h = FrameH();
  const double diagonal = std::sqrt(w * w + h * h);
  if (rng_.Chance(0.2)) {
    light.lamp = true;
    light.lamp_at = {rng_.Range(-0.2, 1.2) * w, rng_.Range(-0.2, 1.2) * h};
    light.lamp_radius = rng_.Range(0.2, 0.6) * diagonal;
    light.lamp_gain = rng_.Range(0.2, 0.5);
  }
  // One draw picks among 12% low light, 12% overexposed and the rest ordinary. White on white has
  // no overexposed case and stays ordinary for those values.
  const double u = rng_.Uniform();
  if (u < 0.12) {  // low light: a dim frame, the sensor's noise showing
    light.level = rng_.Range(0.25, 0.45);
    light.noise = rng_.Range(3.5, 7);
  } else if (u < 0.24 && choice_.kind != SceneKind::kWhiteOnWhite) {
    // Overexposed: the light parts clip (white on white would be lost whole).
    light.gain = rng_.Range(1.2, 1.5);
    light.lamp = false;
    // Clipping takes the lighter of a card and its desk, never both: a card still shows.
    double darker = recipe_.desk_tone;
    // Looks for the darkest tone among the desk and the cards; other objects do not count.
    for (const Item& item : recipe_.items) {
      if (item.kind == ItemKind::kCard) {
        darker = std::min(darker, item.tone);
      }
    }
    // Caps the gain so that the darkest of them ends at 0.97 at most. A darkest tone of 0.8 allows
    // about 1.21; one of 0.9 allows 1.08, which is under 1.1 and so becomes no gain at all.
    light.gain = std::min(light.gain, 0.97 / darker);
    if (light.gain < 1.1) {
      light.gain = 1;
    }
  }
  // Blurs stay small against the card's short side, so that it can still be read.
  const double short_px = 54 * recipe_.camera.px_per_mm;
  if (rng_.Chance(0.12)) {
    // The inner max keeps the upper limit above the lower one at small scales. At 4 pixels a
    // millimetre the short side is 216 pixels, and the limit is 5.4.
    light.defocus_px = rng_.Range(1, std::max(1.5, 0.025 * short_px));
  }
  if (rng_.Chance(0.1)) {
    light.motion_px = rng_.Range(2, std::max(3.0, 0.04 * short_px));
    light.motion_deg = rng_.Range(0, 180);
  }
  // 0 stands for no JPEG pass: RenderScene runs one only above 0.
  light.jpeg_quality = rng_.Chance(0.15) ? 40 : 0;
  light.limited_range = rng_.Chance(0.1);
}

// Goes from camera to background, then items, then light, each step reading what the earlier ones
// stored. A card that finds no place is no error: the recipe just has fewer items, so what a scene
// holds must be read from the items and not from its kind.
SceneRecipe Builder::Build() {
  DrawCamera();
  DrawBackground();
  const SceneKind kind = choice_.kind;
  std::vector<Quad> cards_on_desk;
  // Records a placed card twice: its outline for later overlap tests and the item itself. A card
  // that fails leaves both lists untouched.
  auto add_card = [&](Item card) {
    if (PlaceInside(&card, cards_on_desk, 4)) {
      cards_on_desk.push_back(ItemQuad(card));
      recipe_.items.push_back(card);
      return true;
    }
    return false;
  };
  switch (kind) {
    case SceneKind::kOneCard:
    case SceneKind::kCardAmongObjects:
    case SceneKind::kTwoCardsApart:
    case SceneKind::kThreeCardsApart: {
      const size_t count = kind == SceneKind::kTwoCardsApart     ? 2
                           : kind == SceneKind::kThreeCardsApart ? 3
                                                                 : 1;
      for (size_t i = 0; i < count; ++i) {
        const double paper = CardTone();
        add_card(NewCard(paper, InkFor(paper)));
      }
      if (kind == SceneKind::kCardAmongObjects) {
        AddObjects(1 + rng_.Below(3), cards_on_desk);
      }
      break;
    }
    case SceneKind::kOverlappingCards: {
      const double paper = CardTone();
      add_card(NewCard(paper, InkFor(paper)));
      const size_t extra = rng_.Chance(0.35) ? 2 : 1;
      // The loop needs a card to cover: with an empty list, size() - 1 below would wrap round.
      for (size_t i = 0; i < extra && !recipe_.items.empty(); ++i) {
        // Seven in ten of the upper cards share the first one's paper tone, so only edge and
        // shadow part them from it.
        const double tone = rng_.Chance(0.7) ? paper : CardTone();
        const Item card = NewCard(tone, InkFor(tone));
        const double target = rng_.Range(0.12, 0.4);
        for (int attempt = 0; attempt < 6; ++attempt) {
          // Covers the topmost card, so a second extra lies on the first extra if that one found a
          // place. Each attempt keeps card and target and draws a new side.
          if (PlaceCover(card, recipe_.items.size() - 1, target, 0.05, 0.5)) {
            break;
          }
        }
      }
      break;
    }
    case SceneKind::kHeldByFingers:
    case SceneKind::kPartlyCovered: {
      const double paper = CardTone();
      // Without a card there is no item 0 for PlaceCover to work on.
      if (!add_card(NewCard(paper, InkFor(paper)))) {
        break;
      }
      const bool fingers = kind == SceneKind::kHeldByFingers;
      Item cover =
          NewObject(fingers                   ? ItemKind::kFingers
                    : choice_.objects.empty() ? (rng_.Chance(0.5) ? ItemKind::kHand : PickObject(0))
                                              : choice_.objects[0]);
      const double target = fingers ? rng_.Range(0.06, 0.18) : rng_.Range(0.25, 0.4);
      for (int attempt = 0; attempt < 6; ++attempt) {
        if (PlaceCover(cover, 0, target, fingers ? 0.02 : 0.12, fingers ? 0.3 : 0.55)) {
          break;
        }
      }
      break;
    }
    case SceneKind::kCutByEdge: {
      const double paper = CardTone();
      Item card = NewCard(paper, InkFor(paper));
      if (PlaceCut(&card)) {
        recipe_.items.push_back(card);
      }
      break;
    }
    case SceneKind::kWhiteOnWhite: {
      // White card stock, a little brighter or duller than the paper under it.
      const bool paper_desk =
          recipe_.background == Background::kGenerated && recipe_.desk == Desk::kPaper;
      // On a paper desk the card stays close to the desk's own tone: 0.9 gives 0.87 to 0.96.
      // Otherwise it is drawn as white by itself and the sheet below is matched to it.
      const double white = paper_desk ? std::min(0.97, recipe_.desk_tone + rng_.Range(-0.03, 0.06))
                                      : rng_.Range(0.86, 0.97);
      Item card = NewCard(white, rng_.Range(0.05, 0.35));
      if (rng_.Chance(0.4)) {
        card.print = rng_.Chance(0.5) ? PrintKind::kBlank : PrintKind::kText;
      }
      if (!add_card(card)) {
        break;
      }
      if (recipe_.background == Background::kGenerated && recipe_.desk != Desk::kPaper) {
        // White paper over the desk: a sheet under the card, the card well inside it.
        Item sheet = NewObject(choice_.objects.empty() ? ItemKind::kSheetA4 : choice_.objects[0]);
        sheet.tone = std::min(0.95, recipe_.items[0].tone + rng_.Range(-0.06, 0.03));
        sheet.variant = 0;
        const Item& placed = recipe_.items[0];
        // How far the sheet's centre may lie from the card's, with 8 mm to spare. For A4 and a
        // card of 85.6 mm this is 97.7 mm along and 54.2 mm across. The card's longer side is
        // taken off both ways, which allows for the sheet's turn.
        const double room_x = 0.5 * (sheet.length_mm - placed.length_mm) - 8;
        const double room_y = 0.5 * (sheet.width_mm - placed.length_mm) - 8;
        const Point offset{rng_.Range(-room_x, room_x), rng_.Range(-room_y, room_y)};
        SetPose(&sheet, ToDesk(placed.pose, offset), placed.angle_deg + rng_.Range(-20, 20));
        // Puts the sheet under the card. The insertion ends the life of the reference `placed`, so
        // it must come after its last use.
        recipe_.items.insert(recipe_.items.begin(), sheet);
      }
      break;
    }
    case SceneKind::kEmptyDesk:
      break;
    case SceneKind::kObjectsOnly:
      // At least as many objects as the choice names, otherwise one to four, with no cards to keep
      // clear of.
      AddObjects(std::max<size_t>(choice_.objects.size(), 1 + rng_.Below(4)), {});
      break;
    case SceneKind::kHandOnly: {
      Item hand = NewObject(ItemKind::kHand);
      // Fingertips inside the frame, the arm running out of it.
      const Point tip{rng_.Range(0.25, 0.75) * FrameW(), rng_.Range(0.25, 0.75) * FrameH()};
      const double angle = rng_.Range(0, 360);
      const SinCos dir = SinCosDegrees(angle);
      // The pose holds the centre, so it is set back from the tip by half the hand's length: 90 mm
      // for a hand of 180.
      SetPose(&hand, DeskPoint(tip) - Point{dir.cos, dir.sin} * (0.5 * hand.length_mm), angle);
      recipe_.items.push_back(hand);
      break;
    }
  }
  // Comes after the items because the overexposed case limits its gain by the cards' tones.
  DrawLighting();
  return recipe_;
}

}  // namespace

// Solves share * width * height = scale * scale * card area for the scale, leaving tilt aside. A
// share of 0.04 in a frame of 1000 x 1000 gives the root of 40000 / 4622.4, about 2.94 pixels a
// millimetre.
double ScaleForCardShare(size_t width, size_t height, double share) {
  return std::sqrt(share * static_cast<double>(width) * static_cast<double>(height) /
                   kReferenceCardArea);
}

SceneRecipe RecipeFor(uint64_t seed, const SceneChoice& choice) {
  return Builder(seed, choice).Build();
}

Item CardFor(uint64_t seed, double desk_tone) {
  // A named local, because the Builder keeps a reference to it.
  const SceneChoice any;
  return Builder(seed, any).DrawCard(desk_tone);
}

Item ObjectFor(uint64_t seed, ItemKind kind) {
  const SceneChoice any;
  return Builder(seed, any).DrawObject(kind);
}

double DeskToneFor(uint64_t seed, Desk desk) {
  const SceneChoice any;
  return Builder(seed, any).DrawDeskTone(desk);
}

SceneRecipe RecipeFor(uint64_t seed, SceneKind kind) {
  SceneChoice choice;
  choice.kind = kind;
  // The desk comes from a stream of its own, so choosing it takes nothing from the stream the
  // Builder starts from the same seed.
  Rng rng(SubSeed(seed, 7));
  choice.desk =
      kind == SceneKind::kWhiteOnWhite ? Desk::kPaper : static_cast<Desk>(rng.Below(kDeskCount));
  return RecipeFor(seed, choice);
}

}  // namespace bizcard_eval
