// analysis.h -- the library's internal interface: each analysis with its figures
//
// The exports answer 1 or 0 and nothing else; the analysis API (bizcard_analysis.h) answers
// with a status and the figures. Both are thin wrappers over these functions, which is the
// one code path: the exports pass packed frames and the current directory, the API the
// caller's frame layout, dump directory and box array. Tests and benchmarks call them too.
#ifndef BIZCARD_INTERNAL_ANALYSIS_H
#define BIZCARD_INTERNAL_ANALYSIS_H

#include <cstddef>
#include <cstdint>

#include "bizcard_analysis.h"
#include "diag/dump_target.h"
#include "frame_view.h"
#include "geometry.h"
#include "presence/edge_threshold.h"
#include "presence/screen_failure.h"

namespace bizcard {

// ---------------------------------------------------------------------------------------
// Comparison: ChkBizcardChange and ChkBizcardStill

enum class CompareOutcome : uint8_t {
  kNullFrame,        // a frame pointer was null: 0, nothing obtained or written
  kRefusedSize,      // H < 938, W < 2 or w > 65536: 0, nothing obtained or written
  kStoreRefused,     // the planes block could not be obtained: 0, nothing written
  kNothingCompared,  // the window held no place: 0, all six dumps written
  kJudged,           // the verdict stands on changed against compared
};

struct CompareFigures {
  CompareOutcome outcome;
  FrameGeometry geometry;  // valid from kStoreRefused on
  int32_t firstColumn;     // first column of the window: 10, or (w >> 1) + 10 for stillness
  int32_t lastColumn;      // w - 11
  int32_t changed;         // places whose gradients differ by more than 10
  int32_t compared;        // places tested
  int32_t verdict;         // the export's answer, 1 or 0
};

// Has the picture changed from `previous` to `current`? Returns what ChkBizcardChange
// returns; `figures` (may be null) receives the figures behind it. The two frames have the
// size of `current` (the callers check it); a null pixel pointer gives kNullFrame.
int32_t AnalyzeChange(const FrameView& current, const FrameView& previous, const DumpTarget& dumps,
                      CompareFigures* figures);

// Does the picture stand still? Returns what ChkBizcardStill returns.
int32_t AnalyzeStill(const FrameView& current, const FrameView& previous, const DumpTarget& dumps,
                     CompareFigures* figures);

// The same on packed frames of width x height bytes, as the exports take them.
inline int32_t AnalyzeChange(const uint8_t* current, const uint8_t* previous, int32_t width,
                             int32_t height, const DumpTarget& dumps, CompareFigures* figures) {
  return AnalyzeChange(PackedFrame(current, width, height), PackedFrame(previous, width, height),
                       dumps, figures);
}
inline int32_t AnalyzeStill(const uint8_t* current, const uint8_t* previous, int32_t width,
                            int32_t height, const DumpTarget& dumps, CompareFigures* figures) {
  return AnalyzeStill(PackedFrame(current, width, height), PackedFrame(previous, width, height),
                      dumps, figures);
}

// ---------------------------------------------------------------------------------------
// Presence: ChkBizcardIn

enum class PresenceOutcome : uint8_t {
  kNullFrame,          // 0, nothing obtained or written
  kRefusedSize,        // 0, nothing obtained or written
  kStoreRefused,       // the planes block could not be obtained: 0, nothing written
  kContrastFailed,     // the edge histogram shows too little contrast: 0, two dumps
  kNoComponentSet,     // labelling gave no set: 0, four dumps
  kInnerAreaTooSmall,  // (w - 20) * 215 < 400: 0, four dumps
  kNoComponents,       // the set holds no component: 0, four dumps
  kNoneAccepted,       // screening accepted no component: 0, four dumps
  kMapRefused,         // the component picture could not be obtained: verdict, four dumps
  kFullCourse,         // verdict, five dumps
};

// One component as screening saw it, in the grid's cell coordinates (bounds inclusive): the
// public record, so that the analysis API hands the caller's array straight in.
using ComponentBox = bizcard_box;

struct PresenceFigures {
  PresenceOutcome outcome;
  FrameGeometry geometry;  // valid from kStoreRefused on
  // The contrast test on the edge histogram, as the step gave it (valid from kContrastFailed
  // on; every figure -1 before it).
  EdgeContrast contrast;
  // The edge threshold and its turning points (valid from kNoComponentSet on; v and T -1
  // before it).
  EdgeThreshold threshold;
  // Labelling (valid from kNoComponentSet on).
  bool labellingRefused;  // labelling gave no set because a heap request was refused
  // Components (valid from kInnerAreaTooSmall on).
  int32_t componentCount;
  int32_t acceptedCount;
  int64_t acceptedArea;  // sum of the accepted boxes' areas
  int64_t innerArea;     // (w - 20) * 215; card present when 100 * acceptedArea >= 5 * innerArea
  // Every component's box, in labelling order, into the caller's array: set `boxes` and
  // `boxCapacity` before the call (null and 0 for none); boxesWritten says how many were
  // stored, at most componentCount.
  ComponentBox* boxes = nullptr;
  size_t boxCapacity = 0;
  size_t boxesWritten = 0;
  int32_t verdict;  // the export's answer, 1 or 0
};

// Is a card present in `frame`? Returns what ChkBizcardIn returns. `figures` may be null;
// its box array is the only part read.
int32_t AnalyzePresence(const FrameView& frame, const DumpTarget& dumps, PresenceFigures* figures);

// The same on a packed frame of width x height bytes.
inline int32_t AnalyzePresence(const uint8_t* frame, int32_t width, int32_t height,
                               const DumpTarget& dumps, PresenceFigures* figures) {
  return AnalyzePresence(PackedFrame(frame, width, height), dumps, figures);
}

}  // namespace bizcard

#endif  // BIZCARD_INTERNAL_ANALYSIS_H
