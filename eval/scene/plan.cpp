// plan.cpp -- split.tsv, photos.tsv and the list of scenes
#include "scene/plan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "scene/random.h"

namespace bizcard_eval {
namespace {

// split.tsv and photos.tsv are short lists: anything longer is not one.
constexpr size_t kMaxListBytes = size_t{1} << 20;

// Scenes of each kind in the full set, in SceneKind's order; 600 in all, 170 without cards.
constexpr size_t kKindCounts[kSceneKindCount] = {80, 80, 40, 30, 40, 40, 40, 50, 30, 50, 100, 20};

// The counts add up to 600 (180 + 90 + 150 + 150 + 30), the same total as kKindCounts. PlanScenes
// reads one size for each kind by index, so the two totals must stay equal.
struct FrameSize {
  size_t width;
  size_t height;
  size_t count;  // frames of this size in the full set
};
constexpr FrameSize kFrameSizes[] = {
    {640, 480, 180}, {640, 960, 90}, {1280, 960, 150}, {1920, 1080, 150}, {3840, 2160, 30},
};

// Of each kind's scenes, these of every ten are steered to the held-out part.
bool SteeredHeldOut(size_t occurrence) {
  // Multiplying by 3 spreads the picks instead of bunching them: occurrences 0, 4 and 7 give 0, 2
  // and 1, all below 3, and the pattern repeats from 10.
  return (occurrence * 3) % 10 < 3;
}

// Order matters here: PickObjects takes just the first two entries as the sheets for
// kWhiteOnWhite. ParseSplit demands a split entry for the family of each kind listed, which also
// covers kCoverKinds, a subset.
constexpr ItemKind kObjectKinds[] = {
    ItemKind::kSheetA4, ItemKind::kSheetLetter, ItemKind::kStickyNote, ItemKind::kPhone,
    ItemKind::kBook,    ItemKind::kPen,         ItemKind::kTextPage,   ItemKind::kHand,
    ItemKind::kReceipt, ItemKind::kKeyboard,    ItemKind::kNotebook,   ItemKind::kCoin,
};
// What may lie over a third of a card.
constexpr ItemKind kCoverKinds[] = {
    ItemKind::kHand,        ItemKind::kBook,     ItemKind::kSheetA4,
    ItemKind::kSheetLetter, ItemKind::kNotebook, ItemKind::kReceipt,
    ItemKind::kPhone,       ItemKind::kTextPage, ItemKind::kKeyboard,
};

// Runs of separators count as one, so no field is empty. The carriage return is a separator too,
// which keeps it out of the last field of a CRLF line.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
      ++i;
    }
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      ++i;
    }
    if (i > start) {
      fields.push_back(line.substr(start, i - start));
    }
  }
  return fields;
}

// Lines without comments and blanks, each with its number.
std::vector<std::pair<size_t, std::string>> ContentLines(const std::string& text) {
  std::vector<std::pair<size_t, std::string>> lines;
  size_t number = 0;
  size_t start = 0;
  // The bound includes text.size() so that text without a final newline still yields its last
  // line. After a final newline this gives one more empty line, which the blank test drops.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    // Counted before comments and blanks are dropped, so error messages give the line's place in
    // the file itself.
    ++number;
    std::string line = text.substr(start, end - start);
    // A '#' cuts the line wherever it stands, even inside a field, so no path or family name can
    // contain one.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) {
      line.erase(hash);
    }
    if (line.find_first_not_of(" \t\r") != std::string::npos) {
      lines.emplace_back(number, line);
    }
    start = end + 1;
  }
  return lines;
}

// Keeps the order of `kinds`, because PickFrom chooses by index and another order would change the
// scenes a seed gives.
std::vector<ItemKind> KindsOfPart(const Split& split, const ItemKind* kinds, size_t count,
                                  bool heldout) {
  std::vector<ItemKind> out;
  for (size_t i = 0; i < count; ++i) {
    if (FamilyHeldOut(split, "object", ItemFamily(kinds[i])) == heldout) {
      out.push_back(kinds[i]);
    }
  }
  return out;
}

std::vector<Desk> DesksOfPart(const Split& split, bool heldout) {
  std::vector<Desk> out;
  for (size_t i = 0; i < kDeskCount; ++i) {
    if (FamilyHeldOut(split, "desk", DeskName(static_cast<Desk>(i))) == heldout) {
      out.push_back(static_cast<Desk>(i));
    }
  }
  return out;
}

template <typename T>
T PickFrom(Rng& rng, const std::vector<T>& from, T fallback) {
  // An empty list returns the fallback without drawing, so the generator's later draws then come
  // one step earlier.
  return from.empty() ? fallback : from[rng.Below(from.size())];
}

// The objects a kind's scene needs, none held out unless `heldout_first` (then the first).
std::vector<ItemKind> PickObjects(Rng& rng, SceneKind kind, const Split& split, bool heldout_first,
                                  bool allow_heldout) {
  size_t count = 0;
  const ItemKind* pool = kObjectKinds;
  size_t pool_size = std::size(kObjectKinds);
  switch (kind) {
    case SceneKind::kCardAmongObjects:
      count = 1 + rng.Below(3);
      break;
    case SceneKind::kObjectsOnly:
      count = 1 + rng.Below(4);
      break;
    case SceneKind::kPartlyCovered:
      count = 1;
      pool = kCoverKinds;
      pool_size = std::size(kCoverKinds);
      break;
    case SceneKind::kWhiteOnWhite:
      count = 1;
      pool = kObjectKinds;  // the sheet's kind
      pool_size = 2;
      break;
    default:
      return {};
  }
  // The pool is divided by split part, while `all` keeps both. In a held-out scene the first
  // object may be forced from `heldout`, and the others come from `all`.
  const std::vector<ItemKind> tune = KindsOfPart(split, pool, pool_size, false);
  const std::vector<ItemKind> heldout = KindsOfPart(split, pool, pool_size, true);
  std::vector<ItemKind> all(pool, pool + pool_size);
  std::vector<ItemKind> objects;
  for (size_t i = 0; i < count; ++i) {
    if (i == 0 && heldout_first && !heldout.empty()) {
      objects.push_back(PickFrom(rng, heldout, pool[0]));
    } else {
      objects.push_back(PickFrom(rng, allow_heldout ? all : tune, pool[0]));
    }
  }
  // A hand among the objects only lies on its own.
  if (kind != SceneKind::kPartlyCovered) {
    for (ItemKind& object : objects) {
      if (object == ItemKind::kHand) {
        // One redraw at most: a second hand becomes a pen outright, so this cannot loop even when
        // the hand is the only tuning kind.
        object = PickFrom(rng, tune, ItemKind::kPen);
        if (object == ItemKind::kHand) {
          object = ItemKind::kPen;
        }
      }
    }
  }
  return objects;
}

// A white card on white needs white paper beneath it, which a photograph would replace.
bool KindTakesPhoto(SceneKind kind) {
  return kind != SceneKind::kWhiteOnWhite;
}

// White on white is left out although PickObjects gives it a sheet: in PlanScenes its held-out
// scenes have two reasons to turn through, not three.
bool KindTakesObjects(SceneKind kind) {
  return kind == SceneKind::kCardAmongObjects || kind == SceneKind::kObjectsOnly ||
         kind == SceneKind::kPartlyCovered;
}

}  // namespace

bool ReadSmallFile(const std::string& path, size_t limit, std::string* text, std::string* reason) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // The deleter closes the file on each return path, and unique_ptr does not call it when fopen
  // gave null.
  const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *reason = path + ": " + std::strerror(errno);
    return false;
  }
  text->clear();
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    // Tested before appending, so `text` never grows past the limit; a file of exactly `limit`
    // bytes passes. On failure `text` keeps what was read so far.
    if (text->size() + got > limit) {
      *reason = path + ": longer than " + std::to_string(limit) + " bytes";
      return false;
    }
    text->append(buffer, got);
  }
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  if (std::ferror(file.get()) != 0) {
    *reason = path + ": read error";
    return false;
  }
  return true;
}

bool ParseSplit(const std::string& text, Split* split, std::string* reason) {
  // Old entries go first, so a reused Split does not report its former families as named twice.
  // After a failure it holds the entries accepted before the bad line.
  split->entries.clear();
  for (const auto& [number, line] : ContentLines(text)) {
    const std::vector<std::string> f = Fields(line);
    const std::string at = "line " + std::to_string(number) + ": ";
    if (f.size() != 3) {
      *reason = at + "expected kind, family and part";
      return false;
    }
    if (f[0] != "desk" && f[0] != "object" && f[0] != "background") {
      *reason = at + "unknown kind '" + f[0] + "'";
      return false;
    }
    if (f[2] != "tune" && f[2] != "heldout") {
      *reason = at + "part must be tune or heldout";
      return false;
    }
    // A repeat is refused even when both lines name the same part. The same family name under
    // another kind is a different entry.
    for (const SplitEntry& e : split->entries) {
      if (e.kind == f[0] && e.family == f[1]) {
        *reason = at + f[0] + " " + f[1] + " named twice";
        return false;
      }
    }
    split->entries.push_back({f[0], f[1], f[2] == "heldout"});
  }
  auto listed = [&](const std::string& kind, const std::string& family) {
    return std::any_of(split->entries.begin(), split->entries.end(),
                       [&](const SplitEntry& e) { return e.kind == kind && e.family == family; });
  };
  // FamilyHeldOut answers false for a family it can't find, so a forgotten line would silently
  // count as tuning. Checking the needed names here turns that into an error; extra families are
  // accepted.
  std::vector<std::pair<std::string, std::string>> needed;
  for (size_t i = 0; i < kDeskCount; ++i) {
    needed.emplace_back("desk", DeskName(static_cast<Desk>(i)));
  }
  for (ItemKind kind : kObjectKinds) {
    needed.emplace_back("object", ItemFamily(kind));
  }
  needed.emplace_back("background", "generated");
  needed.emplace_back("background", "photo");
  for (const auto& [kind, family] : needed) {
    if (!listed(kind, family)) {
      *reason = "no part for ";
      *reason += kind;
      *reason += ' ';
      *reason += family;
      return false;
    }
  }
  return true;
}

bool ReadSplit(const std::string& path, Split* split, std::string* reason) {
  std::string text;
  std::string why;
  // ReadSmallFile already puts the path in its reason, so it writes to the caller's string
  // directly. ParseSplit knows only line numbers, hence `why` and the prefix below.
  if (!ReadSmallFile(path, kMaxListBytes, &text, reason)) {
    return false;
  }
  if (!ParseSplit(text, split, &why)) {
    *reason = path + ": " + why;
    return false;
  }
  return true;
}

bool FamilyHeldOut(const Split& split, const std::string& kind, const std::string& family) {
  return std::any_of(split.entries.begin(), split.entries.end(), [&](const SplitEntry& e) {
    return e.kind == kind && e.family == family && e.heldout;
  });
}

bool SceneHeldOut(const SceneRecipe& recipe, const Split& split) {
  const bool photo = recipe.background == Background::kPhoto;
  if (FamilyHeldOut(split, "background", photo ? "photo" : "generated")) {
    return true;
  }
  // A photograph takes the desk's place, so the recipe's desk value has no say when there is one.
  if (!photo && FamilyHeldOut(split, "desk", DeskName(recipe.desk))) {
    return true;
  }
  return std::any_of(recipe.items.begin(), recipe.items.end(), [&](const Item& item) {
    const char* family = ItemFamily(item.kind);
    // An item's family can be null, and the test must come first because a std::string cannot be
    // built from null.
    return family != nullptr && FamilyHeldOut(split, "object", family);
  });
}

bool ParsePhotos(const std::string& text, std::vector<Photo>* photos, std::string* reason) {
  photos->clear();
  for (const auto& [number, line] : ContentLines(text)) {
    const std::vector<std::string> f = Fields(line);
    // Fields after the third are ignored, so an author's name may be missing or run to several
    // words. A path cannot contain spaces. An empty list is valid.
    if (f.size() < 3) {
      *reason = "line " + std::to_string(number) + ": expected path, package and licence";
      return false;
    }
    photos->push_back({f[0], f[1], f[2]});
  }
  return true;
}

bool ReadPhotos(const std::string& path, std::vector<Photo>* photos, std::string* reason) {
  std::string text;
  std::string why;
  if (!ReadSmallFile(path, kMaxListBytes, &text, reason)) {
    return false;
  }
  if (!ParsePhotos(text, photos, &why)) {
    *reason = path + ": " + why;
    return false;
  }
  return true;
}

std::vector<PlannedScene> PlanScenes(uint64_t base_seed, const Split& split,
                                     const std::vector<Photo>& photos, bool small) {
  std::vector<SceneKind> kinds;
  std::vector<std::pair<size_t, size_t>> sizes;
  if (small) {
    kinds = {SceneKind::kOneCard,   SceneKind::kOverlappingCards, SceneKind::kHeldByFingers,
             SceneKind::kCutByEdge, SceneKind::kEmptyDesk,        SceneKind::kObjectsOnly};
    sizes.assign(kinds.size(), {640, 480});
  } else {
    for (size_t k = 0; k < kSceneKindCount; ++k) {
      kinds.insert(kinds.end(), kKindCounts[k], static_cast<SceneKind>(k));
    }
    for (const FrameSize& size : kFrameSizes) {
      sizes.insert(sizes.end(), size.count, {size.width, size.height});
    }
    // Fisher-Yates with the set's own numbers: kinds and sizes mixed independently.
    Rng shuffle(SubSeed(base_seed, 1));
    for (size_t i = kinds.size(); i > 1; --i) {
      std::swap(kinds[i - 1], kinds[shuffle.Below(i)]);
    }
    for (size_t i = sizes.size(); i > 1; --i) {
      std::swap(sizes[i - 1], sizes[shuffle.Below(i)]);
    }
  }
  const std::vector<Desk> tune_desks = DesksOfPart(split, false);
  const std::vector<Desk> heldout_desks = DesksOfPart(split, true);
  const bool photo_heldout = FamilyHeldOut(split, "background", "photo");
  const bool generated_heldout = FamilyHeldOut(split, "background", "generated");
  size_t occurrences[kSceneKindCount] = {};
  size_t heldout_occurrences[kSceneKindCount] = {};
  size_t photo_count = 0;
  std::vector<PlannedScene> plan;
  for (size_t i = 0; i < kinds.size(); ++i) {
    PlannedScene scene;
    scene.index = i;
    scene.seed = SubSeed(base_seed, 1000 + i);
    SceneChoice& choice = scene.choice;
    choice.kind = kinds[i];
    choice.width = sizes[i].first;
    choice.height = sizes[i].second;
    const auto k = static_cast<size_t>(choice.kind);
    // The small set alternates its parts; the full set holds out three in ten of each kind.
    const bool heldout = small ? (i % 2 == 1) : SteeredHeldOut(occurrences[k]++);
    Rng rng(SubSeed(scene.seed, 1));
    // Why a held-out scene is held out: in turn its photograph, its desk, an object of it.
    size_t reason = 1;
    if (heldout) {
      // For a kind with objects, occurrences 0, 4 and 7 become turns 0, 1 and 2: photograph, desk,
      // object. In the small set each kind occurs once, so its turn is 0, which falls to the desk
      // below.
      const size_t turn = heldout_occurrences[k]++;
      const size_t reasons = KindTakesObjects(choice.kind) ? 3 : 2;
      reason = turn % reasons;
      // A photograph can only be the reason if the split holds photographs out and the scene can
      // show one; otherwise the desk takes over. This test must precede the next, which passes the
      // desk's turn on when no desk is held out.
      if (reason == 0 && (small || !photo_heldout || !KindTakesPhoto(choice.kind))) {
        reason = 1;
      }
      if (reason == 1 && heldout_desks.empty()) {
        reason = 2;
      }
    }
    // Tune scenes show photographs only under a split that tunes on them.
    scene.photo =
        heldout ? reason == 0 : !small && !photo_heldout && (generated_heldout || rng.Chance(0.1));
    if (scene.photo) {
      if (!photos.empty()) {
        // Photographs are used in rotation: with three listed, the fourth photograph scene shows
        // the first again. With none listed the path stays empty but scene.photo is still true.
        choice.photo = photos[photo_count % photos.size()].path;
      }
      ++photo_count;
    }
    const bool heldout_desk = heldout && reason == 1;
    if (choice.kind == SceneKind::kWhiteOnWhite) {
      // White paper: the paper desk, or a sheet on a desk of the part's own.
      const bool paper_ok = FamilyHeldOut(split, "desk", "paper") == heldout_desk;
      choice.desk = paper_ok && rng.Chance(0.5)
                        ? Desk::kPaper
                        : PickFrom(rng, heldout_desk ? heldout_desks : tune_desks, Desk::kPlain);
    } else {
      choice.desk = PickFrom(rng, heldout_desk ? heldout_desks : tune_desks, Desk::kPlain);
    }
    // Drawn after the desk from the same generator, so swapping the two would change the plan for
    // a given seed.
    choice.objects = PickObjects(rng, choice.kind, split, heldout && reason == 2, heldout);
    plan.push_back(scene);
  }
  return plan;
}

}  // namespace bizcard_eval
