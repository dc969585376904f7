// write_set.cpp -- rendering the sequences and pairs into a folder, several at once
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "scene/codec.h"
#include "scene/labels_out.h"
#include "sequence/sequence.h"

namespace bizcard_eval {
namespace {

// Renders the planned sequences and pairs into PNG files, with a Y4M video beside each rendered
// sequence, and writes tab-separated tables of what the images show. WriteSequenceSet plans
// everything first; its worker threads then claim jobs from a shared counter and pass them to
// WriteSequence or WritePair. Each job fills a Written slot of its own, so only the progress
// messages need a lock. The tables are built after the threads have joined, in plan order, so
// their row order does not depend on which thread finished first.
struct FileCloser {
  // The result of fclose is dropped here, so code that must know its data went out calls fflush
  // and checks it first. A failed fopen is harmless: unique_ptr does not call its deleter on null.
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// What one sequence or pair left behind: its labels lines and its line in the list.
struct Written {
  // Set last, once all of the job's files are written. While it is false, lines and listed are
  // ignored and note says why.
  bool ok = false;
  bool heldout = false;
  std::string lines;
  std::string listed;
  // Empty on success. The text " skipped: " in it marks a job that had nothing to render;
  // WriteSequenceSet counts a note without it as a failure.
  std::string note;
};

std::string YesNo(bool value) {
  return value ? "yes" : "no";
}

// Rounds to the given decimals, so 3.456 with 2 gives "3.46". Text beyond 31 characters would be
// cut, not overflow.
std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The cards cell of a frame: the cards whose outline shows (a card beyond the edge whose
// shadow alone reaches in is not in the frame).
std::string ShownCards(SceneTruth truth) {
  // The truth came in by value, so dropping cards leaves the caller's copy whole. A card with an
  // outside share of 0.97 stays, one with 1 goes.
  truth.cards.erase(std::remove_if(truth.cards.begin(), truth.cards.end(),
                                   [](const CardTruth& c) { return c.outside_share >= 1; }),
                    truth.cards.end());
  return CardsCell(truth);
}

// The PNG is written only if rendering succeeded. The pixels stay in *image, since callers still
// need them for the mean level and the video.
bool Draw(const SceneRecipe& recipe, const std::string& path, GreyImage* image, SceneTruth* truth,
          std::string* reason) {
  return RenderScene(recipe, image, truth, reason) && WriteGreyPng(path, *image, reason);
}

bool Held(const SequenceFrame& frame, SequenceFamily family, const Split& scene_split,
          const Split& sequence_split) {
  return SequenceHeldOut(family, frame.recipe, scene_split, sequence_split);
}

// Frames are rendered strictly in order, because brightness, the previous image and the change and
// still answers depend on earlier frames. On failure the sequence gets no table rows, though files
// already written stay on disk.
Written WriteSequence(const SequencePlan& plan, const std::string& out, const Split& scene_split,
                      const Split& sequence_split) {
  Written w;
  if (plan.frames.empty()) {
    w.note = "sequence " + plan.name + " skipped: " + plan.note;
    return w;
  }
  const std::string folder = "sequences/" + plan.name;
  // The error code is what counts: create_directories also returns false when the folder already
  // exists, which is fine here.
  std::error_code error;
  std::filesystem::create_directories(out + "/" + folder, error);
  if (error) {
    w.note = "sequence " + plan.name + ": cannot create its folder: " + error.message();
    return w;
  }
  const std::string y4m_path = out + "/sequences/" + plan.name + ".y4m";
  const File y4m(std::fopen(y4m_path.c_str(), "wb"));
  if (!y4m) {
    w.note = "sequence " + plan.name + ": cannot create " + y4m_path + ": " + std::strerror(errno);
    return w;
  }
  const SceneRecipe& first = plan.frames.front().recipe;
  // The video has one header for all its frames, so each frame must have the size of the first.
  const std::string header = Y4mHeader(first.camera.width, first.camera.height, plan.fps);
  bool wrote = std::fwrite(header.data(), 1, header.size(), y4m.get()) == header.size();
  double first_mean = 0;
  double last_mean = 0;
  std::string previous = "-";
  size_t placements = 0;
  size_t takes = 0;
  for (size_t k = 0; k < plan.frames.size() && wrote; ++k) {
    const SequenceFrame& frame = plan.frames[k];
    char name[32];
    std::snprintf(name, sizeof name, "/%04zu.png", k);
    // This name is relative to the output folder, such as "sequences/<name>/0007.png" for k = 7,
    // and goes into the tables; only the path for writing gets the output folder in front.
    const std::string image_name = folder + name;
    GreyImage image;
    SceneTruth truth;
    std::string reason;
    std::string path = out;
    path += "/";
    path += image_name;
    // Frame 0 is drawn with a mean of 0, as nothing has been measured yet; later frames get the
    // measured mean of frame 0, not that of the frame before.
    if (!Draw(ApplyBrightness(frame, first_mean), path, &image, &truth, &reason)) {
      w.note = "sequence " + plan.name + " failed: " + reason;
      return w;
    }
    const double mean = MeanLevel(image);
    if (k == 0) {
      first_mean = mean;
    }
    static const char kFrameTag[] = "FRAME\n";
    // The minus one leaves out the string's closing zero byte, so six bytes precede the pixels. A
    // short write ends the loop after this frame and is reported below.
    wrote =
        std::fwrite(kFrameTag, 1, sizeof kFrameTag - 1, y4m.get()) == sizeof kFrameTag - 1 &&
        std::fwrite(image.pixels.data(), 1, image.pixels.size(), y4m.get()) == image.pixels.size();
    // One held-out frame puts the whole sequence in the held-out part, so a sequence is never
    // divided between the two parts.
    w.heldout = w.heldout || Held(frame, plan.family, scene_split, sequence_split);
    std::string change = "-";
    std::string still = "-";
    // The first frame has nothing before it, so both answers stay "-". Later a "-" means the
    // question is not asked of this pair, which differs from "no".
    if (k > 0) {
      const PairAnswer answer = AnswerPair(frame, last_mean, mean);
      change = answer.change_asked ? YesNo(answer.change) : "-";
      still = answer.still_asked ? YesNo(answer.still) : "-";
    }
    // Placements are numbered from 1, with 0 for none, so the highest number seen serves as the
    // count.
    placements = std::max(placements, static_cast<size_t>(frame.placement));
    takes += frame.take ? 1 : 0;
    // Eight cells, each with a tab after it, then the cards cell: the order must match
    // sequence_header in WriteSequenceSet.
    for (const std::string& cell :
         {plan.name, std::to_string(frame.time_ms), image_name, previous, change, still,
          frame.placement > 0 ? std::to_string(frame.placement) : std::string("-"),
          std::string(frame.take ? "yes" : "-")}) {
      w.lines += cell;
      w.lines += '\t';
    }
    w.lines += ShownCards(truth);
    w.lines += '\n';
    previous = image_name;
    last_mean = mean;
  }
  // Buffered data may fail only when it is flushed, so this must come before the sequence is
  // called good.
  if (std::fflush(y4m.get()) != 0 || !wrote) {
    w.note = "sequence " + plan.name + ": cannot write " + y4m_path;
    return w;
  }
  w.ok = true;
  w.listed = plan.name + "\t" + (w.heldout ? "heldout" : "tune") + "\t" +
             SequenceFamilyName(plan.family) + "\t" + std::to_string(first.camera.width) + "\t" +
             std::to_string(first.camera.height) + "\t" + std::to_string(plan.fps) + "\t" +
             std::to_string(plan.frames.size()) + "\t" + DeskName(plan.desk) + "\t" +
             std::to_string(placements) + "\t" + std::to_string(takes) + "\t" + plan.note + "\n";
  return w;
}

// The row is about the second image, with the first as its previous one. The first is drawn as
// planned, and its measured mean then sets the brightness of the second.
Written WritePair(const PairPlan& pair, const std::string& out, const Split& scene_split,
                  const Split& sequence_split) {
  Written w;
  char name[32];
  std::snprintf(name, sizeof name, "pairs/%04zu", pair.index);
  if (!pair.made) {
    w.note = std::string("pair ") + name + " skipped: no room for what it shows";
    return w;
  }
  const std::string before_name = std::string(name) + "-a.png";
  const std::string after_name = std::string(name) + "-b.png";
  GreyImage before;
  GreyImage after;
  SceneTruth truth;
  std::string reason;
  if (!Draw(pair.before.recipe, out + "/" + before_name, &before, &truth, &reason)) {
    w.note = std::string("pair ") + name + " failed: " + reason;
    return w;
  }
  const double mean_before = MeanLevel(before);
  if (!Draw(ApplyBrightness(pair.after, mean_before), out + "/" + after_name, &after, &truth,
            &reason)) {
    w.note = std::string("pair ") + name + " failed: " + reason;
    return w;
  }
  const double mean_after = MeanLevel(after);
  const PairAnswer answer = AnswerPair(pair.after, mean_before, mean_after);
  // Either image being held out is enough to hold out the pair.
  w.heldout = Held(pair.before, pair.family, scene_split, sequence_split) ||
              Held(pair.after, pair.family, scene_split, sequence_split);
  w.ok = true;
  w.lines = after_name + "\t" + before_name + "\t" +
            (answer.change_asked ? YesNo(answer.change) : "-") + "\t" +
            (answer.still_asked ? YesNo(answer.still) : "-") + "\t" + ShownCards(truth) + "\n";
  const Camera& camera = pair.after.recipe.camera;
  // The shift cell is the second mean less the first: 118.25 then 121.50 gives "3.25". The cell
  // order must match the header of pair_list.
  w.listed = std::to_string(pair.index) + "\t" + after_name + "\t" +
             (w.heldout ? "heldout" : "tune") + "\t" + SequenceFamilyName(pair.family) + "\t" +
             std::to_string(camera.width) + "\t" + std::to_string(camera.height) + "\t" +
             DeskName(pair.after.recipe.desk) + "\t" + Fixed(mean_after - mean_before, 2) + "\t" +
             pair.what + "\n";
  return w;
}

bool WriteText(const std::string& path, const std::string& text, std::string* reason) {
  const File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    *reason = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() ||
      std::fflush(file.get()) != 0) {
    *reason = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

// Returns 0 when all went well, even if some jobs were skipped, 1 when a job or a table failed,
// and 2 when the splits or folders could not be set up.
int WriteSequenceSet(const SequenceSetOptions& options) {
  Split scene_split;
  Split sequence_split;
  std::string reason;
  if (!ReadSplit(options.split, &scene_split, &reason) ||
      !ReadSequenceSplit(options.sequence_split, &sequence_split, &reason)) {
    std::fprintf(stderr, "bizcard_scenes: %s\n", reason.c_str());
    return 2;
  }
  const std::vector<SequencePlan> sequences = PlanSequences(options.seed, options.small);
  const std::vector<PairPlan> pairs = PlanPairs(options.seed, options.small);
  std::error_code error;
  std::filesystem::create_directories(options.out + "/pairs", error);
  // A second call would overwrite the error of the first, so it is made only if the first
  // succeeded.
  if (!error) {
    std::filesystem::create_directories(options.out + "/sequences", error);
  }
  if (error) {
    std::fprintf(stderr, "bizcard_scenes: cannot create %s/pairs and sequences: %s\n",
                 options.out.c_str(), error.message().c_str());
    return 2;
  }
  // The longest jobs first, so that no thread is left with a large sequence at the end.
  std::vector<size_t> order(sequences.size());
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  // Cost is the number of pixels to render: 24 frames of 1280 x 960 make 29,491,200 and go before
  // 60 frames of 640 x 480 with 18,432,000. A plan without frames costs 0.
  auto cost = [&](size_t i) {
    const SequencePlan& p = sequences[i];
    return p.frames.empty() ? 0
                            : p.frames.size() * p.frames[0].recipe.camera.width *
                                  p.frames[0].recipe.camera.height;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return cost(a) > cost(b); });
  const size_t jobs_total = sequences.size() + pairs.size();
  // Sized before the threads start and never resized, so references into it stay valid while they
  // run.
  std::vector<Written> written(jobs_total);
  std::atomic<size_t> next{0};
  std::mutex progress;
  auto worker = [&]() {
    // Each number is handed out once. Numbers below sequences.size() go through order, a
    // permutation, so no two threads share a slot; with 10 sequences, k = 12 is pairs[2] in slot
    // 12.
    for (size_t k = next++; k < jobs_total; k = next++) {
      Written& w = written[k < sequences.size() ? order[k] : k];
      w = k < sequences.size()
              ? WriteSequence(sequences[order[k]], options.out, scene_split, sequence_split)
              : WritePair(pairs[k - sequences.size()], options.out, scene_split, sequence_split);
      if (!w.note.empty()) {
        const std::lock_guard<std::mutex> lock(progress);
        std::fprintf(stderr, "bizcard_scenes: %s\n", w.note.c_str());
      }
    }
  };
  const unsigned jobs = std::max(1U, options.jobs);
  std::vector<std::thread> threads;
  // Counting starts at 1 because this thread works too: 4 jobs start 3 threads, and 0 is treated
  // as 1. No more threads start than there are jobs to do.
  for (unsigned t = 1; t < std::min<size_t>(jobs, jobs_total); ++t) {
    threads.emplace_back(worker);
  }
  worker();
  for (std::thread& thread : threads) {
    thread.join();
  }

  const std::string banner = "# bizcard evaluation sequences and pairs: base seed " +
                             std::to_string(options.seed) + (options.small ? ", small set" : "") +
                             " (eval/LABELS.md)\n";
  const std::string sequence_header =
      "sequence\ttime\timage\tprevious\tchange\tstill\tplacement\ttake\tcards\n";
  const std::string pair_header = "image\tprevious\tchange\tstill\tcards\n";
  std::string seq_all = banner + sequence_header;
  std::string seq_tune = banner + "# the tune part\n" + sequence_header;
  std::string seq_heldout = banner + "# the held-out part\n" + sequence_header;
  std::string pair_all = banner + pair_header;
  std::string pair_tune = banner + "# the tune part\n" + pair_header;
  std::string pair_heldout = banner + "# the held-out part\n" + pair_header;
  std::string seq_list =
      "sequence\tpart\tfamily\twidth\theight\tfps\tframes\tdesk\tplacements\ttakes\tnote\n";
  std::string pair_list = "index\timage\tpart\tfamily\twidth\theight\tdesk\tshift\twhat\n";
  std::string notes;
  bool failed = false;
  // Every finished job goes into its "all" table and into exactly one of tune and held-out.
  for (size_t k = 0; k < jobs_total; ++k) {
    const Written& w = written[k];
    const bool sequence = k < sequences.size();
    if (!w.note.empty()) {
      notes += w.note + "\n";
      failed = failed || w.note.find(" skipped: ") == std::string::npos;
    }
    if (!w.ok) {
      continue;
    }
    (sequence ? seq_all : pair_all) += w.lines;
    (sequence ? (w.heldout ? seq_heldout : seq_tune) : (w.heldout ? pair_heldout : pair_tune)) +=
        w.lines;
    (sequence ? seq_list : pair_list) += w.listed;
  }
  const std::string dir = options.out + "/";
  // Writing stops at the first table that fails, so reason names that one.
  bool ok = WriteText(dir + "sequences-all.tsv", seq_all, &reason) &&
            WriteText(dir + "sequences-tune.tsv", seq_tune, &reason) &&
            WriteText(dir + "sequences-heldout.tsv", seq_heldout, &reason) &&
            WriteText(dir + "motion-all.tsv", pair_all, &reason) &&
            WriteText(dir + "motion-tune.tsv", pair_tune, &reason) &&
            WriteText(dir + "motion-heldout.tsv", pair_heldout, &reason) &&
            WriteText(dir + "sequence-list.tsv", seq_list, &reason) &&
            WriteText(dir + "pair-list.tsv", pair_list, &reason);
  if (ok && !notes.empty()) {
    ok = WriteText(dir + "notes-sequences.txt", notes, &reason);
  }
  if (!ok) {
    std::fprintf(stderr, "bizcard_scenes: %s\n", reason.c_str());
  }
  return ok && !failed ? 0 : 1;
}

}  // namespace bizcard_eval
