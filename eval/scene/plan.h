// plan.h -- the evaluation set: which scenes, the tune / held-out split, the photographs
//
// The set is a fixed list: scene i of base seed S has the seed SubSeed(S, i), a kind, a
// frame size and a choice of desk, objects and background, all from (S, i) and split.tsv.
// A scene is held out when split.tsv marks any of its families heldout: its desk, any
// object lying in it, or its background; every other scene is for tuning. The plan steers
// each kind's scenes so that about three in ten are held out, by picking families that are.
#ifndef BIZCARD_EVAL_SCENE_PLAN_H
#define BIZCARD_EVAL_SCENE_PLAN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/scene.h"

namespace bizcard_eval {

// split.tsv: one line a family, "kind family part" (kind desk, object or background; part
// tune or heldout), '#' comments.
struct SplitEntry {
  std::string kind;
  std::string family;
  bool heldout = false;
};

struct Split {
  std::vector<SplitEntry> entries;
};

// Parses split.tsv's text. Fails on a line that is not three fields, an unknown kind or
// part, a family named twice, or a family of this generator left out (reason says which).
bool ParseSplit(const std::string& text, Split* split, std::string* reason);
bool ReadSplit(const std::string& path, Split* split, std::string* reason);

// Whether the family is held out; a family not in the split is not (ParseSplit refuses
// such a split for the families the generator draws).
bool FamilyHeldOut(const Split& split, const std::string& kind, const std::string& family);

// Whether a recipe's scene is held out: its desk (for a generated background), any of its
// objects' families, or its background.
bool SceneHeldOut(const SceneRecipe& recipe, const Split& split);

// photos.tsv: "path package licence author" a line, '#' comments.
struct Photo {
  std::string path;
  std::string package;
  std::string licence;
};

bool ParsePhotos(const std::string& text, std::vector<Photo>* photos, std::string* reason);
bool ReadPhotos(const std::string& path, std::vector<Photo>* photos, std::string* reason);

struct PlannedScene {
  size_t index = 0;
  uint64_t seed = 0;
  SceneChoice choice;
  bool photo = false;  // a photograph behind; choice.photo is empty when none is listed
};

// The base seed of the set.
inline constexpr uint64_t kDefaultBaseSeed = 20240611;
// Scenes in the full set and in the small one (640 x 480, no photographs).
inline constexpr size_t kFullSceneCount = 600;
inline constexpr size_t kSmallSceneCount = 6;

std::vector<PlannedScene> PlanScenes(uint64_t base_seed, const Split& split,
                                     const std::vector<Photo>& photos, bool small);

// Reads a whole text file of at most `limit` bytes.
bool ReadSmallFile(const std::string& path, size_t limit, std::string* text, std::string* reason);

}  // namespace bizcard_eval

#endif  // BIZCARD_EVAL_SCENE_PLAN_H
