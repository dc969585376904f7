// sequence.h -- labelled frame sequences and pairs for the motion measure and the trigger
//
// A sequence is a short film of the desk drawn by the scene renderer (scene.h) one frame at
// a time: hands bring, push, turn and take away cards, hover, the light drifts or steps, a
// lamp comes on, a pen slides, a shadow passes, the camera shakes or grows noisy. A pair is
// two frames of one desk with one such change between them, for the motion measure alone.
// Both come from a base seed alone, their parts from the two split files; eval/LABELS.md
// gives their labels, eval/README.md the set.
//
//   const std::vector<SequencePlan> plan = PlanSequences(seed, false);
//   for (const SequenceFrame& frame : plan[0].frames) RenderScene(frame.recipe, ...)
//
// The frames' recipes are complete but for the brightness steps, which are given in grey
// levels and turned into the light's factors against the first frame's mean
// (ApplyBrightness), so that a step of 12 levels is one whatever the desk's tone.
#ifndef BIZCARD_EVAL_SEQUENCE_SEQUENCE_H
#define BIZCARD_EVAL_SEQUENCE_SEQUENCE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/plan.h"
#include "scene/scene.h"

namespace bizcard_eval {

// What happens in a sequence or a pair: the families of sequence_split.tsv.
enum class SequenceFamily : uint8_t {
  kPlacement,      // a hand brings a card, lays it down and withdraws
  kNudge,          // a lying card pushed by 3 to 10 px
  kTurn,           // a lying card turned by 3 to 10 degrees
  kReplace,        // a card taken away and another laid in its place
  kSecondCard,     // a second card laid beside the first
  kTakeAway,       // every card taken away
  kHover,          // hands over an empty desk or a lying card, nothing laid
  kStillScene,     // nothing changes but the sensor's noise
  kLightDrift,     // the light creeping up by a few levels
  kExposureStep,   // auto exposure or the sensor's gain stepping by 10 to 25 levels
  kLampOn,         // a lamp switched on (or off)
  kPenSlide,       // a pen sliding at the frame's edge
  kPassingShadow,  // a shadow passing over the desk
  kDarkCamera,     // low light, strong noise, the noise's gain doubling
  kCameraShake,    // the whole picture jittering by up to 1 px
};
inline constexpr size_t kSequenceFamilyCount = 15;
const char* SequenceFamilyName(SequenceFamily family);

// sequence_split.tsv: "sequence family part" a line, '#' comments, every family once. Its
// entries go into a Split of their own (kind "sequence"), read with FamilyHeldOut.
bool ParseSequenceSplit(const std::string& text, Split* split, std::string* reason);
bool ReadSequenceSplit(const std::string& path, Split* split, std::string* reason);

// Held out when the family is (sequence_split.tsv), or the desk or any object lying in the
// frame is (split.tsv, as for a scene).
bool SequenceHeldOut(SequenceFamily family, const SceneRecipe& recipe, const Split& scene_split,
                     const Split& sequence_split);

// One frame as drawn, with what the generator knows of it and of the pair from the frame
// before (the first frame's pair fields mean nothing).
struct SequenceFrame {
  SceneRecipe recipe;
  int64_t time_ms = 0;         // from the sequence's start
  double exposure_levels = 0;  // the light raised by this many grey levels over the first frame
  double gain_levels = 0;      // the sensor's gain raised by this many levels (noise grows too)
  bool moved = false;          // something in view moved by a pixel or more, came or went
  bool unsure = false;         // something moved by less, or came or went showing only faintly
  bool lamp_switched = false;  // a lamp went on or off since the frame before
  int placement = 0;           // the placement lying settled in this frame, from 1; 0 none
  bool take = false;           // the frame a person takes the picture of that placement from
};

struct SequencePlan {
  size_t index = 0;
  std::string name;  // "<family>-NN", the folder of its frames
  SequenceFamily family = SequenceFamily::kPlacement;
  int fps = 10;  // frames a second; frame k is taken at round(k * 1000 / fps) ms
  Desk desk = Desk::kPlain;
  std::string note;  // what happens, for the list of sequences
  std::vector<SequenceFrame> frames;
};

struct PairPlan {
  size_t index = 0;
  bool made = false;  // false when its desk had no room for what it shows
  SequenceFamily family = SequenceFamily::kStillScene;
  std::string what;      // the pair's change: "noise", "jitter 1 px", "moved 3 px", ...
  SequenceFrame before;  // previous
  SequenceFrame after;   // image; its pair fields tell the change from `before`
};

// The base seed of the sequences and pairs.
inline constexpr uint64_t kSequenceBaseSeed = 20240904;
// A placement is taken once it has lain still this long.
inline constexpr int64_t kSettleMs = 300;
// Brightness shifts that a person calls a change, and at most still.
inline constexpr double kChangeLevels = 10;
inline constexpr double kStillLevels = 6;

// The set: 73 sequences of 20 to 60 frames and 198 pairs; the small set is three short
// sequences and four pairs at 320 x 240, for the tests.
std::vector<SequencePlan> PlanSequences(uint64_t base_seed, bool small);
std::vector<PairPlan> PlanPairs(uint64_t base_seed, bool small);

// The frame's recipe with its brightness steps made factors of the light, given the mean
// grey level (0 to 255) of the first frame drawn without them.
SceneRecipe ApplyBrightness(const SequenceFrame& frame, double first_mean);

// What a person says of a pair, from whether something moved and the frames' mean levels:
// changed when something moved or the mean shifted by kChangeLevels or more, still when
// nothing moved and it shifted by kStillLevels at most. A motion too small to tell leaves
// a question unasked unless the brightness answers it.
struct PairAnswer {
  bool change_asked = true;
  bool change = false;
  bool still_asked = true;
  bool still = false;
};
PairAnswer AnswerPair(const SequenceFrame& after, double mean_before, double mean_after);

// The mean grey level of a frame.
double MeanLevel(const GreyImage& image);

// The YUV4MPEG2 stream header of a grey sequence at `fps` frames a second.
std::string Y4mHeader(size_t width, size_t height, int fps);

// Renders the sequences and pairs into `out` (eval/README.md): sequences/, pairs/, the
// labels files and the lists. Returns 0 when all were made (some may be skipped for want of
// room, noted in notes-sequences.txt), 1 when any failed, 2 for unreadable split files or
// an uncreatable folder.
struct SequenceSetOptions {
  std::string out;
  uint64_t seed = kSequenceBaseSeed;
  std::string split;           // split.tsv
  std::string sequence_split;  // sequence_split.tsv
  bool small = false;
  unsigned jobs = 1;
};
int WriteSequenceSet(const SequenceSetOptions& options);

}  // namespace bizcard_eval

#endif  // BIZCARD_EVAL_SEQUENCE_SEQUENCE_H
