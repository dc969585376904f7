// labels_out.h -- the text of the labels files and of scenes.tsv
//
// Labels files are those of `bizcard evaluate` (tab-separated, '#' comments, a header
// line) with the columns image, card and cards; eval/LABELS.md describes the cards cell.
#ifndef BIZCARD_EVAL_SCENE_LABELS_OUT_H
#define BIZCARD_EVAL_SCENE_LABELS_OUT_H

#include <string>

#include "scene/scene.h"

namespace bizcard_eval {

// A coordinate with at most two decimals, no trailing zeros: 120.5, 80.25, 400, -3.1.
std::string FormatCoordinate(double value);

// The cards cell: "none", or each card's four corners "x,y" separated by spaces and followed
// by "cut" and / or "covered", the cards separated by "; ".
std::string CardsCell(const SceneTruth& truth);

// The header of scenes.tsv and one line of it.
std::string SceneHeader();
std::string SceneLine(size_t index, const std::string& image, bool heldout,
                      const SceneRecipe& recipe, const SceneTruth& truth);

// The effects a recipe's lighting draws, comma-separated, "none" for none.
std::string EffectList(const Lighting& lighting);

}  // namespace bizcard_eval

#endif  // BIZCARD_EVAL_SCENE_LABELS_OUT_H
