// families.cpp -- the families' names, sequence_split.tsv and the held-out rule
#include <algorithm>
#include <sstream>

#include "sequence/sequence.h"

namespace bizcard_eval {
namespace {

// sequence_split.tsv is a short list: anything longer is not one.
constexpr size_t kMaxSplitBytes = size_t{1} << 20;

}  // namespace

// These strings are what ParseSequenceSplit compares the second column of the split file with, so
// changing one here makes an existing file fail with an unknown family.
const char* SequenceFamilyName(SequenceFamily family) {
  switch (family) {
    case SequenceFamily::kPlacement:
      return "placement";
    case SequenceFamily::kNudge:
      return "nudge";
    case SequenceFamily::kTurn:
      return "turn";
    case SequenceFamily::kReplace:
      return "replace";
    case SequenceFamily::kSecondCard:
      return "second_card";
    case SequenceFamily::kTakeAway:
      return "take_away";
    case SequenceFamily::kHover:
      return "hover";
    case SequenceFamily::kStillScene:
      return "still_scene";
    case SequenceFamily::kLightDrift:
      return "light_drift";
    case SequenceFamily::kExposureStep:
      return "exposure_step";
    case SequenceFamily::kLampOn:
      return "lamp_on";
    case SequenceFamily::kPenSlide:
      return "pen_slide";
    case SequenceFamily::kPassingShadow:
      return "passing_shadow";
    case SequenceFamily::kDarkCamera:
      return "dark_camera";
    case SequenceFamily::kCameraShake:
      return "camera_shake";
  }
  return "?";
}

// Clears the old entries first and appends as it reads, so a failure leaves the entries accepted
// before the bad line in `split`. Only a true return means that the list is complete.
bool ParseSequenceSplit(const std::string& text, Split* split, std::string* reason) {
  split->entries.clear();
  std::istringstream lines(text);
  std::string line;
  size_t number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines are counted too, so that the number in a message matches the line in
    // the file.
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) {
      line.erase(hash);
    }
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string field;
    while (fields >> field) {
      f.push_back(field);
    }
    if (f.empty()) {
      continue;
    }
    const std::string at = "line " + std::to_string(number) + ": ";
    if (f.size() != 3) {
      *reason = at + "expected kind, family and part";
      return false;
    }
    if (f[0] != "sequence") {
      *reason = at + "unknown kind '" + f[0] + "'";
      return false;
    }
    bool known = false;
    // Casting the index works only while the enum's values run from 0 to kSequenceFamilyCount - 1
    // without gaps.
    for (size_t i = 0; i < kSequenceFamilyCount; ++i) {
      known = known || f[1] == SequenceFamilyName(static_cast<SequenceFamily>(i));
    }
    if (!known) {
      *reason = at + "unknown family '" + f[1] + "'";
      return false;
    }
    if (f[2] != "tune" && f[2] != "heldout") {
      *reason = at + "part must be tune or heldout";
      return false;
    }
    // A second line for a family is refused even when it names the same part.
    if (std::any_of(split->entries.begin(), split->entries.end(),
                    [&](const SplitEntry& e) { return e.family == f[1]; })) {
      *reason = at + f[1] + " named twice";
      return false;
    }
    split->entries.push_back({f[0], f[1], f[2] == "heldout"});
  }
  // A family left out is an error, not a default, so adding one to the enum requires a new line in
  // the file. An empty text fails here at the first family.
  for (size_t i = 0; i < kSequenceFamilyCount; ++i) {
    const std::string name = SequenceFamilyName(static_cast<SequenceFamily>(i));
    if (std::none_of(split->entries.begin(), split->entries.end(),
                     [&](const SplitEntry& e) { return e.family == name; })) {
      *reason = "no part for sequence " + name;
      return false;
    }
  }
  return true;
}

bool ReadSequenceSplit(const std::string& path, Split* split, std::string* reason) {
  std::string text;
  std::string why;
  // A read failure reports straight into `reason`; a parse failure goes through `why`, so that the
  // path can be put before it.
  if (!ReadSmallFile(path, kMaxSplitBytes, &text, reason)) {
    return false;
  }
  if (!ParseSequenceSplit(text, split, &why)) {
    *reason = path + ": " + why;
    return false;
  }
  return true;
}

bool SequenceHeldOut(SequenceFamily family, const SceneRecipe& recipe, const Split& scene_split,
                     const Split& sequence_split) {
  // Either split is enough to hold a sequence out: its family may be for tuning while its scene is
  // not.
  return FamilyHeldOut(sequence_split, "sequence", SequenceFamilyName(family)) ||
         SceneHeldOut(recipe, scene_split);
}

}  // namespace bizcard_eval
