// labels_out.cpp -- formatting truth for the labels files and the scene list
#include "scene/labels_out.h"

#include <cmath>
#include <cstdio>

#include "scene/plan.h"

namespace bizcard_eval {
namespace {

// Formats a scene's recipe and truth as text: the cards cell of a labels file, and one
// tab-separated line of the scene list. CardsCell writes its corners through FormatCoordinate,
// while SceneLine joins recipe fields, the effect list and details of the cards in the truth.
// Lists that come out empty are written as a word or a dash, so their columns are not left blank.
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

std::string FormatCoordinate(double value) {
  std::string text = Fixed(value, 2);
  // Two decimals guarantee a point, which stops this loop before the integer's own zeros: 400.00
  // loses two zeros here and its point below.
  while (!text.empty() && text.back() == '0') {
    text.pop_back();
  }
  if (!text.empty() && text.back() == '.') {
    text.pop_back();
  }
  // A value such as -0.001 rounds to -0.00 and arrives here as -0.
  if (text == "-0") {
    text = "0";
  }
  return text;
}

std::string CardsCell(const SceneTruth& truth) {
  if (truth.cards.empty()) {
    return "none";
  }
  std::string cell;
  for (size_t i = 0; i < truth.cards.size(); ++i) {
    const CardTruth& card = truth.cards[i];
    if (i > 0) {
      cell += "; ";
    }
    for (size_t k = 0; k < 4; ++k) {
      if (k > 0) {
        cell += ' ';
      }
      cell += FormatCoordinate(card.corners[k].x) + "," + FormatCoordinate(card.corners[k].y);
    }
    if (card.cut) {
      cell += " cut";
    }
    if (card.covered) {
      cell += " covered";
    }
  }
  return cell;
}

std::string EffectList(const Lighting& lighting) {
  std::string list;
  // The order of the tests below fixes the order in the text: a gradient with level 0.4 and motion
  // gives gradient,low_light,motion.
  auto add = [&](const std::string& name) { list += (list.empty() ? "" : ",") + name; };
  if (lighting.gradient > 0) {
    add("gradient");
  }
  if (lighting.lamp) {
    add("lamp");
  }
  if (lighting.level < 0.5) {
    add("low_light");
  }
  if (lighting.gain > 1) {
    add("overexposed");
  }
  if (lighting.defocus_px > 0) {
    add("defocus");
  }
  if (lighting.motion_px > 0) {
    add("motion");
  }
  if (lighting.jpeg_quality > 0) {
    add("jpeg" + std::to_string(lighting.jpeg_quality));
  }
  if (lighting.limited_range) {
    add("limited_range");
  }
  return list.empty() ? "none" : list;
}

// The fifteen names must stay in the order in which SceneLine joins its values, since nothing ties
// the two together.
std::string SceneHeader() {
  return "index\timage\tpart\twidth\theight\tpx_per_mm\trotation_deg\ttilt_deg\tkind\tdesk\t"
         "background\teffects\tobjects\tcards\tcard_details";
}

std::string SceneLine(size_t index, const std::string& image, bool heldout,
                      const SceneRecipe& recipe, const SceneTruth& truth) {
  const bool photo = recipe.background == Background::kPhoto;
  std::string objects;
  for (const Item& item : recipe.items) {
    if (item.kind != ItemKind::kCard) {
      objects += (objects.empty() ? "" : ",") + std::string(ItemKindName(item.kind));
    }
  }
  std::string details;
  for (const CardTruth& card : truth.cards) {
    // card.item indexes recipe.items, so the truth must belong to this recipe and the items must
    // keep their order.
    const Item& item = recipe.items[card.item];
    details += details.empty() ? "" : ";";
    details += std::string(CardFormatName(item.format)) + "/" + PrintKindName(item.print) + "/r" +
               Fixed(item.radius_mm, 1) + "/tone" + Fixed(item.tone, 2);
    if (card.cut) {
      details += "/cut";
    }
    if (card.covered) {
      details += "/covered";
    }
  }
  std::string background = photo ? "photo:" + recipe.photo : "generated";
  // A tab or newline in the photo's name would split the line into extra columns or rows.
  for (char& ch : background) {
    if (ch == '\t' || ch == '\n') {
      ch = ' ';
    }
  }
  return std::to_string(index) + "\t" + image + "\t" + (heldout ? "heldout" : "tune") + "\t" +
         std::to_string(recipe.camera.width) + "\t" + std::to_string(recipe.camera.height) + "\t" +
         Fixed(recipe.camera.px_per_mm, 3) + "\t" + Fixed(recipe.camera.rotation_deg, 1) + "\t" +
         Fixed(recipe.camera.tilt_deg, 1) + "\t" + SceneKindName(recipe.kind) + "\t" +
         (photo ? "-" : DeskName(recipe.desk)) + "\t" + background + "\t" +
         EffectList(recipe.lighting) + "\t" + (objects.empty() ? "-" : objects) + "\t" +
         std::to_string(truth.cards.size()) + "\t" + (details.empty() ? "-" : details);
}

}  // namespace bizcard_eval
