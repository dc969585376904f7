// scene_test.cpp -- the evaluation scenes' own invariants: determinism, the truth's corner
// order and agreement with the pixels, each kind's situation, the split and the files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "read/grey_image.h"
#include "scene/codec.h"
#include "scene/labels_out.h"
#include "scene/plan.h"
#include "scene/scene.h"
#include "scene/trig.h"

namespace bizcard_eval {
namespace {

// Tests of the scene generator that start from a seed: a seed and a kind make a recipe, and the
// recipe yields the truth alone or the truth together with pixels. Tests that need pixels go
// through this helper, which hands back the image and, on request, the truth of the same
// rendering; the others read the truth or the recipe directly. Two tests feed split text to the
// parser, and one of these asks on which side hand-built recipes fall. A failed rendering is
// reported without ending the test, so a caller may go on with an incomplete image.
GreyImage Render(const SceneRecipe& recipe, SceneTruth* truth = nullptr) {
  GreyImage image;
  SceneTruth scratch;
  std::string reason;
  EXPECT_TRUE(RenderScene(recipe, &image, truth != nullptr ? truth : &scratch, &reason)) << reason;
  return image;
}

// Takes the absolute value so that the corner order does not matter, and halves it because
// SignedArea2 gives twice the area.
double Area(const Quad& quad) {
  return std::fabs(SignedArea2(quad)) * 0.5;
}

// Truncates the point to a pixel and reads row by row, so (12.9, 3.2) reads column 12 of row 3.
// There is no bounds check: the point must lie inside the image.
uint8_t PixelAt(const GreyImage& image, Point p) {
  const auto c = static_cast<size_t>(p.x);
  const auto r = static_cast<size_t>(p.y);
  return image.pixels[r * image.width + c];
}

// The kinds whose truth must list cards. The corner test relies on this to gather enough of them,
// so a kind without cards does not belong here.
constexpr SceneKind kCardKinds[] = {
    SceneKind::kOneCard,         SceneKind::kCardAmongObjects, SceneKind::kTwoCardsApart,
    SceneKind::kThreeCardsApart, SceneKind::kOverlappingCards, SceneKind::kHeldByFingers,
    SceneKind::kPartlyCovered,   SceneKind::kCutByEdge,        SceneKind::kWhiteOnWhite,
};

TEST(SceneTest, SameSeedSamePixelsOtherSeedOthers) {
  // One kind with a card and one without, so repeatability is checked for both sorts of scene.
  for (SceneKind kind : {SceneKind::kHeldByFingers, SceneKind::kObjectsOnly}) {
    const GreyImage first = Render(RecipeFor(11, kind));
    const GreyImage again = Render(RecipeFor(11, kind));
    const GreyImage other = Render(RecipeFor(12, kind));
    EXPECT_EQ(first.pixels, again.pixels) << SceneKindName(kind);
    EXPECT_NE(first.pixels, other.pixels) << SceneKindName(kind);
  }
}

TEST(SceneTest, CornersRunClockwiseFromTheOneNearestTopLeft) {
  size_t cards = 0;
  for (SceneKind kind : kCardKinds) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      const SceneTruth truth = TruthOf(RecipeFor(seed, kind));
      for (const CardTruth& card : truth.cards) {
        ++cards;
        // With y growing downwards, a positive signed area means clockwise as seen on the screen.
        EXPECT_GT(SignedArea2(card.corners), 0) << SceneKindName(kind) << " seed " << seed;
        const double first = std::hypot(card.corners[0].x, card.corners[0].y);
        for (size_t i = 1; i < 4; ++i) {
          // Ties are allowed: two corners equally far from the top left may each come first.
          EXPECT_LE(first, std::hypot(card.corners[i].x, card.corners[i].y))
              << SceneKindName(kind) << " seed " << seed;
        }
      }
    }
  }
  // Keeps the loops from passing on empty truths. Nine kinds with twelve seeds make 108 scenes, so
  // one card in each is already enough.
  EXPECT_GT(cards, 100U);
}

// A white blank card on a dark plain desk in even light: the truth's outline must be where
// the pixels change, however the camera turns and tilts.
TEST(SceneTest, TruthOutlineLiesWhereThePixelsChange) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SceneChoice choice;
    choice.kind = SceneKind::kOneCard;
    // Effects are switched off so that nothing but the card's edge changes the brightness near the
    // outline.
    choice.effects = false;
    SceneRecipe recipe = RecipeFor(seed, choice);
    // The tones are set after the recipe is made, so the seed still decides the card's place and
    // the camera, while the contrast is the same for each seed.
    recipe.desk_tone = 0.15;
    ASSERT_EQ(recipe.items.size(), 1U);
    recipe.items[0].tone = 0.9;
    recipe.items[0].print = PrintKind::kBlank;
    SceneTruth truth;
    const GreyImage image = Render(recipe, &truth);
    ASSERT_EQ(truth.cards.size(), 1U);
    const Quad& q = truth.cards[0].corners;
    const Point centre = (q[0] + q[1] + q[2] + q[3]) * 0.25;
    EXPECT_GT(PixelAt(image, centre), 200) << "seed " << seed;
    for (size_t i = 0; i < 4; ++i) {
      // The modulo closes the outline: side 3 runs from corner 3 back to corner 0.
      const Point middle = (q[i] + q[(i + 1) % 4]) * 0.5;
      const Point out = middle - centre;
      // A step of one pixel from the card's centre through the middle of the side. Four steps
      // outwards must find the dark desk and four steps inwards the light card, which pins the
      // outline to within four pixels along that line.
      const Point step = out * (1.0 / std::hypot(out.x, out.y));
      EXPECT_LT(PixelAt(image, middle + step * 4), 70) << "seed " << seed << " side " << i;
      EXPECT_GT(PixelAt(image, middle - step * 4), 180) << "seed " << seed << " side " << i;
    }
  }
}

TEST(SceneTest, EachKindShowsItsSituation) {
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    auto truth_of = [&](SceneKind kind) { return TruthOf(RecipeFor(seed, kind)); };
    const SceneTruth one = truth_of(SceneKind::kOneCard);
    ASSERT_EQ(one.cards.size(), 1U);
    EXPECT_FALSE(one.cards[0].cut || one.cards[0].covered) << seed;

    const SceneTruth two = truth_of(SceneKind::kTwoCardsApart);
    // Asserted, not just expected, because the next line indexes both cards.
    ASSERT_EQ(two.cards.size(), 2U) << seed;
    EXPECT_FALSE(two.cards[0].covered || two.cards[1].covered) << seed;

    const SceneTruth three = truth_of(SceneKind::kThreeCardsApart);
    EXPECT_EQ(three.cards.size(), 3U) << seed;

    const SceneTruth overlapping = truth_of(SceneKind::kOverlappingCards);
    ASSERT_GE(overlapping.cards.size(), 2U) << seed;
    // The first card listed must be partly hidden and the last one not, as in a pile listed from
    // the bottom up. Where there are more than two cards, those between are not checked.
    EXPECT_TRUE(overlapping.cards[0].covered) << seed;
    EXPECT_FALSE(overlapping.cards.back().covered) << seed;

    for (SceneKind kind : {SceneKind::kHeldByFingers, SceneKind::kPartlyCovered}) {
      const SceneTruth covered = truth_of(kind);
      ASSERT_EQ(covered.cards.size(), 1U) << SceneKindName(kind) << " " << seed;
      EXPECT_TRUE(covered.cards[0].covered) << SceneKindName(kind) << " " << seed;
      EXPECT_FALSE(covered.cards[0].cut) << SceneKindName(kind) << " " << seed;
      // Even a covered card must keep more than two fifths in sight, or there would be too little
      // left to find.
      EXPECT_LT(covered.cards[0].hidden_share, 0.6) << SceneKindName(kind) << " " << seed;
    }

    const SceneTruth cut = truth_of(SceneKind::kCutByEdge);
    ASSERT_EQ(cut.cards.size(), 1U) << seed;
    EXPECT_TRUE(cut.cards[0].cut) << seed;
    // Both bounds matter: the edge has to take a real part of the card, yet leave a good share of
    // it in the picture.
    EXPECT_GT(cut.cards[0].outside_share, 0.05) << seed;
    EXPECT_LT(cut.cards[0].outside_share, 0.55) << seed;
  }
}

TEST(SceneTest, CardFreeKindsHoldNoCard) {
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    for (SceneKind kind : {SceneKind::kEmptyDesk, SceneKind::kObjectsOnly, SceneKind::kHandOnly}) {
      const SceneRecipe recipe = RecipeFor(seed, kind);
      EXPECT_TRUE(TruthOf(recipe).cards.empty()) << SceneKindName(kind) << " " << seed;
      for (const Item& item : recipe.items) {
        EXPECT_NE(item.kind, ItemKind::kCard) << SceneKindName(kind) << " " << seed;
      }
      // Compared as two truth values, so it holds both ways: an empty desk has no items, and the
      // other two kinds have at least one.
      EXPECT_EQ(recipe.items.empty(), kind == SceneKind::kEmptyDesk) << seed;
    }
  }
}

TEST(SceneTest, AtOneScaleASheetIsLargerThanACard) {
  size_t compared = 0;
  for (ItemKind sheet : {ItemKind::kSheetA4, ItemKind::kSheetLetter}) {
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      SceneChoice choice;
      choice.kind = SceneKind::kCardAmongObjects;
      // Names the object to place, so that the sheet under test is the one in the scene and not
      // whatever the seed would pick.
      choice.objects = {sheet};
      const SceneTruth truth = TruthOf(RecipeFor(seed, choice));
      double card_area = 0;
      double sheet_area = 0;
      for (const ItemOutline& item : truth.items) {
        if (item.kind == ItemKind::kCard) {
          card_area = Area(item.corners);
        } else if (item.kind == sheet) {
          sheet_area = Area(item.corners);
        }
      }
      // A scene lacking either outline is passed over; the count after the loops makes sure that
      // this stays the exception, since at least 11 of the 16 scenes must be compared.
      if (card_area > 0 && sheet_area > 0) {
        ++compared;
        // An A4 or Letter sheet has about 13 times the area of an 85 by 55 mm card. Asking for 8
        // leaves room for perspective, which shrinks whatever lies further off.
        EXPECT_GT(sheet_area, 8 * card_area) << "seed " << seed;
      }
    }
  }
  EXPECT_GT(compared, 10U);
}

TEST(SceneTest, SineAndCosineAgreeWithTheLibrary) {
  // Covers about -50 to 50 radians, nearly eight full turns each way, so reduction of large and of
  // negative angles is tested too.
  for (int step = -3650; step < 3650; ++step) {
    const double x = step * 0.0137;
    const SinCos sc = SinCosOf(x);
    EXPECT_NEAR(sc.sin, std::sin(x), 1e-14) << x;
    EXPECT_NEAR(sc.cos, std::cos(x), 1e-14) << x;
  }
}

TEST(SceneTest, CardsCellFormat) {
  EXPECT_EQ(CardsCell(SceneTruth{}), "none");
  SceneTruth truth;
  CardTruth first;
  // The corners are chosen for the number format: 390.754 is cut to two decimals, 400 gets no
  // decimal point, and in the second card -0.001 must come out as 0, not as -0.
  first.corners = {Point{120.5, 80.25}, Point{400, 90}, Point{390.754, 260}, Point{110, 250}};
  first.covered = true;
  CardTruth second;
  second.corners = {Point{-3.1, -0.001}, Point{700, 30}, Point{690, 200}, Point{495, 190}};
  second.cut = true;
  second.covered = true;
  truth.cards = {first, second};
  EXPECT_EQ(CardsCell(truth),
            "120.5,80.25 400,90 390.75,260 110,250 covered; "
            "-3.1,0 700,30 690,200 495,190 cut covered");
}

TEST(SceneTest, SplitRefusesBadLists) {
  Split split;
  std::string reason;
  // The real list must parse first; only then can a refusal below be put down to the changed text.
  ASSERT_TRUE(ReadSplit(BIZCARD_EVAL_SPLIT_TSV, &split, &reason)) << reason;
  std::string text;
  ASSERT_TRUE(ReadSmallFile(BIZCARD_EVAL_SPLIT_TSV, 1 << 20, &text, &reason));
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {text + "desk wood tune\n", "named twice"},
      {text + "shelf books tune\n", "unknown kind"},
      {text + "object ruler maybe\n", "tune or heldout"},
      {text + "object ruler\n", "expected kind"},
      {"desk plain tune\n", "no part for"},
  };
  for (const auto& c : cases) {
    Split bad;
    EXPECT_FALSE(ParseSplit(c.text, &bad, &reason));
    EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
  }
}

TEST(SceneTest, HeldOutByDeskObjectOrBackground) {
  Split split;
  std::string reason;
  // A list of its own, so the test does not depend on split.tsv. It has to name each desk, object
  // and background, because the parser refuses a list with gaps; just fabric, receipt and photo
  // are held out.
  ASSERT_TRUE(
      ParseSplit("desk plain tune\ndesk wood tune\ndesk laminate tune\n"
                 "desk cutting_mat tune\ndesk marble tune\ndesk paper tune\n"
                 "desk fabric heldout\ndesk cork tune\n"
                 "object sheet_a4 tune\nobject sheet_letter tune\nobject sticky_note tune\n"
                 "object phone tune\nobject book tune\nobject pen tune\n"
                 "object text_page tune\nobject hand tune\nobject receipt heldout\n"
                 "object keyboard tune\nobject notebook tune\nobject coin tune\n"
                 "background generated tune\nbackground photo heldout\n",
                 &split, &reason))
      << reason;
  SceneRecipe recipe;
  recipe.desk = Desk::kPlain;
  EXPECT_FALSE(SceneHeldOut(recipe, split));
  recipe.desk = Desk::kFabric;
  EXPECT_TRUE(SceneHeldOut(recipe, split));
  // Back to a tune desk, so that the receipt alone can hold the scene out. The later steps
  // likewise undo one cause before trying the next.
  recipe.desk = Desk::kPlain;
  Item receipt;
  receipt.kind = ItemKind::kReceipt;
  // The receipt comes second, so a check that looked at the first item only would fail here.
  recipe.items = {Item{}, receipt};
  EXPECT_TRUE(SceneHeldOut(recipe, split));
  recipe.items.pop_back();
  recipe.background = Background::kPhoto;
  EXPECT_TRUE(SceneHeldOut(recipe, split));
  recipe.background = Background::kGenerated;
  recipe.desk = Desk::kCork;  // held out in split.tsv, not in this split
  EXPECT_FALSE(SceneHeldOut(recipe, split));
}

TEST(SceneTest, BothPartsHoldEveryKind) {
  Split split;
  std::string reason;
  ASSERT_TRUE(ReadSplit(BIZCARD_EVAL_SPLIT_TSV, &split, &reason)) << reason;
  // The file need not exist: the scenes are planned and their recipes made, but nothing is
  // rendered.
  const std::vector<Photo> photos = {{"/nowhere/photo.jpg", "none", "none"}};
  const std::vector<PlannedScene> plan = PlanScenes(kDefaultBaseSeed, split, photos, false);
  ASSERT_EQ(plan.size(), kFullSceneCount);
  // Indexed by the kind's numeric value, which therefore has to run from 0 without gaps up to
  // kSceneKindCount.
  size_t tune[kSceneKindCount] = {};
  size_t heldout[kSceneKindCount] = {};
  size_t heldout_free = 0;
  size_t largest = 0;
  for (const PlannedScene& scene : plan) {
    const SceneRecipe recipe = RecipeFor(scene.seed, scene.choice);
    const auto k = static_cast<size_t>(scene.choice.kind);
    if (SceneHeldOut(recipe, split)) {
      ++heldout[k];
      heldout_free += KindHasCards(scene.choice.kind) ? 0 : 1;
    } else {
      ++tune[k];
    }
    largest += scene.choice.width == 3840 ? 1 : 0;
  }
  size_t heldout_total = 0;
  for (size_t k = 0; k < kSceneKindCount; ++k) {
    EXPECT_GT(tune[k], 0U) << SceneKindName(static_cast<SceneKind>(k));
    EXPECT_GT(heldout[k], 0U) << SceneKindName(static_cast<SceneKind>(k));
    heldout_total += heldout[k];
  }
  EXPECT_GE(heldout_total, 150U);
  // At least a fifth of the held-out scenes must be free of cards, so that false finds can be
  // measured there: of 150 scenes, 30.
  EXPECT_GE(heldout_free, heldout_total / 5);
  EXPECT_GE(largest, 20U);
}

TEST(SceneTest, PngWrittenIsReadBackAlike) {
  const GreyImage image = Render(RecipeFor(5, SceneKind::kCardAmongObjects));
  const std::string path =
      (std::filesystem::temp_directory_path() / "bizcard_scene_test.png").string();
  std::string reason;
  ASSERT_TRUE(WriteGreyPng(path, image, &reason)) << reason;
  bizcard_tool::GreyFrame frame;
  ASSERT_TRUE(bizcard_tool::LoadGreyImage(path, &frame, &reason)) << reason;
  // Removed before the comparisons, so a mismatch leaves no file behind.
  std::filesystem::remove(path);
  EXPECT_EQ(static_cast<size_t>(frame.width), image.width);
  EXPECT_EQ(static_cast<size_t>(frame.height), image.height);
  EXPECT_EQ(frame.pixels, image.pixels);
}

}  // namespace
}  // namespace bizcard_eval
