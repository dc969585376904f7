// scene.h -- labelled desk scenes for the card locator's evaluation: recipe, render, truth
//
// A scene is a recipe: a frame size, a camera (pixels per millimetre, turn, keystone), a
// desk or a photograph behind, the objects lying on it (cards among them) in the order
// they are stacked, and the lighting and camera effects. RenderScene turns a recipe into an
// 8-bit grey frame and the truth about its cards; the same recipe gives the same bytes on
// every machine (integer arithmetic, IEEE double + - * / and sqrt, the generator's own
// random numbers and sine), except the pixels of a photograph, which are its decoder's.
//
//   SceneRecipe recipe = RecipeFor(seed, SceneKind::kOneCard);   // 640 x 480, any desk
//   GreyImage image;
//   SceneTruth truth;
//   std::string reason;
//   if (!RenderScene(recipe, &image, &truth, &reason)) { ... reason ... }
//   truth.cards[0].corners  -- frame pixels, clockwise, from the corner nearest (0, 0)
//
// The evaluation set itself is PlanScenes's list (plan.h), rendered by bizcard_scenes.
#ifndef BIZCARD_EVAL_SCENE_SCENE_H
#define BIZCARD_EVAL_SCENE_SCENE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/geometry.h"

namespace bizcard_eval {

// What a scene shows, as far as cards go.
enum class SceneKind : uint8_t {
  kOneCard,           // one card alone on the desk
  kCardAmongObjects,  // one card with never-a-card objects around it
  kTwoCardsApart,
  kThreeCardsApart,
  kOverlappingCards,  // two or three cards, one partly over another
  kHeldByFingers,     // a card held at an edge, fingers over it
  kPartlyCovered,     // about a third of a card under a hand or an object
  kCutByEdge,         // a card running out of the frame
  kWhiteOnWhite,      // a white card on white paper
  kEmptyDesk,         // no card, nothing on the desk
  kObjectsOnly,       // no card: never-a-card objects
  kHandOnly,          // no card: a hand alone
};
inline constexpr size_t kSceneKindCount = 12;
const char* SceneKindName(SceneKind kind);
// Whether scenes of this kind hold a card.
bool KindHasCards(SceneKind kind);

enum class Desk : uint8_t {
  kPlain,
  kWood,
  kLaminate,
  kCuttingMat,
  kMarble,
  kPaper,
  kFabric,
  kCork
};
inline constexpr size_t kDeskCount = 8;
const char* DeskName(Desk desk);  // the family names of split.tsv

// Everything that can lie on the desk. The never-a-card kinds are split.tsv's object
// families; fingers belong to the hand family.
enum class ItemKind : uint8_t {
  kCard,
  kSheetA4,
  kSheetLetter,
  kStickyNote,
  kPhone,
  kBook,
  kPen,
  kTextPage,
  kHand,
  kFingers,
  kReceipt,
  kKeyboard,
  kNotebook,
  kCoin,
};
inline constexpr size_t kItemKindCount = 14;
const char* ItemKindName(ItemKind kind);
// The object family of split.tsv, or nullptr for a card.
const char* ItemFamily(ItemKind kind);

// The common card formats, in millimetres.
enum class CardFormat : uint8_t { k86x54, k85x55, k89x51, k91x55 };
inline constexpr size_t kCardFormatCount = 4;
const char* CardFormatName(CardFormat format);  // "85.6x54", ...
double CardLength(CardFormat format);           // the long side, mm
double CardWidth(CardFormat format);            // the short side, mm

enum class PrintKind : uint8_t { kBlank, kLogo, kPhoto, kQr, kText };
inline constexpr size_t kPrintKindCount = 5;
const char* PrintKindName(PrintKind kind);

// One object as laid on the desk. Its own frame: x along `length`, y along `width`, the
// origin at its centre.
struct Item {
  ItemKind kind = ItemKind::kCard;
  Placement pose;
  double angle_deg = 0;    // the turn in `pose`, for the record
  double length_mm = 0;    // along its own x
  double width_mm = 0;     // along its own y
  double radius_mm = 0;    // corner rounding
  double height_mm = 0.3;  // above the desk: how far and how soft its shadow falls
  double tone = 0.9;       // the surface's grey, 0 black to 1 white
  double ink = 0.1;        // the print's grey
  int variant = 0;         // a kind's own choice: blank or printed sheet, phone face, ...
  uint64_t seed = 0;       // its print and texture
  CardFormat format = CardFormat::k86x54;  // cards only
  PrintKind print = PrintKind::kBlank;     // cards only
};

// The camera: the desk point under the frame's centre is the desk's origin.
struct Camera {
  size_t width = 640;
  size_t height = 480;
  double px_per_mm = 3;     // at the frame's centre
  double rotation_deg = 0;  // the desk's turn in the frame
  double tilt_deg = 0;      // keystone: the camera's tilt from looking straight down
  double tilt_axis_deg = 0;
  Point shift;  // the whole picture moved by this many frame pixels: a shaking camera
};

enum class Background : uint8_t { kGenerated, kPhoto };

// Light and the camera's faults, applied in this order after the objects are drawn.
struct Lighting {
  double level = 1.0;       // the light's overall level
  double gradient = 0;      // the level's change across the frame's diagonal, a share
  double gradient_deg = 0;  // towards where it brightens
  double vignette = 0.1;    // darkening at the corners, a share
  bool lamp = false;        // a lamp's bright spot
  Point lamp_at;            // frame pixels
  double lamp_radius = 0;   // pixels
  double lamp_gain = 0;     // its brightness over the level at its centre
  double shadow_deg = 45;   // where shadows fall
  double shadow_strength = 0.3;
  double defocus_px = 0;  // box-blur radius of the defocus, three passes; 0 none
  double motion_px = 0;   // the length of the motion blur; 0 none
  double motion_deg = 0;
  double gain = 1.0;           // exposure: above 1 clips the light parts
  double noise = 1.0;          // the sensor's noise in grey levels at mid grey
  bool limited_range = false;  // 16 .. 235 luma
  int jpeg_quality = 0;        // 0: none; else encoded and decoded again at this quality
  // A soft shadow of something outside the frame (a passer-by's arm) over part of it.
  bool shade = false;
  Point shade_at;           // its centre, frame pixels
  double shade_radius = 0;  // where it is half as deep, pixels
  double shade_soft = 1;    // the width of its edge, pixels
  double shade_depth = 0;   // the share of the light it takes at its core
};

struct SceneRecipe {
  uint64_t seed = 0;
  SceneKind kind = SceneKind::kOneCard;
  Camera camera;
  Background background = Background::kGenerated;
  Desk desk = Desk::kPlain;
  double desk_tone = 0.5;
  std::string photo;        // the photograph's path for Background::kPhoto
  Point photo_crop;         // the crop's top-left, a share of the photo's free margin
  double photo_zoom = 1;    // 1: the largest crop of the frame's shape; more: tighter
  std::vector<Item> items;  // bottom first
  Lighting lighting;
  uint64_t frame = 0;  // a sequence's frame from 1: the sensor's noise of its own; 0 a still
};

// A card as the frame shows it.
struct CardTruth {
  Quad corners;             // frame pixels, clockwise on the screen, from the corner nearest (0, 0)
  bool cut = false;         // the frame's edge cuts it
  bool covered = false;     // something lies over part of its outline
  double hidden_share = 0;  // of its outline under something
  double outside_share = 0;  // of its outline beyond the frame
  size_t item = 0;           // its index in the recipe's items
};

// Any object's outline in the frame: the rectangle it is drawn in.
struct ItemOutline {
  ItemKind kind = ItemKind::kCard;
  Quad corners;
};

struct SceneTruth {
  std::vector<CardTruth> cards;
  std::vector<ItemOutline> items;  // every item, in the recipe's order
  Homography desk_to_frame;
};

struct GreyImage {
  size_t width = 0;
  size_t height = 0;
  std::vector<uint8_t> pixels;  // packed rows, top first
};

// The homography of a camera: desk millimetres to frame pixels.
Homography DeskToFrame(const Camera& camera);

// The truth of a recipe without drawing it: corners, cut and covered flags.
SceneTruth TruthOf(const SceneRecipe& recipe);

// Draws the recipe. Fails only when the photograph cannot be read (reason says why) or the
// frame is larger than the generator's cap.
bool RenderScene(const SceneRecipe& recipe, GreyImage* image, SceneTruth* truth,
                 std::string* reason);

// What RecipeFor is asked for beyond the seed and the kind.
struct SceneChoice {
  SceneKind kind = SceneKind::kOneCard;
  size_t width = 640;
  size_t height = 480;
  Desk desk = Desk::kPlain;
  std::string photo;  // non-empty: this photograph behind instead of a desk
  // The never-a-card objects a scene may use (kObjectsOnly, kCardAmongObjects, and the
  // cover of kPartlyCovered); empty: the recipe picks from the kinds below.
  std::vector<ItemKind> objects;
  bool effects = true;  // lighting and camera effects drawn at random; false: even light
};

// The recipe of a scene: every free choice drawn from `seed`.
SceneRecipe RecipeFor(uint64_t seed, const SceneChoice& choice);
// The same at 640 x 480 on a desk drawn from the seed, with effects.
SceneRecipe RecipeFor(uint64_t seed, SceneKind kind);

// A card, an object or a desk's tone drawn from `seed` as RecipeFor draws them, for scenes
// made of parts (the sequences): a card's tones suit a desk of `desk_tone`; an item's pose
// is left at the desk's origin.
Item CardFor(uint64_t seed, double desk_tone);
Item ObjectFor(uint64_t seed, ItemKind kind);
double DeskToneFor(uint64_t seed, Desk desk);

// The camera's scale: a card of 85.6 x 54 mm covers `share` of a width x height frame.
double ScaleForCardShare(size_t width, size_t height, double share);
// The shares a scene's cards are drawn from: a card covers 2.5 % to 45 % of the frame
// (kOneCard's widest range; scenes of two or three cards stay near the low end).
inline constexpr double kMinCardShare = 0.025;
inline constexpr double kMaxCardShare = 0.45;
// Frames above this many pixels are refused (four times 3840 x 2160).
inline constexpr size_t kMaxScenePixels = size_t{3840} * 2160 * 4;

}  // namespace bizcard_eval

#endif  // BIZCARD_EVAL_SCENE_SCENE_H
