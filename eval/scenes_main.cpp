// scenes_main.cpp -- bizcard_scenes: renders the locator's evaluation set into a folder
//
//   bizcard_scenes --out DIR [--only N,M,...] [--small] [--seed S] [--split FILE]
//                  [--photos FILE] [--jobs N] [--require-photos]
//   bizcard_scenes --sequences --out DIR [--small] [--seed S] [--split FILE]
//                  [--sequence-split FILE] [--jobs N]
//
// Writes DIR/frames/NNNN.png, DIR/labels-{tune,heldout,all}.tsv and DIR/scenes.tsv; with
// --sequences the motion measure's and the trigger's sequences and pairs instead (see
// eval/README.md). Exit status: 0 done, 1 a scene could not be made (or a photograph is
// missing under --require-photos), 2 bad usage or unreadable lists.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scene/codec.h"
#include "scene/labels_out.h"
#include "scene/plan.h"
#include "scene/scene.h"
#include "sequence/sequence.h"

namespace {

using bizcard_eval::PlannedScene;

// Threads drawing scenes at most: each holds a few frames of doubles.
constexpr unsigned kMaxJobs = 16;

// What ParseArgs fills and main reads. A field keeps its default when its option is absent, so the
// default paths come from the build's macros.
struct Options {
  std::string out;
  std::string split = BIZCARD_EVAL_SPLIT_TSV;
  std::string photos = BIZCARD_EVAL_PHOTOS_TSV;
  std::string sequence_split = BIZCARD_EVAL_SEQUENCE_SPLIT_TSV;
  bool sequences = false;
  // The scenes and the sequences have base seeds of their own, and the value of seed alone cannot
  // tell a given seed from the default; main needs this to choose for --sequences.
  bool seed_given = false;
  // Empty stands for the whole set. It may hold repeats in any order until main sorts it.
  std::vector<size_t> only;
  bool small = false;
  bool require_photos = false;
  uint64_t seed = bizcard_eval::kDefaultBaseSeed;
  // 0 means not given, and main then asks for the processor count; ParseArgs refuses an explicit
  // 0, so the two cannot be confused.
  unsigned jobs = 0;
};

// The result of one scene, in one of three states. Written: note is empty. Skipped for want of its
// photograph: note is set and image is empty. Failed while rendering or saving: note and image are
// both set. main tells the last two apart by image alone.
struct Outcome {
  bool written = false;
  bool heldout = false;
  std::string image;
  std::string cards;
  bool has_card = false;
  std::string scene_line;
  std::string note;
};

void Usage(std::FILE* to) {
  std::fputs(
      "usage: bizcard_scenes --out DIR [--only N,M,...] [--small] [--seed S] [--split FILE]\n"
      "                      [--photos FILE] [--jobs N] [--require-photos]\n"
      "       bizcard_scenes --sequences --out DIR [--small] [--seed S] [--split FILE]\n"
      "                      [--sequence-split FILE] [--jobs N]\n"
      "  --out DIR         the folder to write frames/, the labels files and scenes.tsv into\n"
      "  --only N,M,...    only these scenes of the set (their index, from 0)\n"
      "  --small           the small set: 6 scenes at 640x480, no photographs\n"
      "  --seed S          the set's base seed\n"
      "  --split FILE      the tune / held-out split (default: the source tree's)\n"
      "  --photos FILE     the list of background photographs (default: the source tree's)\n"
      "  --jobs N          scenes drawn at once (default: the processor count, at most 16)\n"
      "  --require-photos  a missing photograph is an error, not a skipped scene\n"
      "  --sequences       the sequences and pairs of the motion measure and the trigger\n"
      "                    (with --small: three short ones and four pairs at 320x240)\n"
      "  --sequence-split FILE  their tune / held-out split (default: the source tree's)\n",
      to);
}

// Takes plain digits only; strtoull by itself would also accept spaces, signs and trailing text.
// The limit of 19 digits rules out overflow, since 9999999999999999999 is still below 2^64, and it
// also refuses 20-digit numbers that would fit. On failure *value is left as it was.
bool ParseCount(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 19 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *value = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

// Stops at the first bad argument and leaves options partly filled, so they are usable only after
// true. A repeated option overrides the earlier one, except --only, whose lists add up.
bool ParseArgs(int argc, char** argv, Options* options, std::string* reason) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Captures i by reference, so taking a value also moves the loop past it. The next argument is
    // taken whatever it looks like: after --out, even --small would be read as the folder's name.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *reason = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string text;
    uint64_t number = 0;
    if (arg == "--out") {
      if (!value(&options->out)) {
        return false;
      }
    } else if (arg == "--split") {
      if (!value(&options->split)) {
        return false;
      }
    } else if (arg == "--photos") {
      if (!value(&options->photos)) {
        return false;
      }
    } else if (arg == "--sequence-split") {
      if (!value(&options->sequence_split)) {
        return false;
      }
    } else if (arg == "--sequences") {
      options->sequences = true;
    } else if (arg == "--small") {
      options->small = true;
    } else if (arg == "--require-photos") {
      options->require_photos = true;
    } else if (arg == "--seed") {
      if (!value(&text) || !ParseCount(text, &options->seed)) {
        *reason = "--seed wants a whole number";
        return false;
      }
      options->seed_given = true;
    } else if (arg == "--jobs") {
      // The range is tested on the 64-bit number, before the cast to unsigned below, so a huge
      // count cannot wrap round into the permitted range.
      if (!value(&text) || !ParseCount(text, &number) || number == 0 || number > kMaxJobs) {
        *reason = "--jobs wants 1 to " + std::to_string(kMaxJobs);
        return false;
      }
      options->jobs = static_cast<unsigned>(number);
    } else if (arg == "--only") {
      if (!value(&text)) {
        return false;
      }
      size_t start = 0;
      // The <= lets an empty last piece be seen and refused. For "3," the first round reads 3 and
      // sets start to 2, the text's size; the second round gets an empty piece, which ParseCount
      // rejects. For "3,5" start ends at 4, past the size of 3, and the loop stops.
      while (start <= text.size()) {
        // Without a comma find gives npos, which min turns into the end of the text.
        const size_t comma = std::min(text.find(',', start), text.size());
        if (!ParseCount(text.substr(start, comma - start), &number)) {
          *reason = "--only wants scene numbers separated by commas";
          return false;
        }
        options->only.push_back(static_cast<size_t>(number));
        start = comma + 1;
      }
    } else {
      *reason = "unknown option " + arg;
      return false;
    }
  }
  // Checks on combinations wait until all arguments are read, so the order of the options does not
  // matter.
  if (options->out.empty()) {
    *reason = "--out is required";
    return false;
  }
  if (options->sequences && (!options->only.empty() || options->require_photos)) {
    *reason = "--only and --require-photos are for the scenes, not --sequences";
    return false;
  }
  return true;
}

// The path relative to the output folder, as it also stands in the labels. Scene 7 gives
// frames/0007.png; numbers above 9999 simply grow longer, and 32 bytes hold even a 20-digit index
// with its terminator.
std::string ImageName(size_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "frames/%04zu.png", index);
  return name;
}

// Runs on several threads at once: it only reads its arguments, writes a file named after its own
// index, and hands any trouble back in the note instead of printing it.
Outcome MakeScene(const PlannedScene& planned, const bizcard_eval::Split& split,
                  const std::string& out) {
  Outcome outcome;
  if (planned.photo && planned.choice.photo.empty()) {
    outcome.note = "scene " + std::to_string(planned.index) +
                   " skipped: it wants a photograph and none is listed";
    return outcome;
  }
  if (planned.photo && !std::filesystem::exists(planned.choice.photo)) {
    outcome.note = "scene " + std::to_string(planned.index) + " skipped: photograph " +
                   planned.choice.photo + " is missing (install its package; see eval/PHOTOS.md)";
    return outcome;
  }
  const bizcard_eval::SceneRecipe recipe = bizcard_eval::RecipeFor(planned.seed, planned.choice);
  bizcard_eval::GreyImage image;
  bizcard_eval::SceneTruth truth;
  std::string reason;
  // Set before rendering on purpose: from here on a return without written counts as a failure,
  // while the returns above leave image empty and count as skips.
  outcome.image = ImageName(planned.index);
  if (!bizcard_eval::RenderScene(recipe, &image, &truth, &reason) ||
      !bizcard_eval::WriteGreyPng(out + "/" + outcome.image, image, &reason)) {
    outcome.note = "scene " + std::to_string(planned.index) + " failed: " + reason;
    return outcome;
  }
  outcome.written = true;
  outcome.heldout = bizcard_eval::SceneHeldOut(recipe, split);
  outcome.has_card = !truth.cards.empty();
  outcome.cards = bizcard_eval::CardsCell(truth);
  outcome.scene_line =
      bizcard_eval::SceneLine(planned.index, outcome.image, outcome.heldout, recipe, truth);
  return outcome;
}

// Opened in binary mode so that line ends stay a single newline on every platform.
bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "bizcard_scenes: cannot create %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose stands first in the test so that the file is closed even after a short write. Its own
  // result matters too, because buffered text may fail to reach the disk only now.
  if (std::fclose(file) != 0 || !ok) {
    std::fprintf(stderr, "bizcard_scenes: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string reason;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (!ParseArgs(argc, argv, &options, &reason)) {
    std::fprintf(stderr, "bizcard_scenes: %s\n", reason.c_str());
    Usage(stderr);
    return 2;
  }
  unsigned jobs = options.jobs;
  if (jobs == 0) {
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that one job.
    jobs = std::clamp(std::thread::hardware_concurrency(), 1U, kMaxJobs);
  }
  if (options.sequences) {
    bizcard_eval::SequenceSetOptions set;
    set.out = options.out;
    set.seed = options.seed_given ? options.seed : bizcard_eval::kSequenceBaseSeed;
    set.split = options.split;
    set.sequence_split = options.sequence_split;
    set.small = options.small;
    set.jobs = jobs;
    return bizcard_eval::WriteSequenceSet(set);
  }
  bizcard_eval::Split split;
  if (!bizcard_eval::ReadSplit(options.split, &split, &reason)) {
    std::fprintf(stderr, "bizcard_scenes: %s\n", reason.c_str());
    return 2;
  }
  std::vector<bizcard_eval::Photo> photos;
  // The small set uses no photographs, so it must work without their list being readable.
  if (!options.small && !bizcard_eval::ReadPhotos(options.photos, &photos, &reason)) {
    std::fprintf(stderr, "bizcard_scenes: %s\n", reason.c_str());
    return 2;
  }
  const std::vector<PlannedScene> plan =
      bizcard_eval::PlanScenes(options.seed, split, photos, options.small);
  std::vector<size_t> wanted = options.only;
  if (wanted.empty()) {
    for (const PlannedScene& scene : plan) {
      wanted.push_back(scene.index);
    }
  }
  // Sorting brings repeats together for unique and puts the largest number last for the range
  // check: 5,2,5 becomes 2,5. A repeat left in would let two threads write the same PNG.
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  if (!wanted.empty() && wanted.back() >= plan.size()) {
    std::fprintf(stderr, "bizcard_scenes: the set has scenes 0 to %zu only\n", plan.size() - 1);
    return 2;
  }
  std::error_code error;
  // Makes the output folder along with frames, which the text files written at the end rely on.
  // Folders that already exist are no error.
  std::filesystem::create_directories(options.out + "/frames", error);
  if (error) {
    std::fprintf(stderr, "bizcard_scenes: cannot create %s/frames: %s\n", options.out.c_str(),
                 error.message().c_str());
    return 2;
  }
  // Sized before any thread starts and never resized, so each worker can fill its own slot without
  // a lock.
  std::vector<Outcome> outcomes(wanted.size());
  std::atomic<size_t> next{0};
  std::mutex progress;
  auto worker = [&]() {
    // The atomic increment hands each position to exactly one thread, and a thread that finishes a
    // quick scene simply takes the next one.
    for (size_t k = next++; k < wanted.size(); k = next++) {
      outcomes[k] = MakeScene(plan[wanted[k]], split, options.out);
      if (!outcomes[k].note.empty()) {
        const std::lock_guard<std::mutex> lock(progress);
        std::fprintf(stderr, "bizcard_scenes: %s\n", outcomes[k].note.c_str());
      }
    }
  };
  std::vector<std::thread> threads;
  // Counts from 1 because the main thread draws too: 4 jobs and 6 scenes start 3 threads, and a
  // single scene starts none.
  for (unsigned t = 1; t < std::min<size_t>(jobs, wanted.size()); ++t) {
    threads.emplace_back(worker);
  }
  worker();
  // All slots must be filled before they are read below, and a thread destroyed without being
  // joined would end the program.
  for (std::thread& thread : threads) {
    thread.join();
  }

  const std::string banner = "# bizcard evaluation scenes: base seed " +
                             std::to_string(options.seed) + (options.small ? ", small set" : "") +
                             "\n# cards: each card's corners x,y in frame pixels, clockwise from "
                             "the corner nearest (0,0), then cut / covered (eval/LABELS.md)\n";
  const std::string header = "image\tcard\tcards\n";
  std::string all = banner + header;
  std::string tune = banner + "# the tune part\n" + header;
  std::string heldout = banner + "# the held-out part\n" + header;
  std::string scenes = bizcard_eval::SceneHeader() + "\n";
  std::string notes;
  bool failed = false;
  // Goes by slot, not by finishing time, so the lines come out in scene order however many jobs
  // ran.
  for (size_t k = 0; k < outcomes.size(); ++k) {
    const Outcome& o = outcomes[k];
    if (!o.note.empty()) {
      notes += o.note + "\n";
      const bool skipped = !o.written && o.image.empty();
      // A skipped scene spoils the exit status only under --require-photos; a failed one always
      // does.
      failed = failed || !skipped || options.require_photos;
    }
    if (!o.written) {
      continue;
    }
    const std::string line = o.image + "\t" + (o.has_card ? "yes" : "no") + "\t" + o.cards + "\n";
    all += line;
    (o.heldout ? heldout : tune) += line;
    scenes += o.scene_line + "\n";
  }
  const std::string dir = options.out + "/";
  // Written even when some scenes failed, so the labels cover the frames that were made. The chain
  // stops at the first file that cannot be written.
  bool ok = WriteText(dir + "labels-all.tsv", all) && WriteText(dir + "labels-tune.tsv", tune) &&
            WriteText(dir + "labels-heldout.tsv", heldout) && WriteText(dir + "scenes.tsv", scenes);
  if (ok && !notes.empty()) {
    ok = WriteText(dir + "notes.txt", notes);
  }
  return ok && !failed ? 0 : 1;
}
