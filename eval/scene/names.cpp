// names.cpp -- the names of kinds, desks, objects, formats and prints, as the files write them
#include "scene/scene.h"

namespace bizcard_eval {

// Gives the fixed words that stand for a scene's enumerations in text output, and the sides of the
// card formats in millimetres. A value without a case falls through to the return after its
// switch, which is a question mark for the names. SceneLine writes these words into the scene
// list, so changing one changes that file's contents.
const char* SceneKindName(SceneKind kind) {
  switch (kind) {
    case SceneKind::kOneCard:
      return "one_card";
    case SceneKind::kCardAmongObjects:
      return "card_among_objects";
    case SceneKind::kTwoCardsApart:
      return "two_cards_apart";
    case SceneKind::kThreeCardsApart:
      return "three_cards_apart";
    case SceneKind::kOverlappingCards:
      return "overlapping_cards";
    case SceneKind::kHeldByFingers:
      return "held_by_fingers";
    case SceneKind::kPartlyCovered:
      return "partly_covered";
    case SceneKind::kCutByEdge:
      return "cut_by_edge";
    case SceneKind::kWhiteOnWhite:
      return "white_on_white";
    case SceneKind::kEmptyDesk:
      return "empty_desk";
    case SceneKind::kObjectsOnly:
      return "objects_only";
    case SceneKind::kHandOnly:
      return "hand_only";
  }
  return "?";
}

// Names the kinds without cards, so a new kind counts as having cards until it is added here.
bool KindHasCards(SceneKind kind) {
  return kind != SceneKind::kEmptyDesk && kind != SceneKind::kObjectsOnly &&
         kind != SceneKind::kHandOnly;
}

// SceneLine asks for this only when the background is not a photo; otherwise it writes a dash.
const char* DeskName(Desk desk) {
  switch (desk) {
    case Desk::kPlain:
      return "plain";
    case Desk::kWood:
      return "wood";
    case Desk::kLaminate:
      return "laminate";
    case Desk::kCuttingMat:
      return "cutting_mat";
    case Desk::kMarble:
      return "marble";
    case Desk::kPaper:
      return "paper";
    case Desk::kFabric:
      return "fabric";
    case Desk::kCork:
      return "cork";
  }
  return "?";
}

// Cards and fingers are answered here because ItemFamily returns null for a card and the shared
// word hand for fingers; the other kinds use their family's name.
const char* ItemKindName(ItemKind kind) {
  switch (kind) {
    case ItemKind::kCard:
      return "card";
    case ItemKind::kFingers:
      return "fingers";
    default:
      return ItemFamily(kind);
  }
}

// Returns null for a card, so a caller must test the result before making a string of it. Hands
// and fingers share one family.
const char* ItemFamily(ItemKind kind) {
  switch (kind) {
    case ItemKind::kCard:
      return nullptr;
    case ItemKind::kSheetA4:
      return "sheet_a4";
    case ItemKind::kSheetLetter:
      return "sheet_letter";
    case ItemKind::kStickyNote:
      return "sticky_note";
    case ItemKind::kPhone:
      return "phone";
    case ItemKind::kBook:
      return "book";
    case ItemKind::kPen:
      return "pen";
    case ItemKind::kTextPage:
      return "text_page";
    case ItemKind::kHand:
    case ItemKind::kFingers:
      return "hand";
    case ItemKind::kReceipt:
      return "receipt";
    case ItemKind::kKeyboard:
      return "keyboard";
    case ItemKind::kNotebook:
      return "notebook";
    case ItemKind::kCoin:
      return "coin";
  }
  return "?";
}

// The text must agree with CardLength and CardWidth: k86x54 is 85.6 long, not 86.
const char* CardFormatName(CardFormat format) {
  switch (format) {
    case CardFormat::k86x54:
      return "85.6x54";
    case CardFormat::k85x55:
      return "85x55";
    case CardFormat::k89x51:
      return "89x51";
    case CardFormat::k91x55:
      return "91x55";
  }
  return "?";
}

// The fallback pairs with the one in CardWidth, so an unlisted format measures 85.6 by 54.
double CardLength(CardFormat format) {
  switch (format) {
    case CardFormat::k86x54:
      return 85.6;
    case CardFormat::k85x55:
      return 85;
    case CardFormat::k89x51:
      return 89;
    case CardFormat::k91x55:
      return 91;
  }
  return 85.6;
}

double CardWidth(CardFormat format) {
  switch (format) {
    case CardFormat::k86x54:
      return 54;
    case CardFormat::k85x55:
    case CardFormat::k91x55:
      return 55;
    case CardFormat::k89x51:
      return 51;
  }
  return 54;
}

// SceneLine joins these words to others with slashes, so a slash inside a name would break up the
// card details.
const char* PrintKindName(PrintKind kind) {
  switch (kind) {
    case PrintKind::kBlank:
      return "blank";
    case PrintKind::kLogo:
      return "logo";
    case PrintKind::kPhoto:
      return "photo";
    case PrintKind::kQr:
      return "qr";
    case PrintKind::kText:
      return "text";
  }
  return "?";
}

}  // namespace bizcard_eval
