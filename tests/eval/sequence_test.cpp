// sequence_test.cpp -- the evaluation sequences' and pairs' own invariants: the split, the
// labels a plan implies (times, placements, takes), what each pair changes, and the files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "read/grey_image.h"
#include "read/y4m_reader.h"
#include "scene/plan.h"
#include "scene/scene.h"
#include "sequence/script.h"
#include "sequence/sequence.h"

namespace bizcard_eval {
namespace {

// Tests of planned sequences and image pairs, mostly on the plans themselves, without rendering.
// The scene split and the sequence split are loaded by the first two helpers and together decide
// whether a sequence is held out. Plans are then walked frame by frame or pair by pair and their
// labels checked against the recipes, while one test drives the script that moves hand and card.
// The last test writes a small set to disk and reads it back through the tool's own readers. A
// split that fails to load is reported, but the test goes on with what was returned.
Split SceneSplit() {
  Split split;
  std::string reason;
  EXPECT_TRUE(ReadSplit(BIZCARD_EVAL_SPLIT_TSV, &split, &reason)) << reason;
  return split;
}

Split SequenceSplit() {
  Split split;
  std::string reason;
  EXPECT_TRUE(ReadSequenceSplit(BIZCARD_EVAL_SEQUENCE_SPLIT_TSV, &split, &reason)) << reason;
  return split;
}

// Looks at the recipe's item list only; it does not tell whether the card is in view.
bool HasCard(const SceneRecipe& recipe) {
  for (const Item& item : recipe.items) {
    if (item.kind == ItemKind::kCard) {
      return true;
    }
  }
  return false;
}

// Empty cells between tabs are kept, but one after a final tab is lost: "a", tab, tab, "b" gives
// three cells, while "a", tab gives one. A row whose last column is empty would thus come out one
// cell short.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  std::string cell;
  while (std::getline(in, cell, '\t')) {
    cells.push_back(cell);
  }
  return cells;
}

TEST(SequenceTest, SplitRefusesBadLists) {
  const Split split = SequenceSplit();
  // One entry for each family, no more and no fewer.
  EXPECT_EQ(split.entries.size(), kSequenceFamilyCount);
  std::string text;
  std::string reason;
  ASSERT_TRUE(ReadSmallFile(BIZCARD_EVAL_SEQUENCE_SPLIT_TSV, 1 << 20, &text, &reason));
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {text + "sequence nudge tune\n", "named twice"},
      {text + "desk nudge tune\n", "unknown kind"},
      {text + "sequence juggling tune\n", "unknown family"},
      {text + "sequence nudge maybe\n", "tune or heldout"},
      {text + "sequence nudge\n", "expected kind"},
      {"sequence placement tune\n", "no part for"},
  };
  for (const auto& c : cases) {
    Split bad;
    EXPECT_FALSE(ParseSequenceSplit(c.text, &bad, &reason));
    EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
  }
}

TEST(SequenceTest, HeldOutByFamilyOrDesk) {
  const Split scenes = SceneSplit();
  const Split sequences = SequenceSplit();
  SceneRecipe recipe;
  recipe.desk = Desk::kPlain;
  EXPECT_FALSE(SequenceHeldOut(SequenceFamily::kNudge, recipe, scenes, sequences));
  // The desk is the same as in the line before, so the family alone makes the difference; below,
  // the fabric desk alone does it for a family that is otherwise in the tune part.
  EXPECT_TRUE(SequenceHeldOut(SequenceFamily::kCameraShake, recipe, scenes, sequences));
  recipe.desk = Desk::kFabric;
  EXPECT_TRUE(SequenceHeldOut(SequenceFamily::kNudge, recipe, scenes, sequences));
}

TEST(SequenceTest, FrameTimesRoundToTheMillisecond) {
  EXPECT_EQ(FrameTimeMs(0, 30), 0);
  EXPECT_EQ(FrameTimeMs(1, 30), 33);
  // Rounded from the exact time, 66.67 ms, and not summed from rounded steps: 33 + 33 would give
  // 66 and drift further with each frame.
  EXPECT_EQ(FrameTimeMs(2, 30), 67);
  EXPECT_EQ(FrameTimeMs(3, 12), 250);
  EXPECT_EQ(FrameTimeMs(1, 12), 83);
}

// The rows walk through the thresholds. A shift of 5.9 levels still counts as still, 8 is neither
// changed nor still, and 10 is a change, in either direction. Motion decides by itself, even in an
// unsure frame. Without motion, an unsure frame leaves open what its shift does not settle: at 0
// neither question is asked, at 8 only stillness is, with the answer no, and at 12 both are.
TEST(SequenceTest, AnswersFollowMotionAndBrightness) {
  // change and still: 1 yes, 0 no, -1 not asked.
  const struct {
    double shift;
    bool moved;
    bool unsure;
    int change;
    int still;
  } cases[] = {
      {0.0, false, false, 0, 1},   {-5.9, false, false, 0, 1}, {8.0, false, false, 0, 0},
      {-10.0, false, false, 1, 0}, {0.0, true, false, 1, 0},   {3.0, true, true, 1, 0},
      {0.0, false, true, -1, -1},  {8.0, false, true, -1, 0},  {12.0, false, true, 1, 0},
  };
  for (const auto& c : cases) {
    SequenceFrame after;
    after.moved = c.moved;
    after.unsure = c.unsure;
    const PairAnswer answer = AnswerPair(after, 100, 100 + c.shift);
    const int change = answer.change_asked ? static_cast<int>(answer.change) : -1;
    const int still = answer.still_asked ? static_cast<int>(answer.still) : -1;
    EXPECT_EQ(change, c.change) << c.moved << c.unsure << " " << c.shift;
    EXPECT_EQ(still, c.still) << c.moved << c.unsure << " " << c.shift;
  }
}

// The labels every planned sequence implies: frames at their rate, each placement one run
// of frames holding a card, taken once, 300 ms after it settled, nothing moving before.
TEST(SequenceTest, PlannedSequencesKeepTheirLabelsRules) {
  const Split scenes = SceneSplit();
  const Split sequences = SequenceSplit();
  const std::vector<SequencePlan> plan = PlanSequences(kSequenceBaseSeed, false);
  ASSERT_GE(plan.size(), 60U);
  size_t heldout = 0;
  std::map<SequenceFamily, size_t> tune_of;
  std::map<Desk, size_t> placement_desks;
  for (const SequencePlan& s : plan) {
    SCOPED_TRACE(s.name);
    ASSERT_GE(s.frames.size(), 20U);
    ASSERT_LE(s.frames.size(), 60U);
    // One held-out frame is enough to hold out the whole sequence.
    bool held = false;
    // State of the walk: the placement now running (0 for none), the index of its first frame, and
    // whether it has been taken yet.
    int placement = 0;
    size_t start = 0;
    bool taken = false;
    for (size_t k = 0; k < s.frames.size(); ++k) {
      const SequenceFrame& f = s.frames[k];
      EXPECT_EQ(f.time_ms, FrameTimeMs(k, s.fps));
      held = held || SequenceHeldOut(s.family, f.recipe, scenes, sequences);
      // Runs when a placement begins, ends or gives way directly to the next. In the last two
      // cases the old one must already have been taken.
      if (f.placement != placement) {
        // A new placement only counts on; one that ended was taken.
        EXPECT_TRUE(placement == 0 || taken) << "frame " << k;
        if (f.placement != 0) {
          EXPECT_GT(f.placement, placement) << "frame " << k;
          start = k;
          taken = false;
        }
        placement = f.placement;
      }
      if (f.placement == 0) {
        EXPECT_FALSE(f.take) << "frame " << k;
        continue;
      }
      EXPECT_TRUE(HasCard(f.recipe)) << "frame " << k;
      const SequenceFrame& first = s.frames[start];
      // The first frame of a placement is exempt, as the card may still have moved to get there.
      // The frame of the take is included, because the flag is set only further down.
      if (!taken && k > start) {
        EXPECT_FALSE(f.moved || f.unsure || f.lamp_switched) << "frame " << k;
        // Compared with the placement's first frame and not with the one before, so a slow drift
        // cannot add up unnoticed.
        EXPECT_LT(std::fabs(f.exposure_levels - first.exposure_levels), kStillLevels);
        EXPECT_EQ(f.gain_levels, first.gain_levels) << "frame " << k;
        EXPECT_EQ(f.recipe.lighting.noise, first.recipe.lighting.noise) << "frame " << k;
      }
      if (f.take) {
        EXPECT_FALSE(taken) << "frame " << k;
        // Together with the next line this makes the take the earliest frame at or past the
        // settling time. At 30 frames a second, a placement starting at frame 10 (333 ms) is due
        // at 633 ms: frame 18 (600 ms) is too early, frame 19 (633 ms) is the take.
        EXPECT_GE(f.time_ms, first.time_ms + kSettleMs);
        EXPECT_LT(s.frames[k - 1].time_ms, first.time_ms + kSettleMs);
        taken = true;
      }
    }
    // The loop checks a placement only when another value follows it, so one that lasts to the
    // final frame is checked here.
    EXPECT_TRUE(placement == 0 || taken);
    heldout += held ? 1 : 0;
    // Adding 0 still creates the entry, so a family with no tune sequence shows up in the loop
    // below with a count of 0.
    tune_of[s.family] += held ? 0 : 1;
    if (s.family == SequenceFamily::kPlacement) {
      ++placement_desks[s.desk];
    }
  }
  EXPECT_EQ(placement_desks.size(), kDeskCount);
  for (const auto& [family, count] : tune_of) {
    const bool held_family = FamilyHeldOut(sequences, "sequence", SequenceFamilyName(family));
    // Holds both ways: a held-out family has no tune sequence, and any other planned family keeps
    // at least one despite its held-out desks.
    EXPECT_EQ(count == 0, held_family) << SequenceFamilyName(family);
  }
  // The held-out part must lie between a fifth and a half of the plan; multiplying avoids the
  // rounding of an integer division.
  EXPECT_GE(heldout * 5, plan.size());
  EXPECT_LE(heldout * 2, plan.size());
}

TEST(SequenceTest, PairsChangeWhatTheySay) {
  const std::vector<PairPlan> pairs = PlanPairs(kSequenceBaseSeed, false);
  ASSERT_GE(pairs.size(), 150U);
  size_t made = 0;
  for (const PairPlan& p : pairs) {
    SCOPED_TRACE(p.what);
    if (!p.made) {
      continue;
    }
    ++made;
    // The text before the colon names the change. Without a colon, find gives npos and substr
    // keeps the whole text.
    const std::string what = p.what.substr(0, p.what.find(':'));
    const bool moves = what == "card placed" || what == "moved 10 px" || what == "moved 3 px" ||
                       what == "turned 5 degrees" || what == "card removed" ||
                       what == "hand entering" || what == "pen sliding" || what == "shadow";
    EXPECT_EQ(p.after.moved, moves);
    EXPECT_FALSE(p.after.unsure);
    EXPECT_EQ(p.after.lamp_switched, what == "lamp on");
    const Point shift = p.after.recipe.camera.shift;
    const double jitter = std::sqrt(shift.x * shift.x + shift.y * shift.y);
    // The small margin allows for rounding in the square root when the shift has a length of
    // exactly 1.
    EXPECT_LE(jitter, 1.0 + 1e-12);
    // rfind from position 0 tests for a prefix: the camera shifts in the jitter pairs and in no
    // others.
    EXPECT_EQ(jitter > 0, what.rfind("jitter", 0) == 0);
  }
  // Pairs that could not be made are skipped above, so at least nine in ten must have been made
  // for the test to mean anything.
  EXPECT_GE(made * 10, pairs.size() * 9);
}

TEST(SequenceTest, HandCarriesTheCardItHolds) {
  Script script(7, 640, 480, Desk::kWood, 0.1);
  const size_t card = script.AddTrack(script.NewCard());
  Pose target;
  ASSERT_TRUE(script.FindCardSpot(script.track(card).item, {}, {}, &target));
  const Script::Errand errand = script.CarryIn(card, target, 100);
  // A negative index would mean that there is no hand, and must be ruled out before the cast to
  // size_t.
  ASSERT_GE(errand.hand, 0);
  const auto hand = static_cast<size_t>(errand.hand);
  // Distance between the centres of card and hand at time t. While the hand holds the card it must
  // stay constant, whatever path they take.
  auto gap = [&](double t) {
    const Pose a = script.PoseAt(card, t);
    const Pose b = script.PoseAt(hand, t);
    return std::hypot(a.centre.x - b.centre.x, a.centre.y - b.centre.y);
  };
  const double held = gap(100);
  for (int step = 0; 100 + 25 * step <= errand.release_ms; ++step) {
    EXPECT_NEAR(gap(100 + 25 * step), held, 1e-9) << step;
  }
  // After the release the hand must have drawn away and left the picture, with the card staying
  // behind in view.
  EXPECT_GT(gap(errand.done_ms), held + 50);
  EXPECT_FALSE(script.InView(script.track(hand).item, script.PoseAt(hand, errand.done_ms)));
  EXPECT_TRUE(script.InView(script.track(card).item, script.PoseAt(card, errand.done_ms)));
  EXPECT_FALSE(script.InView(script.track(card).item, script.PoseAt(card, 0)));
}

// The small set written: the y4m streams hold the PNG frames, as the tool reads them, and
// the labels chain each sequence's frames.
TEST(SequenceTest, SmallSetFilesAgree) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / "bizcard_sequence_test";
  // Clears what an earlier run may have left, so that the files checked below come from this one.
  std::filesystem::remove_all(out);
  SequenceSetOptions options;
  options.out = out.string();
  options.split = BIZCARD_EVAL_SPLIT_TSV;
  options.sequence_split = BIZCARD_EVAL_SEQUENCE_SPLIT_TSV;
  options.small = true;
  options.jobs = 2;
  ASSERT_EQ(WriteSequenceSet(options), 0);
  std::ifstream labels(out / "sequences-all.tsv");
  std::string line;
  std::vector<std::vector<std::string>> rows;
  while (std::getline(labels, line)) {
    if (!line.empty() && line[0] != '#') {
      rows.push_back(Cells(line));
    }
  }
  ASSERT_GT(rows.size(), 40U);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"sequence", "time", "image", "previous", "change",
                                               "still", "placement", "take", "cards"}));
  std::map<std::string, std::vector<std::string>> images;
  for (size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 9U);
    std::vector<std::string>& list = images[rows[i][0]];
    // Each row names the image of the row before it in the same sequence, and a sequence's first
    // row has a dash. The rows must therefore be in playing order.
    EXPECT_EQ(rows[i][3], list.empty() ? "-" : list.back());
    list.push_back(rows[i][2]);
  }
  ASSERT_EQ(images.size(), 3U);
  for (const auto& [name, frames] : images) {
    SCOPED_TRACE(name);
    std::FILE* file = std::fopen((out / "sequences" / (name + ".y4m")).string().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    bizcard_tool::Y4mStream stream;
    std::string reason;
    ASSERT_TRUE(bizcard_tool::OpenY4m(file, "", &stream, &reason)) << reason;
    // Full range means the grey levels are stored unscaled, without which the stream could not
    // match the PNG pixels exactly.
    EXPECT_EQ(stream.range, bizcard_tool::LumaRange::kFull);
    for (const std::string& image : frames) {
      bizcard_tool::GreyFrame from_stream;
      bizcard_tool::GreyFrame from_png;
      ASSERT_EQ(bizcard_tool::ReadY4mFrame(&stream, &from_stream, &reason),
                bizcard_tool::Y4mStep::kFrame)
          << reason;
      ASSERT_TRUE(bizcard_tool::LoadGreyImage((out / image).string(), &from_png, &reason));
      EXPECT_EQ(from_stream.pixels, from_png.pixels) << image;
    }
    bizcard_tool::GreyFrame extra;
    std::string reason_end;
    // After the last labelled image the stream has to end, so a frame without a label is caught as
    // well.
    EXPECT_EQ(bizcard_tool::ReadY4mFrame(&stream, &extra, &reason_end),
              bizcard_tool::Y4mStep::kEnd);
    std::fclose(file);
  }
  EXPECT_TRUE(std::filesystem::exists(out / "motion-all.tsv"));
  EXPECT_TRUE(std::filesystem::exists(out / "pairs" / "0003-b.png"));
  std::filesystem::remove_all(out);
}

}  // namespace
}  // namespace bizcard_eval
